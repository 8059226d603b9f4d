/*
 * Builds the connection form, keeps it in step with the coordinator and turns "Connect" into one
 * call on it. Edits to the label and client ID and the coordinator's `changed` signal all lead to
 * `update`, which derives the visible state afresh. The stored configuration arrives later, from a
 * worker thread, through the GUI thread. Ending the dialog and destroying it both pass through
 * `abandon`, so no connection attempt is left waiting for a sheet that is gone.
 */
#include "Mirvak/calendar-views/CalendarConnectionView.h"

#include "Mirvak/calendar-views/CalendarSettingsRules.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/settings/SettingsPaneStyle.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/calendar/CalendarServiceError.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

namespace mirvak {

QString CalendarConnectionView::title(CalendarProvider provider) {
    return provider == CalendarProvider::google ? "Connect Google Calendar" : "Connect Outlook Calendar";
}

CalendarConnectionView::CalendarConnectionView(CalendarCoordinator& model, CalendarProvider provider, QWidget* parent)
    : QDialog(parent), model_(model), provider_(provider) {
    setObjectName("calendarConnectionSheet");
    setWindowTitle(title(provider));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* heading = new QLabel(title(provider), this);
    setTextStyle(heading, TextStyle::title2, QFont::Bold);
    column->addWidget(heading);
    column->addWidget(settings_style::secondary(introText, this));

    label_ = new QLineEdit(this);
    label_->setPlaceholderText("Account label");
    label_->setAccessibleName("Account label");
    column->addWidget(label_);
    clientID_ = new QLineEdit(this);
    clientID_->setPlaceholderText("OAuth client ID");
    clientID_->setAccessibleName("OAuth client ID");
    column->addWidget(clientID_);
    if (provider == CalendarProvider::google) {
        secretField_ = new QLineEdit(this);
        secretField_->setEchoMode(QLineEdit::Password);
        secretField_->setPlaceholderText("Desktop client secret (optional)");
        secretField_->setAccessibleName("Desktop client secret (optional)");
        column->addWidget(secretField_);
        // `secret_` is what `startConnection` passes on, so the field only has to keep it current.
        // Without a field it holds the stored secret.
        connect(secretField_, &QLineEdit::textChanged, this, [this](const QString& text) { secret_ = text; });
    } else {
        column->addWidget(settings_style::caption(outlookHint, this));
    }
    problem_ = new ProblemLabel({}, "exclamationmark.triangle.fill", this);
    problem_->setObjectName("calendarConnectionProblem");
    problem_->setWrapping(true);
    problem_->setSelectable(true);
    column->addWidget(problem_);

    auto* buttons = new QHBoxLayout();
    spinner_ = new LoadingSpinner(16, this);
    buttons->addWidget(spinner_);
    buttons->addStretch();
    cancel_ = new QPushButton("Cancel", this);
    // Buttons in a dialog are auto-default, so a focused "Cancel" would otherwise take Enter away
    // from "Connect".
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    connect_ = new QPushButton("Connect", this);
    connect_->setDefault(true);
    connect(connect_, &QPushButton::clicked, this, &CalendarConnectionView::startConnection);
    buttons->addWidget(connect_);
    column->addLayout(buttons);

    // Connected only after all widgets exist, because `update` touches the fields, the button, the
    // spinner and the problem label.
    connect(label_, &QLineEdit::textChanged, this, &CalendarConnectionView::update);
    connect(clientID_, &QLineEdit::textChanged, this, &CalendarConnectionView::update);
    connect(&model_, &CalendarCoordinator::changed, this, &CalendarConnectionView::update);
    // Sets the first state before any signal arrives; a connection already in progress or an
    // earlier problem shows at once.
    update();
    loadConfiguration();
}

CalendarConnectionView::~CalendarConnectionView() {
    *alive_ = false;
    // Covers a sheet that is deleted without passing through `done`.
    abandon();
}

void CalendarConnectionView::loadConfiguration() {
    // The keyring blocks; the read runs on a thread of its own and is
    // dropped when the sheet has gone meanwhile.
    std::promise<std::optional<CalendarOAuthConfiguration>> promise;
    // The future has to be taken before the promise moves into the thread.
    std::future<std::optional<CalendarOAuthConfiguration>> read = promise.get_future();
    // The thread captures the keyring pointer and the provider but not `this`, since being
    // detached it may outlive the sheet.
    std::thread([promise = std::move(promise), keyring = model_.sharedKeyring(), provider = provider_]() mutable {
        try {
            promise.set_value(keyring->loadConfiguration(provider, std::nullopt));
        } catch (...) {
            // An exception leaving a thread's function would end the process, so it travels
            // through the future and is thrown again by `get` on the GUI thread.
            promise.set_exception(std::current_exception());
        }
    }).detach();
    continueOnGuiThread(this, std::move(read), [this](std::future<std::optional<CalendarOAuthConfiguration>> done) {
        loaded_ = true;
        std::optional<CalendarOAuthConfiguration> stored;
        try {
            stored = done.get();
        } catch (const std::exception&) {
            return;
        }
        if (!stored) {
            return;
        }
        // Changing the text emits `textChanged`, so `update` runs and "Connect" may become
        // available without typing.
        clientID_->setText(QString::fromStdString(stored->clientID));
        // Set directly because Outlook has no field to carry it. A configuration without a secret
        // gives an empty string.
        secret_ = QString::fromStdString(stored->clientSecret.value_or(std::string()));
        if (secretField_) {
            secretField_->setText(secret_);
        }
    });
}

// Hides `QWidget::update()`: calling it refreshes the contents from the model and the fields and
// does not schedule a repaint.
void CalendarConnectionView::update() {
    const bool connecting = model_.connecting();
    connect_->setEnabled(CalendarSettingsRules::connectEnabled(label_->text().toStdString(),
                                                               clientID_->text().toStdString(), connecting));
    spinner_->setVisible(connecting);
    const std::optional<std::string>& problem = model_.problem();
    problem_->setText(problem ? QString::fromStdString(*problem) : QString());
    problem_->setVisible(problem.has_value());
}

void CalendarConnectionView::startConnection() {
    if (!connect_->isEnabled()) {
        return;
    }
    // The callback brings no result, so success is read from the number of accounts. With 2
    // before, the sheet closes only if there are at least 3 afterwards; otherwise it stays open
    // with the problem shown.
    const std::size_t before = model_.accounts().size();
    // The callback may run after the sheet or the coordinator has been destroyed; guarded pointers
    // then read null and it does nothing.
    QPointer<CalendarConnectionView> self(this);
    QPointer<CalendarCoordinator> model(&model_);
    model_.connect(provider_, label_->text().toStdString(), clientID_->text().toStdString(), secret_.toStdString(),
                   [self, model, before] {
                       if (self && model && model->accounts().size() > before) {
                           self->accept();
                       }
                   });
}

void CalendarConnectionView::abandon() {
    model_.setConnectionID(std::nullopt);
    model_.browser().finish(
        std::make_exception_ptr(CalendarServiceError(CalendarServiceError::Kind::cancelled)));
}

// `accept`, `reject` and Escape all arrive here. The destructor calls `abandon` once more, so that
// call has to stay harmless when repeated.
void CalendarConnectionView::done(int result) {
    // However the sheet ends, the connection in progress is no longer
    // wanted.
    abandon();
    QDialog::done(result);
}

} // namespace mirvak
