#include "Mirvak/recording/RecordingSetupView.h"
#include "Mirvak/ui/FocusRing.h"

#include "Mirvak/ui/ThemeFollower.h"
#include "Mirvak/detection-views/RecordingSetupDetectionView.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/ChosenWindowFollower.h"
#include "Mirvak/recording/RecordingOptionsView.h"
#include "Mirvak/recording/RecordingStyle.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/recording/WindowPickerModel.h"
#include "Mirvak/recording/SystemWindowPickerSource.h"
#include "Mirvak/recording/WindowPickerView.h"
#include "Mirvak/settings/GlobalRecordingHotkey.h"
#include "Mirvak/ui/ScrollPane.h"
#include "Mirvak/ui/WallpaperBackground.h"
#include "MirvakCore/platform/Error.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

constexpr int columnWidth = 720;

std::string descriptionOf(const std::exception_ptr& failure, bool& cancelled) {
    cancelled = isCancellation(failure);
    return cancelled ? std::string() : describe(failure);
}

// A widget that keeps a column of at most `width` points centred in the
// full width it is given.
QWidget* centred(QWidget* content, int width, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    content->setParent(holder);
    content->setMaximumWidth(width);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(content, 100);
    row->addStretch(1);
    return holder;
}

// The setup card's frame: the system background in a rounded rectangle
// with a faint outline.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(roleColor(palette(), ColorRole::primaryText, 0.08), 1));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

// A symbol of the recording screens as a fixed-size label.
class SymbolLabel : public QWidget {
public:
    SymbolLabel(std::string name, int side, QWidget* parent) : QWidget(parent), name_(std::move(name)) {
        setFixedSize(side, side);
        setAccessibleName(QString());
    }
    // The symbol in the role's colour of the palette as it is drawn.
    void setRole(ColorRole role) {
        role_ = role;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        RecordingStyle::drawSymbol(painter, name_, QRectF(rect()), roleColor(palette(), role_));
    }

private:
    std::string name_;
    ColorRole role_ = ColorRole::accent;
};

} // namespace

// The window choice: a card of its own, with a dashed outline while no
// window is chosen.
class RecordingSetupView::WindowChoiceCard : public QAbstractButton {
public:
    explicit WindowChoiceCard(QWidget* parent) : QAbstractButton(parent) {
        setObjectName("recording-window-choice");
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setWindow(const std::optional<WindowChoice>& window) {
        if (window == window_ && !accessibleName().isEmpty()) {
            return;
        }
        window_ = window;
        if (window_) {
            const QString app = QString::fromStdString(window_->app);
            const QString title = QString::fromStdString(window_->title);
            setAccessibleName("Change recording window");
            setAccessibleDescription(app + ", " + title);
            setToolTip(app + " · " + title + ". Click to change window.");
        } else {
            setAccessibleName("Choose a window");
            setAccessibleDescription("No window selected");
            setToolTip("Choose a window to record");
        }
        updateGeometry();
        update();
    }
    const std::optional<WindowChoice>& window() const { return window_; }

    QSize sizeHint() const override {
        const QFontMetrics headline(textFont(font(), TextStyle::headline));
        const QFontMetrics callout(textFont(font(), TextStyle::callout));
        int text = headline.height();
        if (window_) {
            const int lines = std::min(2, lineCount(titleRect().width()));
            text = lines * headline.lineSpacing() + 4 + callout.height();
        }
        return QSize(320, 24 + 44 + 16 + text + 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = roleColor(palette(), ColorRole::accent);
        QPen border(roleColor(palette(), ColorRole::accent, 0.3), 1);
        if (!window_) {
            border.setDashPattern({6.0, 4.0});
        }
        painter.setPen(border);
        painter.setBrush(roleColor(palette(), ColorRole::accent, 0.06));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // The shared ring: a thin line in the faded accent barely told the
        // focused card from the unfocused one.
        if (FocusRing::shows(*this)) {
            FocusRing::paint(painter, palette(), QRectF(rect()).adjusted(1, 1, -1, -1), 11);
        }
        const QColor symbols = isEnabled() ? accent : roleColor(palette(), ColorRole::accent, 0.4);
        // The symbols' row, centred: the window, then change or add.
        const double windowSide = 44;
        const double badgeSide = 22;
        const double rowWidth = windowSide + 14 + badgeSide;
        const double left = width() / 2.0 - rowWidth / 2;
        RecordingStyle::drawWindowSymbol(painter, QRectF(left, 24, windowSide, windowSide), symbols);
        RecordingStyle::drawSymbol(painter, window_ ? "arrow.triangle.2.circlepath" : "plus.circle.fill",
                                   QRectF(left + windowSide + 14, 24 + (windowSide - badgeSide) / 2, badgeSide, badgeSide),
                                   symbols);
        const QFont headline = textFont(font(), TextStyle::headline);
        painter.setFont(headline);
        painter.setPen(roleColor(palette(), ColorRole::primaryText, isEnabled() ? 1.0 : 0.4));
        const double top = 24 + windowSide + 16;
        if (!window_) {
            painter.drawText(QRectF(24, top, width() - 48, QFontMetricsF(headline).height()), Qt::AlignCenter,
                             "Choose a window");
            return;
        }
        const QRect titleArea = titleRect();
        const QFontMetrics metrics(headline);
        const int lines = std::min(2, lineCount(titleArea.width()));
        QString title = QString::fromStdString(window_->title);
        if (lineCount(titleArea.width()) > 2) {
            // Two lines at most: the second ends with an ellipsis.
            title = metrics.elidedText(title, Qt::ElideRight, titleArea.width() * 2 - metrics.averageCharWidth() * 4);
        }
        const QRectF titleBox(titleArea.left(), top, titleArea.width(), lines * metrics.lineSpacing());
        painter.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, title);
        const QFont callout = textFont(font(), TextStyle::callout);
        painter.setFont(callout);
        painter.setPen(roleColor(palette(), ColorRole::secondaryText));
        const QFontMetrics calloutMetrics(callout);
        painter.drawText(QRectF(titleArea.left(), titleBox.bottom() + 4, titleArea.width(), calloutMetrics.height()),
                         Qt::AlignCenter,
                         calloutMetrics.elidedText(QString::fromStdString(window_->app), Qt::ElideRight, titleArea.width()));
    }
    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        updateGeometry();
    }

private:
    QRect titleRect() const { return QRect(24, 0, std::max(40, width() - 48), 0); }
    int lineCount(int width) const {
        if (!window_) {
            return 1;
        }
        const QFontMetrics metrics(textFont(font(), TextStyle::headline));
        const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap | Qt::AlignHCenter,
                                                  QString::fromStdString(window_->title));
        return std::max(1, (bounds.height() + metrics.lineSpacing() / 2) / metrics.lineSpacing());
    }

    std::optional<WindowChoice> window_;
};

