#pragma once

// Windows of the test X server as `xdotool search` finds them. xdotool
// walks the window tree one request at a time and ends with an X error
// (BadWindow) when a window it reached goes away meanwhile (a tooltip, a
// closing popup): such a search says nothing, and is asked again.
#include "MirvakCore/platform/ChildProcess.h"

#include <string>
#include <vector>

namespace mirvak::test {

// The ids of the windows matching `criteria` (xdotool search's own
// options and pattern: "--onlyvisible", "--name", "^Meetings$"), one
// answer now.
std::vector<std::string> searchWindows(const std::vector<std::string>& criteria);

// Waits up to `seconds` for a window matching `criteria` (xdotool watches
// the X server for it) and answers the ids found; none when time ran out.
std::vector<std::string> waitForWindows(const std::vector<std::string>& criteria, int seconds = 30);

// The text's lines, empty ones left out (xdotool writes one id a line).
std::vector<std::string> nonEmptyLines(const std::string& text);

// Whether a search ended because a window vanished during its walk.
bool vanishedDuringSearch(const ChildProcess::Output& found);

} // namespace mirvak::test
