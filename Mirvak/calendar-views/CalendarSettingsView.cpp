/*
 * Shows the calendar settings as one form, rebuilt whole from the coordinator at construction and
 * on each of its changed signals. The handlers of the form's controls call into the coordinator
 * and do not edit the form, so what is drawn follows the coordinator's state. The connection sheet
 * is the part kept outside this cycle: it is tracked by sheet_ and connectingProvider_, which a
 * redraw leaves alone, so a change during connecting does not close it.
 */
#include "Mirvak/calendar-views/CalendarSettingsView.h"

#include "Mirvak/calendar-views/CalendarConnectionView.h"
#include "Mirvak/calendar-views/CalendarSettingsRules.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/settings/SettingsPaneStyle.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SkeletonDateFormatter.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/MnemonicText.h"
#include "MirvakCore/calendar/CalendarMatcher.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace mirvak {

using Rules = CalendarSettingsRules;

namespace {

QPushButton* button(const char* title, bool enabled, QWidget* parent) {
    auto* made = new QPushButton(title, parent);
    // The Maximum policy keeps the button at its natural width instead of letting the column
    // stretch it.
    made->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    made->setEnabled(enabled);
    return made;
}

} // namespace

// An empty now falls back to the system clock; a caller that passes one decides the time the next
// meeting is measured against.
CalendarSettingsView::CalendarSettingsView(CalendarCoordinator& model, QWidget* parent, std::function<Date()> now)
    : QWidget(parent), model_(model), now_(now ? std::move(now) : [] { return Date::now(); }),
      formatter_(std::make_unique<SkeletonDateFormatter>(std::string(), ZonedCalendar::currentZoneID())),
      column_(settings_style::scrollingColumn(this)) {
    setObjectName("calendarSettingsPane");
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(20);
    connect(&model_, &CalendarCoordinator::changed, this, &CalendarSettingsView::redraw);
    redraw();
}

// The sheet is a child of the window, so it does not go with this pane and is deleted here if it
// is still open.
CalendarSettingsView::~CalendarSettingsView() {
    if (sheet_) {
        delete sheet_.data();
    }
}

void CalendarSettingsView::setConnectingProvider(std::optional<CalendarProvider> provider) {
    if (sheet_) {
        // One sheet per value: the old one goes first.
        sheet_->reject();
    }
    // Set only after the old sheet was rejected, because the finished handler of that sheet resets
    // this field. In the other order, switching from one provider to another would lose the new
    // value. Passing no provider therefore just closes the sheet.
    connectingProvider_ = provider;
    if (!provider) {
        return;
    }
    auto* sheet = new CalendarConnectionView(model_, *provider, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // A late signal from a replaced sheet must not clear the fields that now describe its
        // successor.
        if (sheet_ == sheet) {
            sheet_ = nullptr;
            connectingProvider_.reset();
        }
    });
    sheet->open();
}

