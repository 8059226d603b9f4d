#include "Mirvak/onboarding-views/OnboardingView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/onboarding-views/OnboardingArtwork.h"
#include "Mirvak/onboarding-views/OnboardingGlyph.h"
#include "Mirvak/onboarding-views/OnboardingLooks.h"
#include "Mirvak/onboarding-views/OnboardingPermissionsView.h"
#include "Mirvak/onboarding-views/OnboardingPreferencesView.h"
#include "Mirvak/onboarding-views/OnboardingReviewStepView.h"
#include "Mirvak/onboarding-views/OnboardingStepRules.h"
#include "Mirvak/onboarding-views/OnboardingSymbolBadge.h"
#include "Mirvak/onboarding-views/OnboardingWelcomeView.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/Announcement.h"
#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/ScrollPane.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace mirvak {

namespace {

constexpr int columnWidth = 560;
constexpr int sidePadding = 32;

QIcon glyphIcon(const char* symbol, const QColor& color, const QWidget* widget) {
    const int side = QFontMetrics(widget->font()).height();
    return QIcon(QPixmap::fromImage(OnboardingGlyph::image(symbol, side, color, widget->devicePixelRatioF())));
}

// A row that holds `inner` centred, at most the column's width plus its
// side padding.
QWidget* centredColumn(QWidget* inner, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    inner->setParent(holder);
    inner->setMaximumWidth(columnWidth + 2 * sidePadding);
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(inner, 100);
    row->addStretch(1);
    return holder;
}

} // namespace

OnboardingView::OnboardingView(RecorderStore& store, const Theme& theme, bool reduceMotion,
                               std::function<void()> onSkip, QWidget* parent)
    : QWidget(parent), store_(store), theme_(theme), reduceMotion_(reduceMotion), onSkip_(std::move(onSkip)) {
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    scroll_ = ScrollPane().make(this);
    layout->addWidget(scroll_, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    setTextColor(divider, ThemedColor(OnboardingLooks::quaternaryFill));
    layout->addWidget(divider);

    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(sidePadding, 16, sidePadding, 16);
    footerRow->setSpacing(12);
    back_ = new QPushButton("Back", footer);
    back_->setObjectName("onboarding-back");
    notNow_ = new QPushButton("Not Now", footer);
    notNow_->setObjectName("onboarding-not-now");
    notNow_->setFlat(true);
    notNow_->setStyleSheet("QPushButton { padding: 4px 8px; border: none; }");
    primary_ = new QPushButton(footer);
    primary_->setObjectName("onboarding-primary");
    primary_->setLayoutDirection(Qt::RightToLeft); // the arrow after the title
    for (QPushButton* button : {back_, primary_}) {
        button->setMinimumHeight(32);
    }
    // Its sheet leaves the style's focus out: the ring lies on the accent in
    // the title's colour.
    FocusRing::install(primary_, 7, nullptr,
                       [this](const QWidget&) -> std::optional<QColor> { return primaryTextColor(); });
    footerRow->addWidget(back_);
    footerRow->addWidget(notNow_);
    footerRow->addStretch(1);
    footerRow->addWidget(primary_);
    layout->addWidget(centredColumn(footer, this));

    connect(back_, &QPushButton::clicked, this, &OnboardingView::goBack);
    connect(notNow_, &QPushButton::clicked, this, &OnboardingView::skip);
    connect(primary_, &QPushButton::clicked, this, &OnboardingView::proceed);
    // Return presses the primary button wherever the focus is (the window
    // is no dialog, so there is no default button to do it).
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (primary_->isEnabled() && primary_->isVisible()) {
                primary_->animateClick();
            }
        });
    }

    shownStep_ = store_.onboarding().currentStep();
    buildPage(false);
    refreshFooter();
}

