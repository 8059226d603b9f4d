/*
 * Builds the cards of the preferences step and keeps them in line with the recorder store. The
 * constructor makes the widgets, connects them and ends with refresh(), which reads the
 * coordinators again and writes their state into the controls. A user's choice takes the opposite
 * path: the handler derives a new configuration through OnboardingStepRules, hands it to the setup
 * coordinator and calls refresh(), so the controls show what the coordinator then holds. The list
 * of modes saved by refresh() gives the indices of the mode box their meaning in chooseMode().
 */
#include "Mirvak/onboarding-views/OnboardingPreferencesView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/onboarding-views/OnboardingLooks.h"
#include "Mirvak/onboarding-views/OnboardingSymbolLabel.h"
#include "Mirvak/onboarding-views/OnboardingSection.h"
#include "Mirvak/onboarding-views/OnboardingSwitchStyle.h"
#include "Mirvak/onboarding-views/OnboardingSymbolBadge.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/MicrophonePicker.h"
#include "Mirvak/ui/Announcement.h"
#include "Mirvak/ui/FocusKeeper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QLabel* rowTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel guesses the format by default; plain text keeps a title that looks like markup from
    // being rendered as such.
    label->setTextFormat(Qt::PlainText);
    label->setFont(textFont(label->font(), TextStyle::body, QFont::Medium));
    return label;
}

QLabel* secondaryText(const QString& text, const QFont& font, QWidget* parent) {
    QLabel* label = OnboardingLooks::wrappingLabel(text, parent);
    label->setFont(font);
    setTextColor(label, ColorRole::secondaryText);
    return label;
}

// A thin line indented from the leading edge, between two rows of a card.
QWidget* indentedDivider(int indent, QWidget* parent) {
    // The indent is the left margin of a holder around the line, so the line still runs to the
    // trailing edge at any width.
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(indent, 0, 0, 0);
    auto* line = new QFrame(holder);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // A plain QFrame line is painted in the palette's text colour, so the line is coloured the way
    // a label is.
    setTextColor(line, ThemedColor(OnboardingLooks::quaternaryFill));
    layout->addWidget(line);
    return holder;
}

// Sets the description a screen reader gives for the box; the items and the chosen entry stay as
// they are.
void setComboText(QComboBox* combo, const QString& text) { combo->setAccessibleDescription(text); }

} // namespace