void CalendarSettingsView::redraw() {
    // The whole form is drawn again from the coordinator; the old one goes
    // once the control whose signal may have led here has returned.
    if (content_) {
        // Deletion waits for the event loop, so without hiding it the old form would stay visible
        // beside the new one until then.
        content_->hide();
        content_->deleteLater();
    }
    // Built hidden and shown whole at the end, also when the pane is
    // already on screen.
    content_ = new QWidget(column_->parentWidget());
    content_->hide();
    auto* form = new QVBoxLayout(content_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(20);
    // The new form goes in front of the stretch and of the old form, which keeps its place in the
    // layout until it is deleted.
    column_->insertWidget(0, content_);
    // With a column that starts empty, the count is 1 only on the first draw, which adds the
    // stretch. The next draw counts 3 (new form, old form, stretch), so a second stretch is not
    // added.
    if (column_->count() == 1) {
        column_->addStretch();
    }
    // Read once, so the whole form agrees on whether work is running, even though it is asked for
    // in many places below.
    const bool locked = Rules::locked(model_.busy(), model_.connecting());
    // Each section call points this at the layout of the section it has just made, so rows land in
    // the section opened last. Moving an addWidget across such a call moves the row to another
    // section.
    QVBoxLayout* rows = nullptr;

    // Calendar enrichment.
    form->addWidget(settings_style::section(Rules::enrichmentHeader, content_, rows));
    rows->addWidget(settings_style::secondary(Rules::enrichmentText, content_));
    auto* titles = new QCheckBox(Rules::useTitlesTitle, content_);
    // Checked before the signal is connected, so drawing the stored value does not fire toggled
    // and write it back to the coordinator. The calendar switches below follow the same order.
    titles->setChecked(model_.useEventTitles());
    connect(titles, &QCheckBox::toggled, this, [this](bool on) { model_.setUseEventTitles(on); });
    rows->addWidget(titles);
    rows->addWidget(settings_style::caption(Rules::useTitlesCaption, content_));

    // A calendar list: one switch per calendar the source listed; a switch
    // shows its new position once the coordinator has stored it.
    const auto calendarList = [&](const std::string& source, const std::set<std::string>& selection,
                                  QVBoxLayout* into) {
        // A source the coordinator has no list for gets no switches, the same as one with an empty
        // list.
        const auto found = model_.availableCalendars().find(source);
        if (found == model_.availableCalendars().end()) {
            return;
        }
        for (const CalendarSelection& calendar : found->second) {
            // Qt reads an ampersand in a check box's text as a shortcut mark, so a title such as
            // "R&D" has to go through the helper to keep its character.
            auto* toggle = new QCheckBox(literalMnemonicText(calendar.title), content_);
            // The source is part of the name because two sources may use the same calendar id;
            // source "a" with id "b" gives "calendar:a:b".
            toggle->setObjectName(QString::fromStdString("calendar:" + source + ":" + calendar.id));
            toggle->setChecked(selection.count(calendar.id) > 0);
            toggle->setEnabled(!locked);
            // The source and the id are captured by value, since the switch outlives this call and
            // the coordinator may replace its lists in the meantime.
            connect(toggle, &QCheckBox::toggled, this, [this, source, id = calendar.id](bool on) {
                model_.setCalendarSelection(id, source, on);
            });
            into->addWidget(toggle);
        }
    };

    // The system calendar.
    form->addWidget(settings_style::section(Rules::systemHeader, content_, rows));
    auto* systemRow = new QWidget(content_);
    auto* system = new QHBoxLayout(systemRow);
    system->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new QLabel(systemRow);
    SymbolIcon::show(symbol, SymbolIcon::icon("calendar"), 16);
    system->addWidget(symbol);
    system->addWidget(new QLabel(Rules::systemRowTitle, systemRow));
    system->addStretch();
    if (model_.appleEnabled()) {
        QPushButton* off = button(Rules::disconnectTitle, true, systemRow);
        connect(off, &QPushButton::clicked, this, [this] { model_.disableAppleCalendar(); });
        system->addWidget(off);
        const bool problem = model_.problem().has_value();
        // Both titles lead to the same call, enableAppleCalendar; a standing problem changes only
        // the wording and the accessible name.
        QPushButton* again = button(Rules::systemAgainTitle(problem), true, systemRow);
        if (!problem) {
            again->setAccessibleName(Rules::refreshSystemName);
        }
        connect(again, &QPushButton::clicked, this, [this] { model_.enableAppleCalendar(); });
        system->addWidget(again);
    } else {
        QPushButton* on = button(Rules::connectSystemTitle, true, systemRow);
        connect(on, &QPushButton::clicked, this, [this] { model_.enableAppleCalendar(); });
        system->addWidget(on);
    }
    // Disabling the row disables the buttons inside it, which is why they are created as enabled
    // above.
    systemRow->setEnabled(!locked);
    rows->addWidget(systemRow);
    if (model_.appleEnabled()) {
        rows->addWidget(settings_style::caption(Rules::systemCaption, content_));
        calendarList(CalendarCoordinator::appleKey, model_.appleCalendarIDs(), rows);
    }

    // The remote providers.
    for (const CalendarProvider provider : {CalendarProvider::google, CalendarProvider::outlook}) {
        form->addWidget(settings_style::section(
            provider == CalendarProvider::google ? Rules::googleHeader : Rules::outlookHeader, content_, rows));
        for (const CalendarAccount& account : model_.accounts()) {
            // The coordinator keeps the accounts of both providers in one list, so each pass picks
            // out its own. A provider without an account still gets its header and the connect
            // button.
            if (account.provider != provider) {
                continue;
            }
            auto* accountRows = new QVBoxLayout();
            accountRows->setSpacing(8);
            auto* head = new QHBoxLayout();
            auto* label = new QLabel(QString::fromStdString(account.label), content_);
            label->setTextFormat(Qt::PlainText);
            setTextStyle(label, TextStyle::body, QFont::Medium);
            head->addWidget(label);
            head->addStretch();
            QPushButton* off = button(Rules::disconnectTitle, !locked, content_);
            off->setAccessibleName(QString::fromStdString("Disconnect " + account.label));
            // The account is captured as a copy, because the reference points into the
            // coordinator's list, which a disconnection may change.
            connect(off, &QPushButton::clicked, this, [this, account] { model_.disconnect(account); });
            head->addWidget(off);
            accountRows->addLayout(head);
            const auto state = model_.authorizations().find(account.id);
            // An account without a recorded authorization shows no notice; only an explicit
            // reconnect state does.
            if (state != model_.authorizations().end() && state->second == CalendarAuthorization::reconnect) {
                auto* reconnect = new QLabel(Rules::reconnectText, content_);
                reconnect->setWordWrap(true);
                setTextStyle(reconnect, TextStyle::caption);
                setTextColor(reconnect, ColorRole::concern);
                accountRows->addWidget(reconnect);
            }
            // The switches go into the account's own layout, so they stay under its label when
            // several accounts share a section.
            calendarList(account.id, account.calendarIDs, accountRows);
            rows->addLayout(accountRows);
        }
        QPushButton* another = button(Rules::connectAnotherTitle, !locked, content_);
        // Both provider sections carry a button with the same text, so the provider's name is
        // added for a screen reader to tell them apart.
        another->setAccessibleName(QString(Rules::connectAnotherTitle) + " " +
                                   (provider == CalendarProvider::google ? "Google" : "Outlook"));
        connect(another, &QPushButton::clicked, this, [this, provider] { setConnectingProvider(provider); });
        rows->addWidget(another);
        rows->addWidget(settings_style::caption(Rules::providerCaption, content_));
        if (provider == CalendarProvider::outlook) {
            rows->addWidget(settings_style::caption(Rules::outlookCaption, content_));
        }
    }

    // Synchronization.
    form->addWidget(settings_style::section(Rules::synchronizationHeader, content_, rows));
    auto* refreshRow = new QHBoxLayout();
    QPushButton* refresh = button(Rules::refreshTitle, !locked, content_);
    connect(refresh, &QPushButton::clicked, this, [this] { model_.scheduleRefresh(); });
    refreshRow->addWidget(refresh);
    // The spinner follows the same flag that disables the buttons, so it also turns while a
    // connection runs, not just during a refresh.
    if (locked) {
        refreshRow->addWidget(new LoadingSpinner(16, content_));
    }
    refreshRow->addStretch();
    rows->addLayout(refreshRow);
    if (model_.problem()) {
        auto* problem = new ProblemLabel(QString::fromStdString(*model_.problem()), "exclamationmark.triangle.fill",
                                         content_);
        problem->setObjectName("calendarProblem");
        problem->setWrapping(true);
        problem->setSelectable(true);
        rows->addWidget(problem);
    }
    rows->addWidget(settings_style::caption(Rules::synchronizationCaption, content_));

    // The next meeting, chosen again on every redraw.
    if (const std::optional<CalendarEvent> next = Rules::nextMeeting(model_.events(), now_())) {
        // With no upcoming event the header is left out as well. The choice is made against the
        // clock at the time of drawing, so a meeting that has since begun stays listed until the
        // next redraw.
        form->addWidget(settings_style::section(Rules::nextMeetingHeader, content_, rows));
        auto* title = new QLabel(QString::fromStdString(next->title), content_);
        title->setTextFormat(Qt::PlainText);
        rows->addWidget(title);
        rows->addWidget(settings_style::secondary(
            QString::fromStdString(formatter_->format(Rules::nextMeetingSkeleton, next->start)), content_));
        // The button exists only if the check returns an address, and it opens that returned
        // address rather than the event's raw field.
        if (const std::optional<std::string> join = CalendarMatcher::safeWebURL(next->joinURL)) {
            auto* link = new QPushButton(Rules::joinMeetingTitle, content_);
            link->setFlat(true);
            link->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            link->setCursor(Qt::PointingHandCursor);
            connect(link, &QPushButton::clicked, this,
                    [url = *join] { QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode)); });
            rows->addWidget(link);
        }
    }
    // A widget that was hidden explicitly does not appear along with its parent, so this call is
    // needed even when the pane itself is not on screen yet.
    content_->show();
}

} // namespace mirvak
