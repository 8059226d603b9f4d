#pragma once

#include <QDate>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

namespace mirvak {

struct Date;
class ProblemLabel;
class RecorderStore;
class ZonedCalendar;

// The provider and day half of the archive's Filters popover: "Provider",
// "Filter dates" with From and Through, the line that says the range is
// backwards, and "Clear Filters". It edits the recorder's four filter
// values directly (each write reschedules the search) and keeps nothing of
// its own, so it shows the current values whenever it is made and follows
// every later change. GUI thread only.
class ArchiveFiltersView : public QWidget {
    Q_OBJECT

public:
    explicit ArchiveFiltersView(RecorderStore& store, QWidget* parent = nullptr);

    QComboBox* providerPicker() const { return provider_; }
    QCheckBox* datesToggle() const { return dates_; }
    QDateEdit* fromPicker() const { return from_; }
    QDateEdit* throughPicker() const { return through_; }
    ProblemLabel* rangeProblem() const { return problem_; }
    QPushButton* clearButton() const { return clear_; }

    static constexpr const char* providerHelp =
        "Provider is known for meetings started through detection. All providers also includes manual recordings.";
    static constexpr const char* invalidRangeText = "Choose an end date on or after the start date.";

    // The day of `date` in `calendar`, as the date pickers show it.
    static QDate dayOf(Date date, const ZonedCalendar& calendar);
    // The first existing instant of `day` in `calendar`: a day whose
    // midnight was skipped by a clock change starts when the clock resumes.
    static std::optional<Date> startOf(QDate day, const ZonedCalendar& calendar);
    // "Clear Filters" is offered while a provider or the day range is set.
    static bool showsClear(RecorderStore& store);
    // Turns the day range off, then forgets the provider; the days stay, so
    // turning the range on again brings them back.
    static void clear(RecorderStore& store);

private:
    void refresh();

    RecorderStore& store_;
    QComboBox* provider_;
    QCheckBox* dates_;
    QWidget* range_;
    QDateEdit* from_;
    QDateEdit* through_;
    ProblemLabel* problem_;
    QPushButton* clear_;
};

} // namespace mirvak
