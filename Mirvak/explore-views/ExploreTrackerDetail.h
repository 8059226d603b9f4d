#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreTrackerReport.h"
#include "MirvakCore/platform/Date.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QPushButton;

namespace mirvak {

class ExploreMeetingLink;
class ExploreStatTile;
class RecorderStore;

// The detail of one tracker, drawn from its report: header with "Edit…",
// four tiles (mentions, meetings, last mentioned, new since the last
// visit), the words with their line counts and, when anything was found,
// who says it, the words it comes up with and the newest 25 meetings with
// their first three moments. Holds no state; the page makes it anew for
// every report. GUI thread only.
class ExploreTrackerDetail : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t meetingLimit = 25;
    static constexpr std::size_t momentLimit = 3;
    static constexpr std::size_t speakerLimit = 5;

    ExploreTrackerDetail(const Theme& theme, RecorderStore& store, const ExploreTrackerReport& report, Date now,
                         std::function<void()> edit, QWidget* parent = nullptr);

    QPushButton* editButton() const { return edit_; }
    const std::vector<ExploreStatTile*>& tiles() const { return tiles_; }
    const std::vector<ExploreMeetingLink*>& links() const { return links_; }
    // The texts of the words card's rows: "price" and "14 lines".
    const std::vector<std::pair<QString, QString>>& wordRows() const { return wordRows_; }
    int speakerRows() const { return speakerRows_; }
    int momentRows() const { return momentRows_; }
    int newBadges() const { return newBadges_; }
    bool showsMentions() const { return showsMentions_; }
    // The meeting ids a link opens with, as its previous / next sequence.
    const std::vector<std::string>& sequence() const { return sequence_; }

    // "14 lines", "1 line".
    static std::string linesText(std::int64_t count, const std::string& locale = {});
    // "Never", or the date relative to now ("yesterday", "3 weeks ago").
    static std::string lastMentionedText(const std::optional<Date>& date, Date now, const std::string& locale = {});

private:
    QPushButton* edit_ = nullptr;
    std::vector<ExploreStatTile*> tiles_;
    std::vector<ExploreMeetingLink*> links_;
    std::vector<std::pair<QString, QString>> wordRows_;
    std::vector<std::string> sequence_;
    int speakerRows_ = 0;
    int momentRows_ = 0;
    int newBadges_ = 0;
    bool showsMentions_ = false;
};

} // namespace mirvak