// One start: the request to stop the check when the page goes away.
struct RecordingSetupView::StartTask {
    std::stop_source stop;
};

RecordingSetupView::RecordingSetupView(RecorderStore& store, QWidget* parent)
    : QWidget(parent), store_(store), options_(store.recordingOptions()) {
    setObjectName("recording-setup");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The user's wallpaper shows behind the page.
    WallpaperBackground::apply(this);
    scroll_ = ScrollPane().named("recording-setup-scroll").overWallpaper().make(this);
    auto* column = new QWidget();
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(28, 28, 28, 28);
    columnLayout->setSpacing(24);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    auto* headerSymbol = new SymbolLabel("record.circle", 30, column);
    header->addWidget(headerSymbol);
    auto* heading = new QLabel("New Recording", column);
    heading->setObjectName("recording-setup-title");
    QFont largeTitle = textFont(font(), TextStyle::largeTitle);
    largeTitle.setWeight(QFont::DemiBold);
    heading->setFont(largeTitle);
    header->addWidget(heading);
    header->addStretch(1);
    columnLayout->addLayout(header);

    card_ = new Card(column);
    card_->setObjectName("recording-setup-card");
    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(24, 24, 24, 24);
    cardLayout->setSpacing(22);
    optionsView_ = new RecordingOptionsView(card_);
    optionsView_->setOptions(options_);
    connect(optionsView_, &RecordingOptionsView::optionsEdited, this,
            [this](const RecordingOptions& options) { setOptions(options); });
    optionsView_->setOpenProcessingSettings([this] {
        if (store_.openSettings) {
            store_.openSettings("Processing");
        }
    });
    cardLayout->addWidget(optionsView_);
    auto* defaults = new QPushButton("Use Defaults", card_);
    defaults->setObjectName("recording-use-defaults");
    connect(defaults, &QPushButton::clicked, this, &RecordingSetupView::useDefaults);
    cardLayout->addWidget(defaults, 0, Qt::AlignLeft);
    windowCard_ = new WindowChoiceCard(card_);
    connect(windowCard_, &QAbstractButton::clicked, this, &RecordingSetupView::chooseWindow);
    cardLayout->addWidget(windowCard_);
    microphoneNote_ = new QLabel(card_);
    microphoneNote_->setObjectName("recording-microphone-note");
    microphoneNote_->setFont(textFont(font(), TextStyle::caption));
    microphoneNote_->setWordWrap(true);
    microphoneNote_->setTextFormat(Qt::PlainText);
    setTextColor(microphoneNote_, ColorRole::secondaryText);
    cardLayout->addWidget(microphoneNote_);
    auto* divider = new QFrame(card_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet("color: palette(mid);");
    cardLayout->addWidget(divider);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(14);
    auto* titleSymbol = new SymbolLabel("text.cursor", 22, card_);
    titleSymbol->setRole(ColorRole::secondaryText);
    auto* titleSymbolFrame = new QWidget(card_);
    titleSymbolFrame->setFixedWidth(44);
    auto* symbolFrameLayout = new QHBoxLayout(titleSymbolFrame);
    symbolFrameLayout->setContentsMargins(0, 0, 0, 0);
    symbolFrameLayout->addWidget(titleSymbol, 0, Qt::AlignCenter);
    titleRow->addWidget(titleSymbolFrame);
    title_ = new QLineEdit(card_);
    title_->setObjectName("recording-title");
    title_->setPlaceholderText("Title (optional)");
    title_->setAccessibleName("Recording title (optional)");
    title_->setToolTip("Leave empty to use the window’s title");
    title_->setText(QString::fromStdString(store_.title()));
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) { store_.setTitle(text.toStdString()); });
    titleRow->addWidget(title_, 1);
    cardLayout->addLayout(titleRow);
    columnLayout->addWidget(card_);
    columnLayout->addWidget(new RecordingSetupDetectionView(store_, column));
    columnLayout->addStretch(1);
    scroll_->setWidget(centred(column, columnWidth, scroll_));
    root->addWidget(scroll_, 1);

    auto* footerLine = new QFrame(this);
    footerLine->setFrameShape(QFrame::HLine);
    footerLine->setFixedHeight(1);
    footerLine->setStyleSheet("color: palette(mid);");
    root->addWidget(footerLine);
    footer_ = new QWidget();
    footer_->setObjectName("recording-setup-footer");
    auto* footerGrid = new QGridLayout(footer_);
    footerGrid->setContentsMargins(28, 18, 28, 18);
    status_ = new QWidget(footer_);
    status_->setObjectName("recording-start-status");
    status_->setToolTip("Recordings are saved on this computer");
    auto* statusRow = new QHBoxLayout(status_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    statusSymbol_ = new QLabel(status_);
    statusRow->addWidget(statusSymbol_, 0, Qt::AlignTop);
    statusText_ = new QLabel(status_);
    statusText_->setObjectName("recording-start-status-text");
    statusText_->setWordWrap(true);
    statusText_->setTextFormat(Qt::PlainText);
    statusText_->setFont(textFont(font(), TextStyle::callout));
    statusRow->addWidget(statusText_, 1);
    start_ = new QPushButton(footer_);
    start_->setObjectName("recording-start-action");
    RecordingStyle::makeProminent(start_, ColorRole::accent, true);
    connect(start_, &QPushButton::clicked, this, &RecordingSetupView::start);
    buttons_ = new QWidget(footer_);
    auto* buttonRow = new QHBoxLayout(buttons_);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    auto* busy = new QProgressBar(buttons_);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(36, 6);
    busy->setAccessibleName("Starting");
    startProgress_ = busy;
    buttonRow->addWidget(startProgress_, 0, Qt::AlignVCenter);
    start_->setParent(buttons_);
    buttonRow->addWidget(start_);
    footerGrid->setHorizontalSpacing(24);
    footerGrid->setVerticalSpacing(12);
    auto* barHolder = new QWidget(this);
    barHolder->setObjectName("recording-setup-bar");
    barHolder->setAutoFillBackground(true);
    auto* barRow = new QHBoxLayout(barHolder);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->addStretch(1);
    footer_->setParent(barHolder);
    footer_->setMaximumWidth(columnWidth);
    footer_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    barRow->addWidget(footer_, 100);
    barRow->addStretch(1);
    root->addWidget(barHolder);

    // The recorder notifies once per field; the page follows once per turn
    // of the event loop. Access checks of the setup do not pass through the
    // recorder, so the page also looks twice a second.
    connect(&store_, &RecorderStore::changed, this, [this] {
        if (!refreshing_) {
            refreshing_ = true;
            QMetaObject::invokeMethod(
                this, [this] {
                    refreshing_ = false;
                    refresh();
                },
                Qt::QueuedConnection);
        }
    });
    follower_ = new ChosenWindowFollower(store_, std::make_shared<SystemWindowPickerSource>(), this);
    connect(follower_, &ChosenWindowFollower::followed, this, &RecordingSetupView::refresh);
    auto* poll = new QTimer(this);
    poll->setInterval(500);
    connect(poll, &QTimer::timeout, this, &RecordingSetupView::refresh);
    poll->start();
    // The symbols and the start button's are drawn in the colours of the
    // moment: drawn again after a change.
    followTheme(this, ThemedAspect::look, [this](const Theme&) { refresh(); });
}

