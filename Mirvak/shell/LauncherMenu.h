#pragma once

#include "Mirvak/ui/MenuEntry.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace mirvak {

class RecorderStore;

// Actions of the recording commands in the application's launcher menu.
// The menu is a snapshot: each action decides from the recorder's state at
// the moment it runs, not from the state the menu was built from, so an
// item chosen late does nothing rather than the wrong thing.
namespace LauncherMenu {

// A detected recording resumes through detection; one started by hand
// through the recorder (which does nothing unless it is paused).
void resumeRecording(RecorderStore& store);
// Marks a moment at the system uptime of this instant; the recorder decides
// whether one can be marked and reports the save itself.
void markMoment(RecorderStore& store);
// Away from a selected meeting, the archive and onboarding, to the new
// recording screen (only while nothing records); then the main window among
// `windows` comes forward, or `openMainWindow` opens one when none exists.
void newRecording(RecorderStore& store, const std::vector<QWidget*>& windows,
                  const std::function<void()>& openMainWindow);

// The menu as it stands now: nothing without a recorder; "New Recording…"
// while nothing records; otherwise "Pause Recording" (needs a running
// worker) or "Resume Recording", "Stop Recording" (both disabled while
// the phase is "Stopping" or "Pausing") and "Mark Moment" (the recorder's
// own rule). The items are named after the launcher's actions:
// new-recording, pause-recording, resume-recording, stop-recording,
// mark-moment.
std::vector<MenuEntry> menu(RecorderStore* store, std::function<std::vector<QWidget*>()> windows,
                            std::function<void()> openMainWindow);

// Runs the launcher action `name` only when the menu, built at this
// moment, lists it enabled, as choosing a disabled item would do nothing.
// Answers whether it ran.
bool activate(const std::string& name, RecorderStore* store, std::function<std::vector<QWidget*>()> windows,
              std::function<void()> openMainWindow);

} // namespace LauncherMenu

} // namespace mirvak