// The order matters: meetingPlaceRow() fills desktop_ and browser_, so the rows come before the
// connections to them, and refresh() comes last because it uses the widgets of every card without
// checking for null.
OnboardingPreferencesView::OnboardingPreferencesView(RecorderStore& store, const Theme& theme, QWidget* parent)
    : QWidget(parent), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    // Where you meet.
    auto* places = new QWidget;
    auto* placesLayout = new QVBoxLayout(places);
    placesLayout->setContentsMargins(0, 0, 0, 0);
    placesLayout->setSpacing(0);
    placesLayout->addWidget(meetingPlaceRow(theme, "desktopcomputer", "Desktop meetings", "Zoom \u00B7 Teams", desktop_));
    // 60 is the row's left margin of 16, the badge's 32 and the spacing of 12, so the line starts
    // where the titles do. Change it together with those numbers in meetingPlaceRow(). The layout
    // moves the divider from this view into the card.
    placesLayout->addWidget(indentedDivider(60, this));
    placesLayout->addWidget(meetingPlaceRow(theme, "globe", "Browser meetings",
                                            "Meet \u00B7 Zoom and Teams require an extension", browser_));
    column->addWidget(new OnboardingSection("Where you meet", places, this));
    // toggled also fires when code changes the switch, not just on a click, which is why refresh()
    // blocks the switch's signals while it sets it.
    connect(desktop_, &QCheckBox::toggled, this,
            [this](bool on) { setMeetingPlace(OnboardingStepRules::MeetingPlace::native, on); });
    connect(browser_, &QCheckBox::toggled, this,
            [this](bool on) { setMeetingPlace(OnboardingStepRules::MeetingPlace::browser, on); });

    // Calendars (optional).
    auto* calendars = new QWidget;
    auto* calendarLayout = new QVBoxLayout(calendars);
    calendarLayout->setContentsMargins(16, 16, 16, 16);
    calendarLayout->setSpacing(8);
    calendarLayout->addWidget(secondaryText(
        "Add calendar titles and attendees after recording. Calendar access never controls capture.",
        textFont(font(), TextStyle::callout), calendars));
    // Made without a title: refresh() picks one from whether the calendar is enabled and whether
    // there is a problem.
    calendar_ = new QPushButton(calendars);
    OnboardingLooks::sizeButton(calendar_);
    calendar_->setObjectName("onboarding-calendar");
    calendarLayout->addWidget(calendar_, 0, Qt::AlignLeft);
    connect(calendar_, &QPushButton::clicked, this, &OnboardingPreferencesView::connectCalendar);
    // Starts empty, like the problem label below; refresh() fills both and hides whichever has
    // nothing to say.
    calendarState_ = new OnboardingSymbolLabel("checkmark.circle.fill", QString(), calendars);
    calendarState_->setObjectName("onboarding-calendar-state");
    calendarState_->setTextFont(textFont(font(), TextStyle::caption));
    calendarState_->setColor(ColorRole::secondaryText);
    calendarState_->setSymbolColor(ColorRole::success);
    calendarLayout->addWidget(calendarState_);
    calendarProblem_ = OnboardingLooks::wrappingLabel(QString(), calendars);
    calendarProblem_->setObjectName("onboarding-calendar-problem");
    calendarProblem_->setFont(textFont(font(), TextStyle::caption));
    setTextColor(calendarProblem_, ColorRole::concern);
    calendarLayout->addWidget(calendarProblem_);
    calendarLayout->addWidget(secondaryText("Choose calendars and connect Google or Outlook in Settings \u2192 "
                                            "Calendars. You can continue without connecting.",
                                            textFont(font(), TextStyle::caption), calendars));
    column->addWidget(new OnboardingSection("Calendars (optional)", calendars, this));

    // Your audio.
    auto* audio = new QWidget;
    auto* audioLayout = new QVBoxLayout(audio);
    audioLayout->setContentsMargins(16, 14, 16, 14);
    audioLayout->setSpacing(8);
    auto* microphoneRow = new QHBoxLayout;
    microphoneRow->setSpacing(16);
    microphoneRow->addWidget(rowTitle("Microphone", audio));
    microphoneRow->addStretch(1);
    // The recording views' microphone picker: the recorder's selection,
    // the connected inputs and "No Microphone".
    // It takes the width its longest choice needs ("System Default — "
    // and the device's name), up to the whole row beside its title.
    microphone_ = new MicrophonePicker(store, audio);
    // The row names it already: the picker's own label is hidden (the box
    // keeps "Microphone" as its accessible name).
    for (QLabel* label : microphone_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        // The search covers direct children only, so labels nested deeper in the picker are left
        // alone.
        label->hide();
    }
    microphoneRow->addWidget(microphone_);
    audioLayout->addLayout(microphoneRow);
    microphoneExplanation_ = secondaryText(QString(), textFont(font(), TextStyle::callout), audio);
    audioLayout->addWidget(microphoneExplanation_);
    column->addWidget(new OnboardingSection("Your audio", audio, this));
    // A choice reaches the setup through the recorder; its explanation
    // follows.
    connect(microphone_->box(), &QComboBox::activated, this, [this] { refresh(); });

    // Recording.
    auto* recording = new QWidget;
    auto* recordingLayout = new QVBoxLayout(recording);
    recordingLayout->setContentsMargins(16, 14, 16, 14);
    recordingLayout->setSpacing(8);
    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(16);
    modeRow->addWidget(rowTitle("Start recording", recording));
    modeRow->addStretch(1);
    mode_ = new QComboBox(recording);
    mode_->setObjectName("onboarding-start-recording");
    mode_->setAccessibleName("Start recording");
    mode_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    modeRow->addWidget(mode_);
    recordingLayout->addLayout(modeRow);
    modeDescription_ = secondaryText(QString(), textFont(font(), TextStyle::callout), recording);
    recordingLayout->addWidget(modeDescription_);
    column->addWidget(new OnboardingSection("Recording", recording, this));
    // activated comes from a user's choice, even of the entry already shown, and not from
    // setCurrentIndex(), so the index set in refresh() does not come back here as a choice.
    connect(mode_, &QComboBox::activated, this, &OnboardingPreferencesView::chooseMode);
    // Spare height stays below the content.
    column->addStretch(1);

    refresh();
}

