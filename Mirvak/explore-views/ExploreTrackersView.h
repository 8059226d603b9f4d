#pragma once

#include "Mirvak/explore-views/ExploreTrackerEditor.h"
#include "Mirvak/explore-views/ExploreTrackersRules.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreTrackerReport.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QChartView;
class QLineSeries;
class QValueAxis;
class QLabel;
class QListWidget;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace mirvak {

class ExploreDetail;
class ExploreSplit;
class ExploreTrackerDetail;
class ExploreUserStore;
class RecorderStore;
struct ExploreSnapshot;
struct ExploreTopic;
struct ExploreUserState;

// The Trackers page of the Explore screen: the user's keyword trackers in a
// sidebar (an "Overview" row and one row per computed report), the overview
// of all trackers (mentions per week, trackers that come up together) or
// the selected tracker's detail, and new / edit / delete, each one named
// step of the window's undo history. The trackers live in the user state
// only; the page keeps the reports of the last computation, recomputed
// when the snapshot or a tracker's name, words, colour or notification
// changes (a visit alone does not). Selecting a tracker marks it viewed
// after two seconds when it is still selected, without an undo step. GUI
// thread only.
class ExploreTrackersView : public QWidget {
    Q_OBJECT

public:
    // Runs `mark` later (two seconds by default); tests script it.
    using Schedule = std::function<void(std::function<void()> mark)>;

    ExploreTrackersView(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                        ExploreTrackerEditor::Notifications notifications = {}, QWidget* parent = nullptr);
    ~ExploreTrackersView() override;

    void setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot);
    // After a change of the user state: recomputes when the computation's
    // inputs changed, fills the sidebar's rows again, and builds the detail
    // again only when another one is called for (the reports on show are
    // those of the last computation until the new ones land).
    void refresh();
    // Draws the trackers and the detail in `theme`; the selection stays.
    void setTheme(const Theme& theme);
    void setSchedule(Schedule schedule) { schedule_ = std::move(schedule); }

    const std::vector<ExploreTrackerReport>& reports() const { return reports_; }
    const std::optional<std::string>& selection() const { return selection_; }
    void select(const std::optional<std::string>& selection);
    const std::optional<std::int64_t>& selectedWeek() const { return selectedWeek_; }
    void setSelectedWeek(std::optional<std::int64_t> week);

    void newTracker(std::int64_t colorIndex);
    void newTracker();
    void edit(const ExploreTracker& tracker);
    void remove(const ExploreTracker& tracker);
    void save(const ExploreTracker& tracker);
    void startFromTopic(const ExploreTopic& topic);
    // The context menu of the row with `rowValue`; null where there is none.
    QMenu* rowMenu(const std::optional<std::string>& rowValue, QWidget* parent);

    // The open editor; null while none is shown.
    ExploreTrackerEditor* editor() const { return editor_; }
    QListWidget* sidebar() const { return sidebar_; }
    QToolButton* newButton() const { return newButton_; }
    QWidget* emptyState() const { return empty_; }
    QToolButton* topicMenuButton() const { return topicButton_; }
    QWidget* progress() const { return progress_; }
    ExploreDetail* overview() const { return overview_; }
    QChartView* chart() const { return chart_; }
    QLabel* weekLegend() const { return legend_; }
    QWidget* togetherCard() const { return together_; }
    ExploreTrackerDetail* trackerDetail() const { return detail_; }
    // The row value of sidebar row `row` ("overview", a tracker id, or none
    // for the section header).
    std::optional<std::string> rowValue(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ExploreUserStore& user() const;
    const std::vector<ExploreTracker>& stored() const;
    void change(const std::string& actionName, const std::function<void(ExploreUserState&)>& apply);
    void compute();
    // Fills the sidebar's rows from `reports_`; rows stay and take the new
    // reports in order.
    void rebuildSidebar();
    void rebuildDetail();
    QWidget* makeOverview();
    // Puts the reports' counts into the overview's series and the count
    // axis; gives the axis's top.
    std::int64_t fillChart();
    // The "Together" rows of `pairs_` in `box`, filled again in place.
    void fillPairs(QWidget* box);
    // Shows new reports of the same trackers in the overview on show;
    // false when it must be built again.
    bool updateOverview();
    QWidget* makeEmptyState();
    void updateLegend();

    Theme theme_;
    RecorderStore& store_;
    std::shared_ptr<const ExploreSnapshot> snapshot_;
    ExploreTrackerEditor::Notifications notifications_;
    Schedule schedule_;
    // What a computation hands the page: the reports and, worked out off
    // the GUI thread with them, the pairs of trackers sharing meetings.
    struct Landed {
        std::vector<ExploreTrackerReport> reports;
        std::vector<ExploreTrackersRules::Pair> pairs;
    };
    // Which detail is shown: the kind, and the tracker for a tracker's.
    struct Shown {
        ExploreTrackersRules::Detail kind = ExploreTrackersRules::Detail::emptyState;
        std::string trackerID;
        bool operator==(const Shown&) const = default;
    };
    Shown shownDetail() const;

    std::vector<ExploreTrackerReport> reports_;
    std::vector<ExploreTrackersRules::Pair> pairs_;
    Shown shown_;
    std::optional<std::string> selection_;
    std::optional<std::int64_t> selectedWeek_;
    std::string computedKey_;
    std::uint64_t generation_ = 0;
    bool rebuilding_ = false;

    ExploreSplit* split_ = nullptr;
    QListWidget* sidebar_ = nullptr;
    QToolButton* newButton_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* detailHost_ = nullptr;
    QVBoxLayout* detailLayout_ = nullptr;
    QWidget* empty_ = nullptr;
    QToolButton* topicButton_ = nullptr;
    QWidget* progress_ = nullptr;
    ExploreDetail* overview_ = nullptr;
    QChartView* chart_ = nullptr;
    QLabel* legend_ = nullptr;
    QWidget* together_ = nullptr;
    ExploreTrackerDetail* detail_ = nullptr;
    ExploreTrackerEditor* editor_ = nullptr;
    // The overview's parts that new reports change.
    std::vector<QLineSeries*> series_;
    QValueAxis* yAxis_ = nullptr;
    QLineSeries* rule_ = nullptr;
    QVBoxLayout* pairsLayout_ = nullptr;
    QLabel* pairsNone_ = nullptr;
    // Each "Together" row: the pair's names and its count of meetings.
    std::vector<std::pair<QLabel*, QLabel*>> pairRows_;
    std::int64_t overviewWeeks_ = 0;
};

} // namespace mirvak
