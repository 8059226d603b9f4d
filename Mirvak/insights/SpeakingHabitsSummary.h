#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/insights/SpeakingHabitsContentRules.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/analytics/SpeakingHabits.h"
#include "MirvakCore/platform/Date.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QLabel;

namespace mirvak {

class MeetingInsightsService;
class SkeletonShimmer;
class SpeakingHabitsContent;

// The body of the speaking-habits card: loads the user's speaking over the
// finished meetings of the last 30 days and shows the figures, a
// placeholder while the first load runs, or an invitation to transcribe a
// meeting when none counted or the load failed (no failure is shown or
// logged).
//
// A load runs once the card is first shown and again for every new
// revision of the listing. A new revision, or the card's end, requests the
// running load's stop; a result of a load that was replaced is dropped
// (each load has its own generation), so a quick run of revisions leaves
// the last one's result. While a later load runs, the figures of the last
// one stay on screen: the placeholder shows only while there are none.
//
// Threading: GUI thread only; the load runs on the service's executor and
// its answer comes back through `continueOnGuiThread`.
class SpeakingHabitsSummary : public QWidget {
    Q_OBJECT

public:
    static constexpr std::int64_t days = 30;

    using Listing = std::shared_ptr<const std::vector<ArchiveEntry>>;
    using Load = std::function<std::future<SpeakingHabits>(const Listing&, Date now, std::stop_token)>;

    // The service's habits over the last `days` days.
    static Load of(std::shared_ptr<MeetingInsightsService> service);

    SpeakingHabitsSummary(Listing entries, std::int64_t revision, Load load, const Theme& theme,
                          QWidget* parent = nullptr);
    ~SpeakingHabitsSummary() override;

    // What the host hands in as the library changes; a new revision loads
    // again (at once when the card has been shown, else when it is).
    void setInputs(Listing entries, std::int64_t revision);
    void setTheme(const Theme& theme);

    const std::optional<SpeakingHabits>& habits() const { return habits_; }
    bool loading() const { return loading_; }
    SpeakingHabitsContentRules::Shown shown() const { return SpeakingHabitsContentRules::shown(habits_, loading_); }
    std::int64_t revision() const { return revision_; }
    int loadRuns() const { return loadRuns_; }

    // What is on screen, one of the three (the others none).
    SpeakingHabitsContent* content() const { return content_; }
    SkeletonShimmer* placeholder() const { return placeholder_; }
    QLabel* invitation() const { return invitation_; }

signals:
    void changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startLoad();
    void cancelLoad();
    void refresh();
    void clearShown();
    QWidget* buildPlaceholder(QWidget* parent);

    Listing entries_;
    std::int64_t revision_;
    Load load_;
    Theme theme_;

    std::optional<SpeakingHabits> habits_;
    bool loading_ = true;
    bool shownOnce_ = false;
    std::optional<std::int64_t> loadedRevision_;
    std::stop_source stop_;
    std::uint64_t generation_ = 0;
    int loadRuns_ = 0;

    // What is shown, to build it again only when that changed.
    std::optional<SpeakingHabitsContentRules::Shown> shownKind_;
    std::optional<SpeakingHabits> shownHabits_;
    Theme shownTheme_;
    SpeakingHabitsContent* content_ = nullptr;
    SkeletonShimmer* placeholder_ = nullptr;
    QLabel* invitation_ = nullptr;
};

} // namespace mirvak
