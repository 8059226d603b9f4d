/*
 * Draws the AI notes of one brief by emptying its layout and building it again from the model,
 * once at construction and then on each change the model signals. The buttons call back into the
 * model, so a click alters what is drawn only through that signal. A first request passes through
 * the consent alert, whose handler records the consent and then starts the request; with consent
 * already given the request starts at once. The model is held weakly, so the handlers check it
 * before they use it.
 */
#include "Mirvak/calendar-views/MeetingBriefEnhancementSection.h"

#include "Mirvak/calendar-views/MeetingBriefViewRules.h"
#include "Mirvak/calendar/MeetingBriefModel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace mirvak {

namespace {

constexpr int itemSpacing = 8;
constexpr int symbolSide = 16;

QLabel* textLabel(const std::string& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setWordWrap(true);
    setTextStyle(label, style);
    return label;
}

// Empties the layout down through nested rows. An item taken out belongs to the caller, hence the
// delete; a nested row is its own item, so it goes the same way once its contents are gone.
// Widgets are hidden at once but destroyed later, because a rebuild may be running inside the
// click of the very button being removed. They are children of the section and not of the layout,
// so deleting the layout alone would leave them on screen.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        delete item;
    }
}

} // namespace

// A null `model` is allowed: nothing is connected and the first rebuild hides the section.
MeetingBriefEnhancementSection::MeetingBriefEnhancementSection(MeetingBrief brief, MeetingBriefModel* model,
                                                               QWidget* parent)
    : QWidget(parent), brief_(std::move(brief)), model_(model), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(itemSpacing);
    if (model_) {
        connect(model_, &MeetingBriefModel::changed, this, &MeetingBriefEnhancementSection::rebuild);
    }
    rebuild();
}

void MeetingBriefEnhancementSection::rebuild() {
    clear(layout_);
    // The old contents are already gone here, so a section that loses its service keeps no stale
    // notes. Past this test the model and its enhancer can be used without further checks in this
    // method.
    if (!model_ || !model_->enhancer()) {
        setVisible(false);
        return;
    }

    auto* heading = new QWidget(this);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new QLabel(heading);
    SymbolIcon::show(symbol, SymbolIcon::icon("sparkles"), symbolSide);
    headingRow->addWidget(symbol);
    headingRow->addWidget(textLabel(MeetingBriefViewRules::aiTitle, TextStyle::headline, heading));
    headingRow->addStretch(1);
    layout_->addWidget(heading);

    const std::optional<MeetingBriefEnhancement> stored = model_->enhancement(brief_);
    // Stored notes are drawn whatever the request state is, so the earlier text stays readable
    // while a new request runs or after it has failed.
    if (stored) {
        auto* text = textLabel(stored->text, TextStyle::body, this);
        text->setObjectName("brief-ai-text");
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout_->addWidget(text);
        auto* caption =
            textLabel(MeetingBriefViewRules::generatedCaption(stored->providerDescription), TextStyle::caption, this);
        caption->setObjectName("brief-ai-caption");
        setTextColor(caption, ColorRole::secondaryText);
        layout_->addWidget(caption);
    }

    // The row has no parent until it is added to the layout at the end, so its widgets are given
    // the section as parent explicitly.
    auto* row = new QHBoxLayout;
    const MeetingBriefModel::EnhancementState state = model_->enhancementState(brief_);
    switch (state.kind) {
    case MeetingBriefModel::EnhancementState::Kind::idle: {
        // The label follows the stored notes: without any the button offers to enhance, with some
        // to regenerate. Both go through `ask`, which checks the consent.
        auto* button = new QPushButton(
            stored ? MeetingBriefViewRules::regenerateTitle : MeetingBriefViewRules::enhanceTitle, this);
        button->setObjectName("brief-ai-enhance");
        connect(button, &QPushButton::clicked, this, &MeetingBriefEnhancementSection::ask);
        row->addWidget(button);
        break;
    }
    case MeetingBriefModel::EnhancementState::Kind::running: {
        auto* progress = new QProgressBar(this);
        // An equal minimum and maximum make Qt show a busy indicator instead of a percentage, as
        // no measure of progress is available. Its width is three symbols, 48 pixels.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedWidth(symbolSide * 3);
        row->addWidget(progress);
        auto* line =
            textLabel(MeetingBriefViewRules::progressLine(model_->enhancer()->providerDescription()),
                      TextStyle::body, this);
        line->setObjectName("brief-ai-progress");
        setTextColor(line, ColorRole::secondaryText);
        row->addWidget(line);
        break;
    }
    case MeetingBriefModel::EnhancementState::Kind::failed: {
        auto* message = textLabel(state.message, TextStyle::body, this);
        message->setObjectName("brief-ai-failure");
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextColor(message, ColorRole::concern);
        row->addWidget(message, 1);
        auto* retry = new QPushButton(MeetingBriefViewRules::tryAgainTitle, this);
        retry->setObjectName("brief-ai-retry");
        // The model sends nothing without consent for the current service.
        connect(retry, &QPushButton::clicked, this, [this] {
            if (model_) {
                model_->enhance(brief_);
            }
        });
        row->addWidget(retry);
        break;
    }
    }
    row->addStretch(1);
    // Independent of the switch above: consent can be withdrawn while idle, during a request or
    // after a failure, as long as it is held.
    if (model_->hasConsent()) {
        auto* stop = new QPushButton(MeetingBriefViewRules::stopTitle, this);
        stop->setObjectName("brief-ai-stop");
        stop->setFlat(true);
        stop->setCursor(Qt::PointingHandCursor);
        setTextStyle(stop, TextStyle::caption);
        setButtonTextColor(stop, ColorRole::accent);
        connect(stop, &QPushButton::clicked, this, [this] {
            if (model_) {
                model_->revokeConsent();
            }
        });
        row->addWidget(stop);
    }
    layout_->addLayout(row);
    // Undoes the hiding done when there was no enhancer, so the section returns once a change
    // brings one.
    setVisible(true);
}