// Returns a row that has no parent yet, for the caller to put in a layout, and hands its switch
// back through `toggle`. The switch is left unconnected and gets its value in refresh().
QWidget* OnboardingPreferencesView::meetingPlaceRow(const Theme& theme, const char* symbol, const QString& title,
                                                    const QString& detail, QCheckBox*& toggle) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(new OnboardingSymbolBadge(theme, symbol, ColorRole::secondaryText, 32, row));
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(rowTitle(title, row));
    text->addWidget(secondaryText(detail, textFont(font(), TextStyle::callout), row));
    // The stretch gives the texts the spare width, which holds the switch at the trailing edge.
    layout->addLayout(text, 1);
    layout->addSpacing(16);
    toggle = OnboardingSwitchStyle::makeSwitch(title, row);
    layout->addWidget(toggle);
    return row;
}

// Safe to repeat, since it writes nothing back to the configuration. The handlers call it after
// each change, so a setter here that let its signal through would run a handler again from inside
// the refresh.
void OnboardingPreferencesView::refresh() {
    OnboardingCoordinator& onboarding = store_.onboarding();
    const OnboardingConfiguration& configuration = onboarding.configuration();
    // Held off without losing the keyboard's place: Qt would hand the focus
    // of a disabled control on to the next section.
    FocusKeeper::setEnabled(this, !store_.isRecording() && !onboarding.isBusy());

    for (auto [toggle, on] : {std::pair{desktop_, configuration.requirements.nativeMeetings},
                              std::pair{browser_, configuration.requirements.browserMeetings}}) {
        if (toggle->isChecked() != on) {
            // Unblocked, setChecked() would emit toggled, and setMeetingPlace() would then update
            // the coordinator and refresh again in the middle of this loop.
            const QSignalBlocker quiet(toggle);
            toggle->setChecked(on);
        }
    }

    CalendarCoordinator& calendars = store_.calendars();
    calendar_->setText(QString::fromStdString(
        OnboardingStepRules::calendarButtonTitle(calendars.appleEnabled(), calendars.problem().has_value())));
    // The button the keyboard is on stays enabled while the connection
    // runs (a press meanwhile does nothing): disabled, it would hand the
    // focus on to the next control, which a screen reader then reads out
    // before the focus comes back.
    FocusKeeper::setEnabled(calendar_, !calendars.connecting() || calendar_->hasFocus());
    calendarProblem_->setText(QString::fromStdString(calendars.problem().value_or("")));
    calendarProblem_->setVisible(calendars.problem().has_value());
    // Connected as Settings → Calendars shows it, with the calendars ticked
    // there, so that the button's refresh has its context.
    std::vector<std::string> chosen;
    // With no entry under the system calendar's key, `chosen` stays empty and the state line is
    // worked out without any titles.
    if (const auto listed = calendars.availableCalendars().find(CalendarCoordinator::appleKey);
        listed != calendars.availableCalendars().end()) {
        for (const CalendarSelection& calendar : listed->second) {
            // A calendar counts when its id is among the ticked ones; the titles keep the order of
            // the listing.
            if (calendars.appleCalendarIDs().count(calendar.id) > 0) {
                chosen.push_back(calendar.title);
            }
        }
    }
    const std::optional<std::string> state =
        OnboardingStepRules::calendarState(calendars.appleEnabled(), calendars.problem().has_value(), chosen);
    calendarState_->setText(QString::fromStdString(state.value_or("")));
    calendarState_->setVisible(state.has_value());
    // The outcome shows below the button the focus stays on: it is told.
    if (calendarConnecting_ && !calendars.connecting()) {
        // The labels already have their new texts here, and the announcement reads them. A problem
        // goes before the state, so one outcome gives at most one announcement.
        if (calendars.problem()) {
            Announcement::announce(calendarProblem_, calendarProblem_->text());
        } else if (state) {
            Announcement::announce(calendarState_, calendarState_->text());
        }
    }
    // Saved after the comparison above. A refresh during the connection stores true, the first one
    // after it ends announces the outcome and stores false, and the next stays silent.
    calendarConnecting_ = calendars.connecting();

    microphone_->redraw();
    microphoneExplanation_->setText(QString::fromStdString(
        OnboardingStepRules::microphoneExplanation(configuration.requirements.includeMicrophone)));

    // How recordings start.
    const auto options = OnboardingStepRules::modeOptions(configuration.requirements);
    std::vector<DetectionMode> modes;
    for (const auto& option : options) {
        modes.push_back(option.first);
    }
    // The box is refilled only when the modes differ, so an ordinary refresh leaves its entries
    // alone.
    if (modes != modes_) {
        // Saved in the same order as the entries added below: entry i of the box stands for
        // modes_[i], which chooseMode() relies on.
        modes_ = modes;
        const QSignalBlocker quiet(mode_);
        mode_->clear();
        for (const auto& option : options) {
            mode_->addItem(QString::fromStdString(option.second));
        }
    }
    // A stored mode the picker no longer offers (both places off) shows as
    // "Manually", the only option left.
    int modeIndex = static_cast<int>(modes_.size()) - 1;
    // With three modes, a stored mode at position 0 gives index 0, and one that is not found
    // leaves the last, 2. An empty list leaves -1, which Qt takes as no selection. The stored mode
    // itself is not changed.
    for (std::size_t index = 0; index < modes_.size(); ++index) {
        if (modes_[index] == configuration.mode) {
            modeIndex = static_cast<int>(index);
        }
    }
    if (mode_->currentIndex() != modeIndex) {
        const QSignalBlocker quiet(mode_);
        mode_->setCurrentIndex(modeIndex);
    }
    // Worked out from the stored mode, not from the entry the box shows.
    modeDescription_->setText(QString::fromStdString(
        OnboardingStepRules::modeDescription(configuration.requirements, configuration.mode)));
    setComboText(mode_, modeDescription_->text());
}

