#pragma once

#include "Mirvak/recording/dashboard/DashboardRules.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QScrollArea;
class QStackedLayout;

namespace mirvak {

class ArchiveEmptyStateView;
class DashboardActivityCard;
class DashboardCard;
class MeetingInsightsService;
class DashboardStorageCard;
class RecorderStore;
class SpeakingHabitsSummary;

// The archive's Dashboard section: what the library's recordings add up
// to. Four metric cards (Recordings, Total Time, Average Length, Longest),
// the 28-day activity chart beside the five latest recordings, the
// library's media by kind beside the recording drive's outlook, and the
// user's speaking habits over the last 30 days across the page; "No
// Recordings Yet" with New Recording while the library lists nothing
// (whatever the Trash holds). At 820 px or more the metrics stand in four
// columns and the cards in pairs side by side; below, two columns and the
// cards stacked.
//
// It reads the recorder and never writes the library; its actions are New
// Recording, Show All and opening a meeting's review. The recorder tells
// of every change of any field (each search keystroke too), so the page
// keeps a key of what it shows (the listing's revision, the Trash's
// meetings, whether the Trash still loads and the theme) and builds its
// cards again only when that key changes. A change of width class only
// re-arranges the cards it has: a resize must keep up with the pointer,
// and the cards keep what the user chose in them. The speaking-habits
// summary outlives the pages: each new page takes over the one summary
// and hands it the new listing, so its figures stay while the new
// revision loads.
class RecordingDashboardView : public QWidget {
    Q_OBJECT

public:
    // The theme to draw with, asked again whenever the page may redraw.
    using ThemeSource = std::function<Theme()>;

    // `insights` is the application's service, whose cache the reviews
    // share (without one the page makes its own).
    RecordingDashboardView(RecorderStore& store, ThemeSource theme, std::shared_ptr<MeetingInsightsService> insights,
                           QWidget* parent = nullptr);
    ~RecordingDashboardView() override;

    // Builds the page again when its key changed, or re-arranges it when
    // only its width class did; answers whether it did either.
    bool refresh();
    int builds() const { return builds_; }
    int arrangements() const { return arrangements_; }

    bool showsEmptyState() const;
    bool isWide() const { return wide_; }
    const Theme& theme() const { return built_.theme; }
    ArchiveEmptyStateView* emptyState() const { return empty_; }
    DashboardActivityCard* activityCard() const { return activity_; }
    DashboardStorageCard* storageCard() const { return storage_; }
    DashboardCard* speakingHabitsCard() const { return habitsCard_; }
    SpeakingHabitsSummary* speakingHabits() const { return habits_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // The figures of one drawing: the listed meetings and those in the
    // Trash, at `now` in the user's calendar.
    static RecordingDashboardStatistics statistics(const RecorderStore& store, Date now);

    // The actions; both do nothing while a recording runs.
    void newRecording();
    void showAll();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Key {
        bool built = false;
        std::int64_t revision = 0;
        bool empty = true;
        std::vector<std::string> trash;
        bool trashLoading = false;
        Theme theme;
    };
    // Two cards that stand side by side on a wide page, stacked on a
    // narrow one.
    struct Pair {
        QWidget* holder = nullptr;
        QWidget* first = nullptr;
        QWidget* second = nullptr;
        double leadingWeight = 1;
    };
    bool keyChanged(const Theme& theme) const;
    void build();
    void buildPage();
    QWidget* metricGrid(const RecordingDashboardStatistics& stats, QWidget* parent);
    QWidget* recentCard(Date now, QWidget* parent);
    QWidget* driveCard(QWidget* parent);
    QWidget* speakingHabitsCard(QWidget* parent);
    Pair pair(QWidget* first, QWidget* second, double leadingWeight, QWidget* parent);
    // Lays the cards that are there out for the width class: the metrics
    // in 4 or 2 columns, each pair side by side or stacked.
    void arrange();
    void arrangeMetrics();
    void arrangePair(const Pair& pair);

    RecorderStore& store_;
    ThemeSource themeSource_;
    std::shared_ptr<MeetingInsightsService> insights_;
    Key built_;
    bool wide_ = false;
    int builds_ = 0;
    int arrangements_ = 0;
    QStackedLayout* stack_ = nullptr;
    ArchiveEmptyStateView* empty_ = nullptr;
    QWidget* pageHolder_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    DashboardActivityCard* activity_ = nullptr;
    DashboardStorageCard* storage_ = nullptr;
    DashboardCard* habitsCard_ = nullptr;
    // Kept across builds; none while the library lists nothing.
    SpeakingHabitsSummary* habits_ = nullptr;
    QWidget* metrics_ = nullptr;
    std::vector<QWidget*> metricCards_;
    std::vector<Pair> pairs_;
    DashboardRules::Metric metric_ = DashboardRules::Metric::recordings;
};

} // namespace mirvak