void OnboardingView::setTheme(const Theme& theme) {
    if (theme_ == theme) {
        return;
    }
    theme_ = theme;
    // The page is recoloured where it stands, never made again: a desktop
    // that turns dark mid-setup must leave the open section, the open
    // chooser, the chosen window and the scroll position as they were.
    // Texts and symbols follow the palette around them by themselves; what
    // is drawn in the theme's accent hears of the theme here.
    artwork_->setTheme(theme);
    for (OnboardingSymbolBadge* badge : page_->findChildren<OnboardingSymbolBadge*>()) {
        badge->setTheme(theme);
    }
    if (auto* view = permissions()) {
        view->setTheme(theme);
    }
    refreshFooter();
}

void OnboardingView::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    if (artwork_) {
        artwork_->setReduceMotion(reduceMotion);
    }
    if (reduceMotion && transition_) {
        transition_->setCurrentTime(transition_->duration());
    }
}

bool OnboardingView::canFinish() const { return store_.onboarding().setupSnapshot().canFinish(); }

bool OnboardingView::buttonsEnabled() const {
    const OnboardingCoordinator& onboarding = store_.onboarding();
    return OnboardingStepRules::footerEnabled(store_.isRecording(), onboarding.isBusy(), false);
}

bool OnboardingView::transitioning() const { return transition_ != nullptr; }

OnboardingPreferencesView* OnboardingView::preferences() const {
    return qobject_cast<OnboardingPreferencesView*>(content_);
}

OnboardingPermissionsView* OnboardingView::permissions() const {
    return qobject_cast<OnboardingPermissionsView*>(content_);
}

OnboardingReviewStepView* OnboardingView::review() const { return qobject_cast<OnboardingReviewStepView*>(content_); }

void OnboardingView::refresh() {
    const OnboardingStep step = store_.onboarding().currentStep();
    if (step != shownStep_) {
        shownStep_ = step;
        buildPage(!reduceMotion_ && isVisible());
        // The keys go on to the new step's first control, as after any
        // button that moves on; a screen reader is told the step's title.
        FocusRing::give(firstControl());
        Announcement::announce(title_, title_->text());
    } else {
        refreshStep();
    }
    refreshFooter();
}

QWidget* OnboardingView::firstControl() const {
    for (QWidget* control = title_->nextInFocusChain(); control && control != title_;
         control = control->nextInFocusChain()) {
        if (isAncestorOf(control) && control->isVisibleTo(this) && control->isEnabled() &&
            (control->focusPolicy() & Qt::TabFocus) && !control->focusProxy()) {
            return control;
        }
    }
    return primary_;
}