// Defined here because the header only declares MicrophonePicker, and reaching its box needs the
// full type.
QComboBox* OnboardingPreferencesView::microphonePicker() const { return microphone_->box(); }

QString OnboardingPreferencesView::microphoneExplanation() const { return microphoneExplanation_->text(); }

QString OnboardingPreferencesView::modeDescription() const { return modeDescription_->text(); }

QString OnboardingPreferencesView::calendarState() const {
    // isVisibleTo() asks whether the line would show if this view did, so the answer holds even
    // while the step itself is off screen.
    return calendarState_->isVisibleTo(this) ? calendarState_->text() : QString();
}

QString OnboardingPreferencesView::calendarProblem() const {
    return calendarProblem_->isVisibleTo(this) ? calendarProblem_->text() : QString();
}

void OnboardingPreferencesView::setMeetingPlace(OnboardingStepRules::MeetingPlace place, bool on) {
    OnboardingCoordinator& onboarding = store_.onboarding();
    // The rule gets the whole current configuration and changes it for one place. The refresh then
    // sets the switch to what the coordinator holds, even if that is not what was clicked.
    onboarding.update(OnboardingStepRules::withMeetingPlace(onboarding.configuration(), place, on));
    refresh();
}

void OnboardingPreferencesView::chooseMode(int index) {
    // Rejects -1, Qt's index for no selection, and anything past the saved list: with two modes, 0
    // and 1 pass. The cast further down depends on this check.
    if (index < 0 || index >= static_cast<int>(modes_.size())) {
        return;
    }
    OnboardingCoordinator& onboarding = store_.onboarding();
    onboarding.update(OnboardingStepRules::withMode(onboarding.configuration(), modes_[static_cast<std::size_t>(index)]));
    refresh();
}

void OnboardingPreferencesView::connectCalendar() {
    CalendarCoordinator& calendars = store_.calendars();
    // The button can still be pressed during a connection, because refresh() keeps it enabled
    // while it has the focus; this return makes such a press do nothing.
    if (calendars.connecting()) {
        return;
    }
    calendars.enableAppleCalendar();
    // Refreshing at once lets calendarConnecting_ note a connection that is now running, so that a
    // later refresh can tell its outcome.
    refresh();
}

} // namespace mirvak
