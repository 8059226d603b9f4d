#pragma once

#include "Mirvak/explore-views/ExploreRhythmRules.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QFrame;
class QGridLayout;
class QResizeEvent;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace mirvak {

class ExploreCard;
class ExploreRhythmDayChart;
class ExploreRhythmDayGrid;
class ExploreRhythmHeatMap;
class ExploreStatTile;
class RecorderStore;
struct ExploreSnapshot;

// The Rhythm page of Explore: how the user's meeting time spreads over this
// week, month or year. The report comes from the Explore model, keyed by
// scope, snapshot and working hours; the old report stays on screen until
// the newer one arrives, a superseded one is dropped, and every report
// applied clears the selected day. The scope is a setting; the working
// hours are the user's Explore state, edited in a popup and saved at once
// without undo. On the GUI thread.
class ExploreRhythmView : public QWidget {
    Q_OBJECT

public:
    using Scope = ExploreRhythm::Scope;

    ExploreRhythmView(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                      QWidget* parent = nullptr);
    ~ExploreRhythmView() override;

    // A newer snapshot: rebuilds when it changes the key.
    bool setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot);
    // Draws the report on show in `theme`: the tiles' tints, the charts and
    // the comparison take their colours from the theme as they are filled.
    void setTheme(const Theme& theme);

    Scope scope() const { return scope_; }
    void setScope(Scope scope);
    const std::optional<ExploreRhythm>& rhythm() const { return rhythm_; }
    const std::optional<Date>& selectedDay() const { return selected_; }
    void selectDay(std::optional<Date> day);
    // The key of the report the page wants now.
    std::string rebuildKey() const;
    // Whether the report for the current key has not arrived yet.
    bool isBuilding() const { return appliedKey_ != wantedKey_; }
    // The working hours in use: the stored ones, repaired when out of order.
    ExploreRhythmRules::Hours hours() const;
    // The steppers' writes: each saves the whole state at once.
    void setWorkStart(int start);
    void setWorkEnd(int end);
    // A finished build for `key`; dropped unless `key` is still current.
    void applyReport(const std::string& key, std::optional<ExploreRhythm> report);
    // Opens `meetingID` in the review, with the day's meetings as its
    // previous/next order.
    void openMeeting(const std::string& meetingID, const ExploreRhythm::Day& day);
    void showHours();

    QAbstractButton* scopeButton(Scope scope) const;
    QToolButton* hoursButton() const { return hoursButton_; }
    QFrame* hoursPopup() const { return popup_; }
    QSpinBox* startStepper() const { return start_; }
    QSpinBox* endStepper() const { return end_; }
    QWidget* progress() const { return progress_; }
    // Null while no report is on show, or when the report has no
    // comparison.
    QLabel* comparisonLabel() const;
    QLabel* periodLabel() const { return rhythm_ ? period_ : nullptr; }
    ExploreRhythmDayChart* dayChart() const { return chart_; }
    ExploreRhythmDayGrid* dayGrid() const { return grid_; }
    ExploreCard* dayCard() const { return dayCard_; }
    ExploreCard* heatCard() const { return rhythm_ ? heatCard_ : nullptr; }
    ExploreRhythmHeatMap* heatMap() const { return rhythm_ ? heatMap_ : nullptr; }
    // The tiles of the report on show.
    const std::vector<ExploreStatTile*>& tiles() const { return shownTiles_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    // A report was applied (also an absent one).
    void reportApplied();

private:
    void rebuild();
    // Shows the report (or the progress without one). The page's parts
    // are made with the first report and refilled for later ones; the day
    // chart alone is made again, off screen, and swapped in.
    void render();
    void refreshHours();
    // Places the tiles in as many columns of at least 170 as the width holds.
    void placeTiles();
    void makeParts();
    void showProgress(bool shown);
    void fillAverage(const ExploreRhythm& rhythm);
    void fillChart(const ExploreRhythm& rhythm);
    void fillTiles(const ExploreRhythm& rhythm);
    void fillHeatMap(const ExploreRhythm& rhythm);
    void refreshDayCard();
    QWidget* dayGridCard(const ExploreRhythm& rhythm);
    ExploreCard* dayDetail(const ExploreRhythm::Day& day);

    Theme theme_;
    RecorderStore& store_;
    std::shared_ptr<const ExploreSnapshot> snapshot_;
    Scope scope_ = Scope::week;
    std::optional<ExploreRhythm> rhythm_;
    // The calendar of the report on show, read when it is shown.
    std::optional<ZonedCalendar> calendar_;
    std::optional<Date> selected_;
    std::string wantedKey_;
    std::string appliedKey_;
    std::map<Scope, QAbstractButton*> scopeButtons_;
    QToolButton* hoursButton_ = nullptr;
    QFrame* popup_ = nullptr;
    QSpinBox* start_ = nullptr;
    QSpinBox* end_ = nullptr;
    QLabel* startLabel_ = nullptr;
    QLabel* endLabel_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* average_ = nullptr;
    QLabel* averageValue_ = nullptr;
    QLabel* comparisonIcon_ = nullptr;
    QLabel* comparison_ = nullptr;
    std::string comparisonSymbol_;
    QLabel* period_ = nullptr;
    ExploreCard* chartCard_ = nullptr;
    QVBoxLayout* chartSlot_ = nullptr;
    ExploreRhythmDayChart* chart_ = nullptr;
    QWidget* gridCard_ = nullptr;
    ExploreRhythmDayGrid* grid_ = nullptr;
    ExploreCard* dayCard_ = nullptr;
    QWidget* tileHolder_ = nullptr;
    ExploreCard* heatCard_ = nullptr;
    ExploreRhythmHeatMap* heatMap_ = nullptr;
    // Every tile made so far; the first ones are the report's.
    std::vector<ExploreStatTile*> tiles_;
    std::vector<ExploreStatTile*> shownTiles_;
    QGridLayout* tileLayout_ = nullptr;
    int tileColumns_ = 0;
    bool settingSteppers_ = false;
    // Destroys replaced reports.
    SerialExecutor disposer_;
};

} // namespace mirvak
