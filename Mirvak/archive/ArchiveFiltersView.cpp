/*
 * Lets the user narrow the archive by provider and by an optional range of days. The filter itself
 * lives in the RecorderStore: a user's choice goes to one of its setters, and its changed signal
 * runs refresh(), which writes the stored values back into the controls. The controls are
 * therefore only a picture of the store, and a change made elsewhere shows here too. startOf() and
 * dayOf() translate between a picker's day and the store's Date, and both must be given the same
 * calendar for a day to survive the round trip.
 */
#include "Mirvak/archive/ArchiveFiltersView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/archive/ArchiveWorkspaceLooks.h"
#include "MirvakCore/platform/Date.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/search/ArchiveFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QDateEdit* datePicker(const char* name, QWidget* parent) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    // As far back and forward as the control reaches: the range has no
    // bounds of its own.
    picker->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return picker;
}

} // namespace

ArchiveFiltersView::ArchiveFiltersView(RecorderStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName("archiveFiltersView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* providerRow = new QFormLayout();
    providerRow->setContentsMargins(0, 0, 0, 0);
    providerRow->setHorizontalSpacing(ArchiveWorkspaceLooks::rowSpacing);
    provider_ = new QComboBox(this);
    provider_->setObjectName("archiveProviderPicker");
    provider_->setAccessibleName("Provider");
    provider_->setToolTip(providerHelp);
    // "All providers" takes index 0, so provider i sits at index i + 1. The handler below and
    // refresh() both count on this offset.
    provider_->addItem("All providers");
    for (MeetingProvider provider : allMeetingProviders) {
        // A string_view need not end in a null character, so its size is passed along.
        const std::string_view text = name(provider);
        provider_->addItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    providerRow->addRow(ArchiveWorkspaceLooks::rowLabel("Provider", this), provider_);
    column->addLayout(providerRow);
    // activated fires for the user's choices only, not for setCurrentIndex() in refresh(). Index 2
    // selects allMeetingProviders[1]; index 0 clears the provider.
    connect(provider_, &QComboBox::activated, this, [this](int index) {
        store_.setArchiveProvider(index <= 0 ? std::nullopt
                                             : std::optional(allMeetingProviders[static_cast<std::size_t>(index - 1)]));
    });

    dates_ = new QCheckBox("Filter dates", this);
    dates_->setObjectName("archiveDatesToggle");
    column->addWidget(dates_);
    // clicked, unlike toggled, stays silent on setChecked(), which is why refresh() needs no
    // blocker for this box.
    connect(dates_, &QCheckBox::clicked, this, [this](bool on) { store_.setArchiveDatesEnabled(on); });

    // Holds both pickers and the problem line, so that hiding this one widget hides the whole
    // range.
    range_ = new QWidget(this);
    auto* range = new QFormLayout(range_);
    range->setContentsMargins(0, 0, 0, 0);
    range->setVerticalSpacing(10);
    range->setHorizontalSpacing(ArchiveWorkspaceLooks::rowSpacing);
    from_ = datePicker("archiveFromPicker", range_);
    from_->setAccessibleName("From");
    through_ = datePicker("archiveThroughPicker", range_);
    through_->setAccessibleName("Through");
    range->addRow(ArchiveWorkspaceLooks::rowLabel("From", this), from_);
    range->addRow(ArchiveWorkspaceLooks::rowLabel("Through", this), through_);
    problem_ = new ProblemLabel(invalidRangeText, "exclamationmark.triangle.fill", range_);
    problem_->setObjectName("archiveRangeProblem");
    problem_->setWrapping(true);
    problem_->setTextFont(textFont(font(), TextStyle::caption));
    range->addRow(problem_);
    column->addWidget(range_);
    // dateChanged also fires when code sets the date, so refresh() has to block it. A day without
    // a start leaves the stored value as it was.
    connect(from_, &QDateEdit::dateChanged, this, [this](QDate day) {
        if (const auto start = startOf(day, ZonedCalendar::gregorian({}))) {
            store_.setArchiveFrom(*start);
        }
    });
    connect(through_, &QDateEdit::dateChanged, this, [this](QDate day) {
        if (const auto start = startOf(day, ZonedCalendar::gregorian({}))) {
            store_.setArchiveThrough(*start);
        }
    });

    clear_ = ArchiveWorkspaceLooks::linkButton("Clear Filters", this);
    clear_->setObjectName("clearArchiveFilters");
    column->addWidget(clear_, 0, Qt::AlignLeft);
    connect(clear_, &QPushButton::clicked, this, [this] { clear(store_); });

    connect(&store_, &RecorderStore::changed, this, &ArchiveFiltersView::refresh);
    // Must come last, since it touches every control made above; it gives them their first values.
    refresh();
}

// Gives an invalid QDate when the calendar has no fields for the date. QDateEdit ignores an
// invalid date, so the picker then keeps the day it shows.
QDate ArchiveFiltersView::dayOf(Date date, const ZonedCalendar& calendar) {
    const auto fields = calendar.fields(date);
    return fields ? QDate(fields->year, fields->month, fields->day) : QDate();
}

std::optional<Date> ArchiveFiltersView::startOf(QDate day, const ZonedCalendar& calendar) {
    if (!day.isValid()) {
        return std::nullopt;
    }
    // Midday exists on every day; the day's start is then found from it
    // rather than formed as a midnight that may not exist.
    const auto midday = calendar.date(day.year(), day.month(), day.day(), 12);
    // A missing midday is passed on as nullopt, which makes the pickers' handlers skip the store.
    return midday ? calendar.startOfDay(*midday) : std::nullopt;
}

// The From and Through days alone do not count: with the date switch off and no provider chosen,
// there is nothing to clear.
bool ArchiveFiltersView::showsClear(RecorderStore& store) {
    return store.archiveDatesEnabled() || store.archiveProvider().has_value();
}

// Switches the date filter off without setting the From and Through days.
void ArchiveFiltersView::clear(RecorderStore& store) {
    store.setArchiveDatesEnabled(false);
    store.setArchiveProvider(std::nullopt);
}

// The blockers last until the function returns. Without them, setDate() would emit dateChanged and
// call the store's setters from within a refresh.
void ArchiveFiltersView::refresh() {
    const QSignalBlocker blockProvider(provider_);
    const QSignalBlocker blockFrom(from_);
    const QSignalBlocker blockThrough(through_);
    const auto& provider = store_.archiveProvider();
    int index = 0;
    // Testing provider first keeps the empty optional from being dereferenced. The third provider
    // (i = 2) gives index 3; none, or one not in the list, leaves 0, "All providers".
    for (std::size_t i = 0; provider && i < allMeetingProviders.size(); ++i) {
        if (allMeetingProviders[i] == *provider) {
            index = static_cast<int>(i) + 1;
        }
    }
    provider_->setCurrentIndex(index);
    dates_->setChecked(store_.archiveDatesEnabled());
    range_->setVisible(store_.archiveDatesEnabled());
    const ZonedCalendar calendar = ZonedCalendar::gregorian({});
    from_->setDate(dayOf(store_.archiveFrom(), calendar));
    through_->setDate(dayOf(store_.archiveThrough(), calendar));
    // An invalid range is reported only while the date filter is on.
    problem_->setVisible(store_.archiveDatesEnabled() && !store_.archiveFilter().isValid());
    clear_->setVisible(showsClear(store_));
}

} // namespace mirvak
