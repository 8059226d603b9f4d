/*
 * Shows one card for each required permission, with a line above for the check after reopening or
 * its result, and lines below for advice and a problem. The coordinator reached through
 * RecorderStore holds the state; the widgets copy it when refresh() runs. The view's refresh()
 * rebuilds the cards if the list of permissions changed and otherwise refreshes each row, which
 * gathers facts() and lets OnboardingStepRules choose the wording. A button click goes the other
 * way, through performAction() to the coordinator, and does not update the widgets itself.
 */
#include "Mirvak/onboarding-views/OnboardingPermissionsView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/onboarding-views/OnboardingCard.h"
#include "Mirvak/onboarding-views/OnboardingGlyph.h"
#include "Mirvak/onboarding-views/OnboardingLooks.h"
#include "Mirvak/onboarding-views/OnboardingSymbolBadge.h"
#include "Mirvak/onboarding-views/OnboardingSymbolLabel.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

// --- One card ----------------------------------------------------------------------

OnboardingPermissionRow::OnboardingPermissionRow(RecorderStore& store, SetupPermission permission,
                                                 const Theme& theme, bool reduceMotion, QWidget* parent)
    : QWidget(parent), store_(store), permission_(permission), reduceMotion_(reduceMotion) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A value that is neither screen nor microphone is named accessibility, so a new permission
    // needs its own branch here.
    setObjectName(QString("onboarding-permission-") +
                  (permission == SetupPermission::screen       ? "screen"
                   : permission == SetupPermission::microphone ? "microphone"
                                                               : "accessibility"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    badge_ = new OnboardingSymbolBadge(theme, OnboardingStepRules::pendingSymbol(permission), std::nullopt, 40, this);
    row->addWidget(badge_, 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    auto* title = new QLabel(QString::fromStdString(OnboardingStepRules::cardTitle(permission)), this);
    title->setFont(textFont(font(), TextStyle::body, QFont::DemiBold));
    text->addWidget(title);
    QLabel* detail = OnboardingLooks::wrappingLabel(QString::fromStdString(OnboardingStepRules::cardDetail(permission)), this);
    detail->setFont(textFont(font(), TextStyle::callout));
    setTextColor(detail, ColorRole::secondaryText);
    text->addWidget(detail);
    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(0, 3, 0, 0);
    statusRow->setSpacing(5);
    statusIcon_ = new QLabel(this);
    status_ = new QLabel(this);
    status_->setFont(textFont(font(), TextStyle::caption));
    statusRow->addWidget(statusIcon_);
    statusRow->addWidget(status_, 1);
    text->addLayout(statusRow);
    row->addLayout(text, 1);
    row->addSpacing(16);

    button_ = new QPushButton(this);

    OnboardingLooks::sizeButton(button_);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    connect(button_, &QPushButton::clicked, this, &OnboardingPermissionRow::performAction);
    refresh();
}

// Takes a snapshot, so that the status text, button title and accessible name made from it in one
// refresh agree with each other.
OnboardingStepRules::PermissionFacts OnboardingPermissionRow::facts() const {
    const OnboardingCoordinator& onboarding = store_.onboarding();
    OnboardingStepRules::PermissionFacts facts;
    facts.permission = permission_;
    facts.verified = onboarding.isVerified(permission_);
    facts.authorized = onboarding.isAuthorized(permission_);
    facts.restoring = onboarding.isRestoringPermissionGuide();
    facts.checking = onboarding.isChecking();
    // The cast converts by number, so both enumerations must keep the same values for the same
    // states.
    facts.microphoneStatus = static_cast<OnboardingStepRules::MicrophoneStatus>(onboarding.microphoneStatus());
    return facts;
}

void OnboardingPermissionRow::refresh() {
    const OnboardingStepRules::PermissionFacts current = facts();
    badge_->setSymbol(current.verified ? "checkmark" : OnboardingStepRules::pendingSymbol(permission_));
    badge_->setTint(current.verified ? roleColor(palette(), ColorRole::success) : roleColor(palette(), ColorRole::concern));
    status_->setText(QString::fromStdString(OnboardingStepRules::statusText(current)));
    const QColor statusColor = current.verified ? roleColor(palette(), ColorRole::success) : roleColor(palette(), ColorRole::secondaryText);
    // The comparison is with the last state shown. While verified_ is empty, the icon and colour
    // are set without a bounce; later this block runs only when the state flips, in either
    // direction, and the badge bounces unless motion is reduced.
    if (!verified_ || *verified_ != current.verified) {
        if (verified_ && !reduceMotion_) {
            badge_->bounce();
        }
        verified_ = current.verified;
        // The text follows the scheme by itself, as the window's colours
        // change.
        setTextColor(status_, current.verified ? ColorRole::success : ColorRole::secondaryText);
        const int side = QFontMetrics(status_->font()).height();
        statusIcon_->setPixmap(QPixmap::fromImage(OnboardingGlyph::image(
            current.verified ? "checkmark.circle.fill" : "info.circle", side - 2, statusColor, devicePixelRatioF())));
    }
    button_->setVisible(!current.verified);
    // Text and name are set even while the button is hidden, so they are right if verification is
    // lost.
    button_->setText(QString::fromStdString(OnboardingStepRules::actionTitle(current)));
    button_->setAccessibleName(QString::fromStdString(OnboardingStepRules::actionAccessibleName(current)));
    button_->setEnabled(!store_.onboarding().isBusy() && !store_.isRecording());
}

QString OnboardingPermissionRow::statusText() const { return status_->text(); }

void OnboardingPermissionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = OnboardingLooks::quaternaryFill(palette());
    // The factor 0.4 repeats the one in OnboardingCard::paintEvent(), so the two must change
    // together; the radius is shared through cornerRadius.
    fill.setAlphaF(fill.alphaF() * 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), OnboardingCard::cornerRadius, OnboardingCard::cornerRadius);
}

