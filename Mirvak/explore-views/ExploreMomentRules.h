#pragma once

#include "Mirvak/explore/ExploreClipPlayer.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>

namespace mirvak {

struct ExploreMoment;
struct ExploreUtterance;

// What the moment rows, their menu, the context card and the play button
// decide, as plain functions of their values.
struct ExploreMomentRules {
    // A meeting's day in the locale's abbreviated style without time of
    // day ("Mar 4, 2025" in US English); the user's locale and time zone
    // when none is named.
    static std::string shortDate(Date date, const std::string& locale = {}, const std::string& timeZone = {});
    // The moment's timestamp in its row's caption: only for a moment with
    // a place in the recording (offset above 0).
    static std::optional<std::string> captionTimestamp(const ExploreMoment& moment);
    // “text” — speaker (or "Unknown"), meeting title, short date and the
    // timestamp, which is always written (0:00 for a moment without a
    // place).
    static std::string citation(const ExploreMoment& moment, const std::string& locale = {},
                                const std::string& timeZone = {});
    // Whether a context line holds the moment: it starts at most half a
    // second after the moment and ends at most half a second before it.
    static bool highlighted(const ExploreUtterance& line, const ExploreMoment& moment);

    // The play button: disabled while recording and for a moment with no
    // place in the recording (no source and an offset of at most 0).
    static bool canPlay(const ExploreMoment& moment, bool isRecording);
    // "stop.circle.fill" while playing, else "play.circle" (loading draws a
    // spinner instead).
    static std::string playSymbol(ExploreClipPlayer::State state);
    // "Stop" while playing, else "Play this moment (0:42)"; loading uses
    // the play texts.
    static std::string playToolTip(ExploreClipPlayer::State state, const ExploreMoment& moment);
    // "Stop" while playing, else "Play 0:42".
    static std::string playAccessibleLabel(ExploreClipPlayer::State state, const ExploreMoment& moment);
    // The menu's first item: "Stop" while playing, else "Play".
    static std::string playMenuTitle(ExploreClipPlayer::State state);
};

} // namespace mirvak
