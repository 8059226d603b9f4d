#pragma once

#include "Mirvak/insights/SentimentSignalBadge.h"
#include "Mirvak/review/transcript/TranscriptLyricEmphasis.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/analytics/SentimentDocument.h"
#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What one passage row of the transcript list shows, and the texts and
// rules it follows, apart from drawing (TranscriptPassageDelegate draws it,
// the list places its hover tools and menu): the inputs the list fills for
// the passage, the row's own two flags, and everything derived from them.
struct TranscriptPassageRow {
    enum class Background { accentTint,
                            hover,
                            clear };

    static constexpr const char* copyFailedText = "Could not copy passage. Try again.";
    static constexpr const char* currentFindResultText = "Current find result";
    static constexpr const char* copyHelp = "Copy the exact text of this passage from the displayed revision";
    static constexpr const char* correctHelp = "Correct this passage in a new revision";
    static constexpr const char* copyIdentifierPrefix = "copy-transcript-passage-";

    Theme theme;
    TranscriptUtterance utterance;
    bool canCorrect = false;
    bool startsRun = true;
    bool showsTimestamp = true;
    std::string findQuery; // empty unless the passage is a find match
    bool isCurrentFindResult = false;
    bool isAtPlayhead = false;
    TranscriptLyricEmphasis emphasis;
    bool hasPlaybackClock = false;
    bool isPlaying = false;
    std::optional<double> pausedTime;
    std::optional<UtteranceSentiment> sentimentSignal;
    bool copyAllowed = false;
    bool hasAddNote = false;
    bool addNoteAllowed = false;
    bool hasExportClip = false;
    bool hasRepeatPassage = false;
    // The row's own state.
    bool copyFailed = false;
    bool hovering = false;
    // From the desktop.
    bool screenReaderActive = false;
    bool reduceMotion = false;

    // The speaker's name trimmed; none when absent or blank.
    std::optional<std::string> displaySpeaker() const;
    // The key the avatar's colour comes from: the utterance's speaker key,
    // else the display name.
    std::string avatarKey() const;
    bool showsAvatar() const { return startsRun && displaySpeaker().has_value(); }
    bool showsHeader() const { return startsRun || showsTimestamp || sentimentSignal.has_value(); }
    double speakerIndent() const { return displaySpeaker() ? 32 : 0; }
    double headerIndent() const { return !startsRun && displaySpeaker() ? 32 : 0; }
    double headerHeight() const { return showsAvatar() ? 22 : 16; }
    // m:ss below an hour, h:mm:ss from there on.
    std::string passageTime() const;
    Background background() const;
    // The spoken form needs the playhead in this passage and a player.
    bool showsSpokenWords() const {
        return emphasis.position == TranscriptLyricEmphasis::Position::current && hasPlaybackClock;
    }
    double playheadBarOpacity() const { return isAtPlayhead ? 1 : 0; }
    double hoverToolsOpacity() const { return hovering || screenReaderActive ? 1 : 0; }

    std::string helpText() const;           // the whole row's
    std::string accessibilityValue() const; // "At playhead" or nothing
    std::string speakerAccessibleName() const;
    std::string addNoteHelp() const;
    std::string addNoteAccessibleName() const;
    std::string copyIdentifier() const;
    std::string correctAccessibleName() const;
    // The signal badge of the passage's reading; none without a reading,
    // and a badge that shows nothing without a flagged, dominant signal.
    std::optional<SentimentSignalBadge> sentimentBadge() const;

    // The context menu's items in order; "links" stands where the passage
    // link items go.
    std::vector<std::string> menuItems() const;
};

} // namespace mirvak
