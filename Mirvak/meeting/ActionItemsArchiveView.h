#pragma once

#include <QWidget>

#include "Mirvak/meeting/ActionItemRowContext.h"
#include "Mirvak/meeting/ActionItemsOverviewModel.h"
#include "MirvakCore/artifacts/ActionItemFilter.h"
#include "MirvakCore/artifacts/ActionItemFocus.h"
#include "MirvakCore/artifacts/ActionItemSort.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace mirvak {

class ActionItemRow;
class MeetingExportSavePanel;
class RecorderStore;
class SkeletonListRows;

// The archive's "Action Items" section: every finished meeting's items as
// one checklist grouped by meeting, with the Open/Done/All filter, search,
// focus, sort, export of the shown checklist, a banner that scans meetings
// never scanned, problems, and the skeleton, empty and list states.
//
// It owns its model and remembers the filter, focus and sort in the
// user's defaults. It reloads when the archive or the marked moments
// change (the store's revisions) or the number of meetings changes, and
// when the archive is presented again; a new calendar day only regroups.
//
// The list makes rows only near what is on screen (more as the user
// scrolls) and keeps them by item across regroups and reloads, so an edit
// in progress survives.
//
// Threading: GUI thread only.
class ActionItemsArchiveView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* filterKey = "actionItems.archiveFilter";
    static constexpr const char* focusKey = "actionItems.archiveFocus";
    static constexpr const char* sortKey = "actionItems.archiveSort";

    struct EmptyState {
        std::string title;
        std::string description;
        bool operator==(const EmptyState&) const = default;
    };

    // What the view takes from outside the store; tests inject a clock.
    struct Options {
        std::function<Theme()> theme = [] { return Theme{}; };
        ActionItemsOverviewModel::Desktop desktop = ActionItemsOverviewModel::Desktop::standard();
        // The catalog service's calls; the store's service when empty.
        std::optional<ActionItemsOverviewModel::Service> service;
    };

    ActionItemsArchiveView(RecorderStore& store, Options options, QWidget* parent = nullptr);
    ~ActionItemsArchiveView() override;

    // --- Rules -----------------------------------------------------------
    static EmptyState emptyState(ActionItemFilter filter, ActionItemFocus focus, const std::string& search);
    static std::string bannerText(std::size_t unscanned);
    // Every word's first letter in upper case ("Next 7 days" → "Next 7 Days").
    static std::string capitalizedTitle(std::string_view title);
    // The stored case name, or the first case for anything else.
    static ActionItemFilter restoredFilter(const std::optional<std::string>& stored);
    static ActionItemFocus restoredFocus(const std::optional<std::string>& stored);
    static ActionItemSort restoredSort(const std::optional<std::string>& stored);
    // "Tue, Mar 4, 2025" in the user's locale.
    static std::string meetingDate(Date date, const ZonedCalendar& calendar);
    // Milliseconds from `now` to the next start of day, at least 1 s.
    static std::int64_t millisecondsToNextDay(Date now, const ZonedCalendar& calendar);

    ActionItemsOverviewModel& model() const { return *model_; }
    // Reads the three settings into the model (also done on every show).
    void restoreSettings();

    // Pieces, for tests and the real-window checks.
    QButtonGroup* filterButtons() const { return filterGroup_; }
    QWidget* filterControl() const { return filterBox_; }
    QLineEdit* searchField() const { return search_; }
    QComboBox* focusPicker() const { return focus_; }
    QComboBox* sortPicker() const { return sort_; }
    QToolButton* exportButton() const { return export_; }
    QLabel* exportStatusLabel() const { return exportStatus_; }
    QWidget* banner() const { return banner_; }
    QLabel* bannerLabel() const { return bannerText_; }
    QPushButton* findButton() const { return find_; }
    QWidget* problemsBox() const { return problems_; }
    SkeletonListRows* skeleton() const { return skeleton_; }
    QWidget* emptyView() const { return empty_; }
    QLabel* emptyTitle() const { return emptyTitle_; }
    QLabel* emptyDescription() const { return emptyDescription_; }
    QScrollArea* list() const { return scroll_; }
    QTimer* dayTimer() const { return dayTimer_; }
    // The row of an item, when it has been made.
    ActionItemRow* row(const std::string& meetingID, const std::string& itemID) const;
    // The "Open Meeting" button of a meeting's section; none without entry.
    QPushButton* openMeetingButton(const std::string& meetingID) const;
    // Rows made so far, in list order.
    std::vector<ActionItemRow*> rows() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storeChanged();
    void startKeyedLoad();
    void refresh();
    void refreshList();
    void refreshProblems();
    void armDayTimer();
    void chooseFilter(ActionItemFilter filter);
    void makeMoreRowsIfNearEnd();
    ActionItemsOverviewModel::Service service() const;
    void applyChange(const std::string& meetingID, const ActionItemChange& change, std::function<void(bool)> done);
    QWidget* makeHeader(const ActionItemMeetingGroup& group, bool hasEntry);

    RecorderStore& store_;
    Options options_;
    ActionItemsOverviewModel* model_ = nullptr;
    MeetingExportSavePanel* savePanel_ = nullptr;
    std::shared_ptr<ActionItemRowContext> context_;
    std::stop_source keyedLoad_;
    std::optional<std::string> loadKey_;
    bool archivePresented_ = false;
    bool wasRecording_ = false;
    std::size_t rowBudget_ = 0;
    QPointer<QWidget> watchedWindow_;

    QProgressBar* loading_ = nullptr;
    QWidget* filterBox_ = nullptr;
    QButtonGroup* filterGroup_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* focus_ = nullptr;
    QComboBox* sort_ = nullptr;
    QToolButton* export_ = nullptr;
    QLabel* exportStatus_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QProgressBar* scanning_ = nullptr;
    QPushButton* find_ = nullptr;
    QWidget* problems_ = nullptr;
    std::vector<std::string> problemsShown_;
    QStackedWidget* main_ = nullptr;
    SkeletonListRows* skeleton_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyDescription_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* listPage_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QTimer* dayTimer_ = nullptr;

    struct Header {
        QWidget* widget = nullptr;
        QPushButton* open = nullptr;
        std::string title;
        Date startedAt;
        bool hasEntry = false;
    };
    std::map<std::string, Header> headers_;
    // Rows by "<meeting id>\n<item id>".
    std::map<std::string, ActionItemRow*> rows_;
    std::vector<ActionItemRow*> rowOrder_;
};

} // namespace mirvak