RecordingSetupView::~RecordingSetupView() {
    // Leaving the page stops a start still checking the window; its answer
    // then finds the page gone.
    if (startTask_) {
        startTask_->stop.request_stop();
    }
}

std::optional<WindowChoice> RecordingSetupView::selectedWindow() const {
    if (!store_.windowID()) {
        return std::nullopt;
    }
    for (const WindowChoice& window : store_.windows()) {
        if (window.id == *store_.windowID()) {
            return window;
        }
    }
    return std::nullopt;
}

QWidget* RecordingSetupView::windowChoice() const { return windowCard_; }

RecordingSetupRules::State RecordingSetupView::rulesState() const {
    RecordingSetupRules::State state;
    state.problem = problem_;
    state.isStarting = isStarting_;
    state.loadingSources = store_.loadingSources();
    state.onboardingBusy = store_.onboarding().isBusy();
    state.isRecording = store_.isRecording();
    state.setupProblem = store_.recordingSetupProblem(options_);
    state.optionsValid = options_.isValid();
    state.canRecord = store_.isReadyToRecord(options_);
    state.needsWindow = needsWindow();
    state.hasSelectedWindow = selectedWindow().has_value();
    state.showsStartShortcutHint = store_.showsStartShortcutHint();
    return state;
}

void RecordingSetupView::setOptions(const RecordingOptions& options) {
    options_ = options;
    optionsView_->setOptions(options_);
    refresh();
}

