#pragma once

#include "Mirvak/insights/WeeklyDigestRules.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/analytics/MeetingDigest.h"

#include <functional>
#include <string>

class QWidget;

namespace mirvak {

class DigestCard;

// Builds the cards of a shown digest below its tiles: "Meetings",
// "Highlights", "Missing transcripts or summaries", the problem lines and
// the empty week's card. Rows open meetings through the actions given, on
// the GUI thread; the builder keeps nothing.
class WeeklyDigestSections {
public:
    struct Actions {
        std::function<void(const std::string& meetingID)> openMeeting;
        std::function<void(const MeetingDigest::Highlight& highlight)> openHighlight;
    };

    WeeklyDigestSections(const MeetingDigest& digest, const Theme& theme, const WeeklyDigestRules::DateTexts& dates,
                         Actions actions);

    // "No meetings this week" with the empty week's sentence.
    DigestCard* emptyWeekCard(const std::string& rangeText, QWidget* parent) const;
    DigestCard* meetingsCard(QWidget* parent) const;
    // None without highlights / without missing meetings / without problems.
    DigestCard* highlightsCard(QWidget* parent) const;
    DigestCard* missingCard(QWidget* parent) const;
    QWidget* problemLines(QWidget* parent) const;

private:
    QWidget* meetingRow(const MeetingDigest::Row& row, QWidget* parent) const;
    QWidget* highlightRow(const MeetingDigest::Highlight& highlight, QWidget* parent) const;
    QWidget* missingRow(const MeetingDigest::Missing& missing, QWidget* parent) const;
    QWidget* divider(QWidget* parent) const;

    const MeetingDigest& digest_;
    Theme theme_;
    const WeeklyDigestRules::DateTexts& dates_;
    Actions actions_;
};

} // namespace mirvak