// With consent the request goes out directly; otherwise the alert takes over and its handler makes
// the same `enhance` call.
void MeetingBriefEnhancementSection::ask() {
    if (!model_) {
        return;
    }
    if (model_->hasConsent()) {
        model_->enhance(brief_);
        return;
    }
    askConsent();
}

void MeetingBriefEnhancementSection::askConsent() {
    // One alert at a time: `alert_` is set while the alert exists, so a second click adds no other
    // on top.
    if (alert_ || !model_ || !model_->enhancer()) {
        return;
    }
    // The text is built each time so that it names the service configured
    // now and lists what a request sends today.
    auto* alert = new QMessageBox(QMessageBox::Question,
                                  QString::fromStdString(MeetingBriefViewRules::consentTitle(
                                      model_->enhancer()->providerDescription())),
                                  QString::fromStdString(MeetingBriefViewRules::consentMessage()),
                                  QMessageBox::NoButton, this);
    alert->setObjectName("brief-ai-consent");
    alert->setWindowModality(Qt::WindowModal);
    // Closing destroys the alert, which clears the `alert_` pointer by itself and lets
    // `askConsent` open a new one next time.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* send = alert->addButton(MeetingBriefViewRules::sendTitle, QMessageBox::AcceptRole);
    QPushButton* cancel = alert->addButton(MeetingBriefViewRules::cancelTitle, QMessageBox::RejectRole);
    // Return agrees and Escape declines.
    alert->setDefaultButton(send);
    alert->setEscapeButton(cancel);
    // Only the send button leads to a request; any other answer leaves the consent as it was. The
    // model is tested again because the alert does not block, so the model may have gone while it
    // was up.
    connect(alert, &QMessageBox::buttonClicked, this, [this, send](QAbstractButton* button) {
        if (button != send || !model_) {
            return;
        }
        // The consent is recorded before anything leaves.
        model_->grantConsent();
        model_->enhance(brief_);
    });
    alert_ = alert;
    // Returns immediately; the answer arrives later through `buttonClicked`.
    alert->open();
}

} // namespace mirvak