void OnboardingPermissionRow::performAction() {
    OnboardingCoordinator& onboarding = store_.onboarding();
    // Recording may have begun since the button was last enabled, so it is tested again; the guide
    // is then left out, but the request or check below still runs.
    if (!store_.isRecording()) {
        store_.setAllowsSetupPresentation(true);
        onboarding.showPermissionGuide(permission_);
    }
    // Authorized and verified are separate facts: a permission that is not yet authorized is
    // requested, while one that is authorized but still shows this button only has its access
    // checked again.
    if (!onboarding.isAuthorized(permission_)) {
        onboarding.request(permission_, true);
    } else {
        onboarding.checkAccess(true);
    }
}

// --- The step ---------------------------------------------------------------------

OnboardingPermissionsView::OnboardingPermissionsView(RecorderStore& store, const Theme& theme, bool reduceMotion,
                                                     QWidget* parent)
    : QWidget(parent), store_(store), theme_(theme), reduceMotion_(reduceMotion) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    restoring_ = new QWidget(this);
    auto* restoringRow = new QHBoxLayout(restoring_);
    restoringRow->setContentsMargins(0, 0, 0, 0);
    restoringRow->setSpacing(10);
    auto* spinner = new QProgressBar(restoring_);
    // A minimum and maximum of 0 turn the bar into a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(60, 6);
    restoringRow->addWidget(spinner);
    auto* restoringText = new QLabel("Checking access after reopening\u2026", restoring_);
    restoringText->setFont(textFont(font(), TextStyle::callout));
    restoringRow->addWidget(restoringText, 1);
    restoring_->setAccessibleName(restoringText->text());
    column->addWidget(restoring_);

    reopened_ = new OnboardingSymbolLabel("checkmark.circle.fill", QString(), this);
    reopened_->setTextFont(textFont(font(), TextStyle::callout));
    reopened_->setColor(roleColor(palette(), ColorRole::success));
    column->addWidget(reopened_);

    cards_ = new QVBoxLayout;
    cards_->setSpacing(12);
    column->addLayout(cards_);

    auto* later = new OnboardingSymbolLabel("hand.raised", "You can allow access later in Settings.", this);
    later->setTextFont(textFont(font(), TextStyle::callout));
    later->setColor(roleColor(palette(), ColorRole::secondaryText));
    later->setContentsMargins(2, 6, 0, 0);
    column->addWidget(later);

    auto* problem = new OnboardingSymbolLabel("exclamationmark.triangle", QString(), this);
    problem->setTextFont(textFont(font(), TextStyle::callout));
    problem->setColor(roleColor(palette(), ColorRole::secondaryText));
    problem->setSelectable(true);
    problem->setContentsMargins(2, 0, 0, 0);
    // problem_ is the label inside problemRow_: the text is set on one and the visibility on the
    // other, so the symbol hides together with the text.
    problem_ = problem->label();
    problemRow_ = problem;
    column->addWidget(problem);
    // Spare height stays below the content.
    column->addStretch(1);
    refresh();
}

void OnboardingPermissionsView::rebuildCards(const std::vector<SetupPermission>& permissions) {
    for (OnboardingPermissionRow* row : rows_) {
        cards_->removeWidget(row);
        // Deletion waits for the event loop, so a row whose slot is still running is not destroyed
        // under it. The pointers must leave rows_ at once, since refresh() would otherwise call
        // into deleted rows.
        row->deleteLater();
    }
    rows_.clear();
    for (const SetupPermission permission : permissions) {
        auto* row = new OnboardingPermissionRow(store_, permission, theme_, reduceMotion_, this);
        cards_->addWidget(row);
        rows_.push_back(row);
    }
    permissions_ = permissions;
    ++cardBuilds_;
}

void OnboardingPermissionsView::refresh() {
    const OnboardingCoordinator& onboarding = store_.onboarding();
    const std::vector<SetupPermission> permissions = onboarding.requiredPermissions();
    // The count separates a first run from an empty list: with no required permissions, the lists
    // would compare equal before anything was built. New rows refresh themselves in their
    // constructors, so the rebuild branch needs no second pass.
    if (cardBuilds_ == 0 || permissions != permissions_) {
        rebuildCards(permissions);
    } else {
        for (OnboardingPermissionRow* row : rows_) {
            row->refresh();
        }
    }
    const bool restoring = onboarding.isRestoringPermissionGuide();
    restoring_->setVisible(restoring);
    const std::optional<SetupPermission> reopened = onboarding.verifiedAfterReopen();
    // The reopened message waits until the restore has ended and needs the permission to count as
    // verified still, so it does not appear beside the spinner.
    const bool showReopened = !restoring && reopened && onboarding.isVerified(*reopened);
    reopened_->setVisible(showReopened);
    if (showReopened) {
        reopened_->setText(QString::fromStdString(OnboardingStepRules::reopenedText(*reopened)));
    }
    problem_->setText(QString::fromStdString(onboarding.problem().value_or("")));
    problemRow_->setVisible(onboarding.problem().has_value());
}

QString OnboardingPermissionsView::bannerText() const {
    // isVisibleTo() tells whether the line would show if this view were shown, so the answer holds
    // even while the window is hidden. The text returned must stay the same as the label's in the
    // constructor.
    if (restoring_->isVisibleTo(this)) {
        return "Checking access after reopening\u2026";
    }
    return reopened_->isVisibleTo(this) ? reopened_->text() : QString();
}

QString OnboardingPermissionsView::problemText() const {
    return problemRow_->isVisibleTo(this) ? problem_->text() : QString();
}

} // namespace mirvak