void OnboardingView::buildPage(bool animated) {
    if (transition_) {
        transition_->stop();
        transition_->deleteLater();
        transition_ = nullptr;
    }
    ++pageBuilds_;
    // Made inside the window from the start, so that the steps take the
    // window's colours as they are built.
    page_ = new QWidget(scroll_->viewport());
    auto* inner = new QWidget(page_);
    pageColumn_ = new QVBoxLayout(inner);
    pageColumn_->setContentsMargins(sidePadding, 28, sidePadding, 28);
    pageColumn_->setSpacing(24);

    auto* header = new QVBoxLayout;
    header->setSpacing(16);
    artwork_ = new OnboardingArtwork(theme_, shownStep_, canFinish(), reduceMotion_, inner);
    artwork_->setTrayIconShown(store_.trayIconShown());
    header->addWidget(artwork_);
    title_ = OnboardingLooks::wrappingLabel(QString::fromStdString(OnboardingStepRules::title(shownStep_)), inner);
    title_->setObjectName("onboarding-title");
    title_->setAlignment(Qt::AlignHCenter);
    title_->setFont(textFont(font(), TextStyle::largeTitle, QFont::DemiBold));
    title_->setFocusPolicy(Qt::TabFocus);
    // A label draws no focus of its own.
    FocusRing::install(title_, 6);
    title_->setAccessibleName(title_->text());
    header->addWidget(title_);

    switch (shownStep_) {
    case OnboardingStep::welcome: content_ = new OnboardingWelcomeView(theme_, inner); break;
    case OnboardingStep::preferences: content_ = new OnboardingPreferencesView(store_, theme_, inner); break;
    case OnboardingStep::permissions: content_ = new OnboardingPermissionsView(store_, theme_, reduceMotion_, inner); break;
    case OnboardingStep::review: {
        auto* review = new OnboardingReviewStepView(store_, theme_, inner);
        connect(review, &OnboardingReviewStepView::controlShown, this, &OnboardingView::bringIntoView);
        content_ = review;
        break;
    }
    }
    // Welcome sits in the middle of the window; every other step at the top.
    if (shownStep_ == OnboardingStep::welcome) {
        pageColumn_->addStretch(1);
    }
    pageColumn_->addLayout(header);
    pageColumn_->addWidget(content_);
    pageColumn_->addStretch(1);

    // The scrolling area sizes the page by its height for the width (the
    // wrapped texts), not by a minimum guessed at another width, so that it
    // scrolls only when the content is really taller than the window.
    page_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto* outer = new QVBoxLayout(page_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(centredColumn(inner, page_), 1);
    QWidget* old = scroll_->takeWidget();
    scroll_->setWidget(page_);
    page_->installEventFilter(this);
    if (old) {
        old->deleteLater();
    }

    if (!animated) {
        return;
    }
    auto* fade = new QGraphicsOpacityEffect(page_);
    fade->setOpacity(0);
    page_->setGraphicsEffect(fade);
    transition_ = new QVariantAnimation(this);
    transition_->setStartValue(0.0);
    transition_->setEndValue(1.0);
    transition_->setDuration(200);
    transition_->setEasingCurve(QEasingCurve::InOutQuad);
    QPointer<QWidget> page(page_);
    QVBoxLayout* column = pageColumn_;
    connect(transition_, &QVariantAnimation::valueChanged, this, [page, fade, column](const QVariant& value) {
        if (!page) {
            return;
        }
        const double progress = value.toDouble();
        fade->setOpacity(progress);
        const int lift = static_cast<int>(std::lround(8 * (1 - progress)));
        column->setContentsMargins(sidePadding, 28 + lift, sidePadding, 28 - lift);
    });
    connect(transition_, &QVariantAnimation::finished, this, [this, page] {
        if (page) {
            page->setGraphicsEffect(nullptr);
        }
        if (transition_) {
            transition_->deleteLater();
            transition_ = nullptr;
        }
    });
    transition_->start();
}

bool OnboardingView::eventFilter(QObject* watched, QEvent* event) {
    // A section that opens, a row that appears or a text that grows relays
    // the page, but the news stops at the scrolling area's viewport: the
    // page kept its old height, so the new content lay clipped under the
    // footer and could not be scrolled to. Once the page's layout has
    // settled the area fits the page to its new height for its width.
    if (watched == page_ && event->type() == QEvent::LayoutRequest) {
        QCoreApplication::postEvent(scroll_, new QEvent(QEvent::LayoutRequest));
    }
    return QWidget::eventFilter(watched, event);
}

void OnboardingView::bringIntoView(QWidget* control) {
    QPointer<QWidget> target(control);
    QTimer::singleShot(0, this, [this, target] {
        if (!target || !page_ || !page_->isAncestorOf(target)) {
            return;
        }
        // A change inside the page reaches each enclosing layout one turn of
        // the event loop after the one below it (a layout hears of its
        // child's new size only when the child's own layout has run), and
        // the scrolling area fits the page last (see eventFilter). Until
        // then the control's place is not yet its final one: the pending
        // layout requests are delivered level by level, one pass for each
        // widget between the control and the scrolling area.
        int levels = 2;
        for (QWidget* widget = target; widget && widget != scroll_; widget = widget->parentWidget()) {
            ++levels;
        }
        for (int pass = 0; pass < levels && target; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        if (!target || !target->isVisible() || !page_->isAncestorOf(target)) {
            return;
        }
        // The margin is kept whenever the control is nearer an edge than
        // that, not only when it is cut (as QScrollArea's own would): a
        // control left touching the footer looks cut off all the same. The
        // page is as wide as the viewport, so only its height scrolls.
        const QRect place(target->mapTo(page_, QPoint(0, 0)), target->size());
        const QRect wanted = place.adjusted(0, -revealMargin, 0, revealMargin) & page_->rect();
        QScrollBar* bar = scroll_->verticalScrollBar();
        const int shownHeight = scroll_->viewport()->height();
        if (wanted.top() < bar->value() || wanted.height() > shownHeight) {
            bar->setValue(wanted.top());
        } else if (wanted.bottom() >= bar->value() + shownHeight) {
            bar->setValue(wanted.bottom() - shownHeight + 1);
        }
    });
}

void OnboardingView::refreshStep() {
    if (artwork_) {
        artwork_->setReady(canFinish());
        artwork_->setTrayIconShown(store_.trayIconShown());
    }
    if (auto* view = preferences()) {
        view->refresh();
    } else if (auto* view = permissions()) {
        view->refresh();
    } else if (auto* view = review()) {
        view->refresh();
    }
}

void OnboardingView::refreshFooter() {
    const bool enabled = buttonsEnabled();
    back_->setVisible(OnboardingStepRules::showsBack(shownStep_));
    notNow_->setVisible(OnboardingStepRules::showsNotNow(shownStep_));
    primary_->setText(QString::fromStdString(OnboardingStepRules::primaryTitle(shownStep_, canFinish())));
    for (QPushButton* button : {back_, notNow_, primary_}) {
        button->setEnabled(enabled);
    }
    tintPrimary();
}

QColor OnboardingView::primaryTextColor() const {
    const QColor accent = Theme::toQColor(theme_.accent());
    // Text in white on a dark accent and in near black on a light one.
    return accent.lightnessF() > 0.6 ? QColor(0x1C, 0x1C, 0x1E) : QColor(Qt::white);
}

void OnboardingView::tintPrimary() {
    const QColor accent = Theme::toQColor(theme_.accent());
    const QColor text = primaryTextColor();
    const QString sheet = QString("QPushButton { background: %1; color: %2; border: none; border-radius: 7px; "
                                  "padding: 6px 14px; font-weight: 600; }"
                                  "QPushButton:pressed { background: %3; }"
                                  "QPushButton:disabled { background: %4; color: %5; }"
                                  "QPushButton:focus { outline: none; }")
                              .arg(accent.name(), text.name(), accent.darker(115).name(),
                                   QColor(accent.red(), accent.green(), accent.blue(), 90).name(QColor::HexArgb),
                                   QColor(text.red(), text.green(), text.blue(), 170).name(QColor::HexArgb));
    if (primary_->styleSheet() != sheet) {
        primary_->setStyleSheet(sheet);
        primary_->setIcon(glyphIcon("arrow.right", text, primary_));
        back_->setIcon(glyphIcon("chevron.left", palette().color(QPalette::ButtonText), back_));
    }
    setTextColor(notNow_, ColorRole::secondaryText);
}

void OnboardingView::goBack() {
    OnboardingCoordinator& onboarding = store_.onboarding();
    if (onboarding.isBusy()) {
        return;
    }
    if (const auto previous = OnboardingStepRules::previous(onboarding.currentStep())) {
        onboarding.goTo(*previous);
    }
}

void OnboardingView::skip() {
    if (!buttonsEnabled()) {
        return;
    }
    store_.onboarding().dismissIntroduction();
    store_.showNewRecording();
    if (onSkip_) {
        onSkip_();
    }
}

void OnboardingView::proceed() {
    if (!buttonsEnabled()) {
        return;
    }
    OnboardingCoordinator& onboarding = store_.onboarding();
    if (onboarding.currentStep() != OnboardingStep::review) {
        onboarding.advance();
        return;
    }
    if (canFinish()) {
        const std::weak_ptr<int> alive = lifetime_;
        onboarding.finishSetup(false, [this, alive] {
            if (alive.expired() || store_.onboarding().isPresented()) {
                return;
            }
            store_.showNewRecording();
            if (onSkip_) {
                onSkip_();
            }
        });
        return;
    }
    onboarding.dismissIntroduction();
    onboarding.dismiss();
    store_.showNewRecording();
    if (onSkip_) {
        onSkip_();
    }
}

} // namespace mirvak