void RecordingSetupView::useDefaults() { setOptions(store_.recordingOptions()); }

void RecordingSetupView::refresh() {
    const RecordingSetupRules::State state = rulesState();
    const ProcessingCoordinator* processing = store_.processing();
    optionsView_->setProcessingEnabled(processing != nullptr && processing->preferences().enabled);
    card_->setEnabled(!(isStarting_ || state.loadingSources || state.isRecording));

    windowCard_->setVisible(state.needsWindow);
    windowCard_->setWindow(selectedWindow());
    microphoneNote_->setVisible(options_.microphone);
    if (options_.microphone) {
        const std::vector<MicrophoneChoice> microphone = store_.onboarding().selectedMicrophone();
        const std::string name = microphone.empty() ? std::string("Unavailable") : microphone.front().name;
        microphoneNote_->setText(
            QString::fromStdString("Microphone: " + name + ". Change the input in Recording settings."));
    }
    if (!title_->hasFocus() && title_->text().toStdString() != store_.title()) {
        title_->setText(QString::fromStdString(store_.title()));
    }

    const std::string shortcut = GlobalRecordingHotkey::displayText(
        GlobalRecordingHotkey::defaultKey(GlobalRecordingHotkey::Kind::recording),
        GlobalRecordingHotkey::defaultModifiers(GlobalRecordingHotkey::Kind::recording));
    statusText_->setText(QString::fromStdString(RecordingSetupRules::statusText(state, shortcut)));
    const std::string symbol = RecordingSetupRules::statusSymbol(state);
    const bool trouble = problem_.has_value();
    const QColor symbolColor = trouble ? QColor(0xFF, 0x95, 0x00) : roleColor(palette(), ColorRole::secondaryText);
    // Drawn again for another symbol or another colour (the scheme's).
    const std::string key = symbol + ":" + std::to_string(symbolColor.rgba());
    if (key != shownSymbol_) {
        shownSymbol_ = key;
        const int side = QFontMetrics(statusText_->font()).height();
        statusSymbol_->setPixmap(RecordingStyle::symbolPixmap(symbol, side, symbolColor, devicePixelRatioF()));
        statusSymbol_->setProperty("symbol", QString::fromStdString(symbol));
    }
    setTextColor(statusText_, trouble ? ColorRole::primaryText : ColorRole::secondaryText);

    const RecordingSetupRules::Button button = RecordingSetupRules::startButton(state);
    start_->setText(QString::fromStdString(button.text));
    start_->setProperty("symbol", QString::fromStdString(button.symbol));
    const QColor label = roleColor(palette(), ColorRole::accent).lightnessF() > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
    start_->setIcon(RecordingStyle::symbolIcon(button.symbol, label));
    start_->setEnabled(button.enabled);
    startProgress_->setVisible(button.showsProgress);
    layoutFooter();
}

void RecordingSetupView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutFooter();
}

void RecordingSetupView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follower_->setActive(true);
}

void RecordingSetupView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    follower_->setActive(false);
}

void RecordingSetupView::layoutFooter() {
    // One row when the status fits beside the button; otherwise the status
    // above and the button below it at the trailing edge.
    auto* grid = static_cast<QGridLayout*>(footer_->layout());
    const int available = std::min(columnWidth, width()) - 56;
    const int statusWidth = QFontMetrics(statusText_->font()).horizontalAdvance(statusText_->text()) + 6 +
                            statusSymbol_->sizeHint().width();
    const bool row = statusWidth + 24 + buttons_->sizeHint().width() <= available;
    if (grid->count() > 0 && footer_->property("row").toBool() == row) {
        return;
    }
    footer_->setProperty("row", row);
    grid->removeWidget(status_);
    grid->removeWidget(buttons_);
    if (row) {
        grid->addWidget(status_, 0, 0, Qt::AlignVCenter);
        grid->addWidget(buttons_, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        grid->addWidget(status_, 0, 0);
        grid->addWidget(buttons_, 1, 0, Qt::AlignRight);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 0);
}

void RecordingSetupView::chooseWindow() {
    if (store_.isRecording()) {
        return;
    }
    const SetupAccess& access = store_.onboarding().access();
    if (!(access.screenCapture() && access.sourcesVerified())) {
        store_.presentRecordingSetup();
        return;
    }
    if (picker_) {
        return;
    }
    const std::string subtitle = options_.video ? "Meeting window" : "Choose the app/window whose audio to record";
    picker_ = new WindowPickerView(
        std::make_unique<WindowPickerModel>(store_.windowID()), options_.video, subtitle,
        [this](const WindowChoice& choice) { selectWindow(choice); }, this);
    picker_->setAttribute(Qt::WA_DeleteOnClose);
    picker_->setWindowModality(Qt::WindowModal);
    connect(picker_, &QDialog::finished, this, [this] { picker_ = nullptr; });
    picker_->open();
}

void RecordingSetupView::selectWindow(const WindowChoice& choice) {
    if (store_.isRecording()) {
        return;
    }
    std::vector<WindowChoice> windows;
    for (const WindowChoice& window : store_.windows()) {
        if (window.id != choice.id) {
            windows.push_back(window);
        }
    }
    windows.push_back(choice);
    store_.setWindows(std::move(windows));
    store_.setWindowID(choice.id);
    ChosenWindowFollower::remember(store_.defaults(), choice);
    // A look now sees the window while it is surely there, so that its
    // closing is noticed later.
    follower_->look();
    problem_.reset();
    refresh();
}

void RecordingSetupView::finishStart(const std::string* problem) {
    isStarting_ = false;
    if (problem != nullptr) {
        problem_ = *problem;
    }
    refresh();
}

void RecordingSetupView::start() {
    if (store_.isRecording() || isStarting_) {
        return;
    }
    if (auto invalid = options_.validationMessage()) {
        problem_ = *invalid;
        refresh();
        return;
    }
    if (!store_.isReadyToRecord(options_)) {
        store_.presentRecordingSetup();
        return;
    }
    const std::optional<WindowChoice> window = selectedWindow();
    if (needsWindow() && !window) {
        return;
    }
    isStarting_ = true;
    problem_.reset();
    const std::optional<std::uint32_t> windowID = needsWindow() ? std::optional<std::uint32_t>(window->id) : std::nullopt;
    const RecordingOptions options = options_;
    auto task = std::make_shared<StartTask>();
    startTask_ = task;
    QPointer<RecordingSetupView> self(this);
    RecorderStore* store = &store_;
    refresh();
    store_.verifySelectedWindow(
        windowID, store_.title(), options,
        [self, store, task, options](std::exception_ptr failure) {
            // The page may have gone meanwhile: then nothing is shown, and
            // a check that was asked to stop starts nothing.
            bool cancelled = false;
            const std::string problem = failure ? descriptionOf(failure, cancelled) : std::string();
            if (!failure && self && !task->stop.stop_requested() && !store->isRecording()) {
                store->startRecording(false, options, true);
            }
            if (self) {
                self->finishStart(failure && !cancelled ? &problem : nullptr);
            }
        },
        task->stop.get_token());
}

} // namespace mirvak
