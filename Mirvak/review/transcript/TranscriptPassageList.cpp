/*
 * Shows a transcript as a list whose rows are painted from values worked out on demand, and keeps
 * that list in step with find, playback and the pointer. Model, find, follow, hover and command
 * state meet in rowInputs(); presentation() adds the running animations and the playback time, and
 * the delegate asks for the result through a callback. The find and follow models report changes
 * by signal, and the handlers compare them with the last values seen to decide what to remeasure,
 * animate or scroll. Scrolling by the user ends follow mode, while the list's own scrolls go
 * through setValue() and do not.
 */
#include "Mirvak/review/transcript/TranscriptPassageList.h"

#include "Mirvak/catalog/PlaybackRequest.h"
#include "Mirvak/review/transcript/TranscriptFindModel.h"
#include "Mirvak/review/transcript/TranscriptFollowModel.h"
#include "Mirvak/review/transcript/TranscriptSpokenText.h"
#include "Mirvak/ui/ItemViewAccessible.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SkeletonTranscript.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

constexpr int emphasisMilliseconds = 450;
constexpr int playheadMilliseconds = 250;
constexpr int followMilliseconds = 600;
constexpr int spokenTickMilliseconds = 33; // at most 30 refreshes a second

// An animation that is not running counts as finished, so rows take their final look both before
// the first start and after the end. Callers can therefore blend with this figure without asking
// for the state themselves.
double progressOf(const QVariantAnimation* animation) {
    if (animation->state() != QAbstractAnimation::Running) {
        return 1.0;
    }
    return animation->currentValue().toDouble();
}

// Shows the fallback text when no icon is found for the symbol. Tab focus alone means that a click
// on the button leaves the keyboard focus where it was, so the list goes on receiving its
// scrolling keys.
QToolButton* toolButton(const char* symbol, const QString& fallback, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    const QIcon icon = SymbolIcon::icon(symbol);
    if (icon.isNull()) {
        button->setText(fallback);
    } else {
        button->setIcon(icon);
        button->setIconSize(QSize(14, 14));
    }
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

TranscriptPassageList::TranscriptPassageList(TranscriptFindModel* find, TranscriptFollowModel* follow,
                                             QWidget* parent)
    : QListView(parent), model_(new TranscriptPassageListModel(this)), find_(find), follow_(follow) {
    // The delegate holds no row data of its own: each call reads the list's state at that moment.
    // A change of state therefore needs a repaint to show, and a change of height needs
    // remeasure() as well.
    delegate_ = new TranscriptPassageDelegate([this](int row) { return presentation(row); }, this);
    setModel(model_);
    setItemDelegate(delegate_);
    setAccessibleName("Transcript passages");
    // Read row by row, the current one focused only while the list has the
    // focus.
    ItemViewAccessible::install(this);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport's width the same whether or not the rows
    // overflow. Row heights depend on that width, so a bar that came and went would change the
    // wrapping.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::Batched);
    // A batch is laid out per turn of the event loop: forty passages take a
    // few milliseconds and more than fill the pane's first screen.
    setBatchSize(40);
    // Without tracking, move events arrive only while a button is held, and mouseMoveEvent() could
    // not follow the hovered row.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    locale_ = TranscriptFindModel::userLocale();

    emphasisAnimation_ = new QVariantAnimation(this);
    playheadAnimation_ = new QVariantAnimation(this);
    scrollAnimation_ = new QVariantAnimation(this);
    for (QVariantAnimation* animation : {emphasisAnimation_, playheadAnimation_}) {
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // Critically damped springs settle like an out-cubic curve.
        animation->setEasingCurve(QEasingCurve::OutCubic);
        // The animated value is not passed on here. The repaint makes presentation() read the
        // progress again for the rows being painted.
        connect(animation, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    }
    scrollAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    scrollAnimation_->setDuration(followMilliseconds);
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(qRound(value.toDouble())); });

    spokenTimer_ = new QTimer(this);
    spokenTimer_->setInterval(spokenTickMilliseconds);
    spokenTimer_->setTimerType(Qt::PreciseTimer);
    // Repaints the playhead's row alone, since the spoken words are what changes between ticks.
    // The row is looked up afresh each time because new inputs may have moved or removed it.
    connect(spokenTimer_, &QTimer::timeout, this, [this] {
        if (!follow_ || !follow_->currentSelection()) {
            return;
        }
        const int row = model_->rowOf(*follow_->currentSelection());
        if (row >= 0) {
            viewport()->update(visualRect(model_->index(row)));
        }
    });

    // Only the user's own scrolling triggers slider actions: wheel, drag,
    // clicks on the bar. setValue() from the list's own scrolls does not.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int) {
        // The animation stops first; otherwise its next step would put the bar back on its own
        // course against the user's scroll.
        scrollAnimation_->stop();
        endFollowMode();
        emit userScrolled();
    });
    // Fires for user scrolls and for the list's own. The tools must stay with their row, and the
    // playhead's row may have entered or left the view, which decides whether the spoken timer
    // runs.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] {
        placeTools();
        updateSpokenTimer();
    });

    // One set of buttons serves the whole list. It is a child of the viewport, is moved to the row
    // in toolsRow_, and its handlers look the passage up at the moment of the click.
    tools_ = new QWidget(viewport());
    tools_->setObjectName("transcript-passage-tools");
    auto* layout = new QHBoxLayout(tools_);
    layout->setContentsMargins(7, 3, 7, 3);
    layout->setSpacing(10);
    addNoteButton_ = toolButton("bookmark", "Note", tools_);
    addNoteButton_->setToolTip("Add Note Here");
    copyButton_ = toolButton("doc.on.doc", "Copy", tools_);
    copyButton_->setAccessibleName("Copy passage");
    copyButton_->setToolTip(TranscriptPassageRow::copyHelp);
    correctButton_ = toolButton("pencil", "Edit", tools_);
    correctButton_->setToolTip(TranscriptPassageRow::correctHelp);
    layout->addWidget(addNoteButton_);
    layout->addWidget(copyButton_);
    layout->addWidget(correctButton_);
    tools_->hide();
    connect(addNoteButton_, &QToolButton::clicked, this, [this] {
        if (const TranscriptUtterance* passage = model_->passage(toolsRow_); passage && commands_.addNote) {
            commands_.addNote(*passage);
        }
    });
    connect(copyButton_, &QToolButton::clicked, this, [this] { copy(toolsRow_); });
    connect(correctButton_, &QToolButton::clicked, this, [this] {
        const TranscriptUtterance* passage = model_->passage(toolsRow_);
        if (passage && commands_.correct && inputs().displayedDocument) {
            if (auto draft = TranscriptPassageListRules::correctionDraft(inputs().transcripts,
                                                                         *inputs().displayedDocument, *passage)) {
                commands_.correct(*draft);
            }
        }
    });

    if (find_) {
        // Takes the present state as already seen, so the first change signal does not treat an
        // older selection or navigation request as new and scroll to it.
        lastFindSelection_ = find_->selection();
        lastNavigationRequest_ = find_->navigationRequest();
        connect(find_, &TranscriptFindModel::changed, this, &TranscriptPassageList::findChanged);
    }
    if (follow_) {
        // The same starting point for following: a scroll request made before the list existed is
        // not carried out later, and the first change animates from the state found here.
        lastScrollRequest_ = follow_->scrollRequest();
        shownPlayhead_ = follow_->currentSelection();
        shownStarted_ = follow_->startedCount();
        shownFollowing_ = follow_->isFollowing();
        connect(follow_, &TranscriptFollowModel::changed, this, &TranscriptPassageList::followChanged);
    }
}

TranscriptPassageList::~TranscriptPassageList() = default;

// The order matters. The old revision is read before the model takes the new inputs, the heights
// are forgotten before the new rows can be measured, and the last row is set once the new row
// count is known, because that row carries the bottom inset.
void TranscriptPassageList::setInputs(TranscriptPassageListInputs inputs) {
    const std::optional<std::string> oldRevision =
        model_->inputs().displayedDocument ? std::optional(model_->inputs().displayedDocument->id) : std::nullopt;
    delegate_->forgetHeights();
    model_->setInputs(std::move(inputs));
    delegate_->setLastRow(model_->rowCount() - 1);
    const std::optional<std::string> newRevision =
        model_->inputs().displayedDocument ? std::optional(model_->inputs().displayedDocument->id) : std::nullopt;
    // The hovered row is kept as a number, which means a different passage in another revision.
    // New inputs for the same revision leave the hover alone, so the tools do not vanish under the
    // pointer.
    if (oldRevision != newRevision) {
        hovered_ = -1;
    }
    refreshRowWidgets();
    updateTools(hovered_);
    updateSpokenTimer();
}

// The presence of a command decides which tools are visible or enabled, so the tools are worked
// out again even when the hovered row stays the same.
void TranscriptPassageList::setCommands(Commands commands) {
    commands_ = std::move(commands);
    updateTools(hovered_);
    viewport()->update();
}

void TranscriptPassageList::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    delegate_->setTheme(theme);
    viewport()->update();
}

// Animations already running are not stopped. presentation() ignores their progress while this is
// set, so the repaint shows the final look at once.
void TranscriptPassageList::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    viewport()->update();
}

// An empty function is allowed: without a clock the spoken timer is stopped and rows are told that
// there is none.
void TranscriptPassageList::setPlaybackClock(std::function<double()> clock) {
    clock_ = std::move(clock);
    updateSpokenTimer();
    viewport()->update();
}

// Gathers everything one row depends on into a value, for painting, the tools and the context menu
// alike, so that they agree on what is allowed. Gives nothing for a row without a passage, such as
// a notice or placeholder. Where there is a passage, a displayed document is taken to exist.
std::optional<TranscriptPassageRow> TranscriptPassageList::rowInputs(int row) const {
    const TranscriptUtterance* passage = model_->passage(row);
    if (passage == nullptr) {
        return std::nullopt;
    }
    const TranscriptPassageListInputs& in = inputs();
    const TranscriptDocument& shown = *in.displayedDocument;
    const auto entry = TranscriptPassageListRules::layoutEntry(in.reading, shown.id, passage->id);
    const TranscriptFindSelection identity{shown.id, passage->id};

    // This local hides the member function inputs() from here on, which is why the list's inputs
    // were bound to another name above.
    TranscriptPassageRow inputs;
    inputs.theme = theme_;
    inputs.utterance = *passage;
    inputs.canCorrect = TranscriptPassageListRules::isLatestRevision(in.transcripts, shown) && in.correctionsAllowed;
    // A passage without a layout entry is treated as starting a run and showing its time, so it
    // does not lose its details for want of an entry.
    inputs.startsRun = entry ? entry->startsRun : true;
    inputs.showsTimestamp = entry ? entry->showsTimestamp : true;
    // Results may belong to another revision than the one shown. The query is handed over only
    // when they match it and include this passage, so other rows get no find marks.
    if (find_ && find_->resultsRevisionID() == shown.id && find_->results().contains(passage->id)) {
        inputs.findQuery = find_->results().query;
    }
    inputs.isCurrentFindResult = find_ && find_->selection() == identity;
    if (follow_) {
        inputs.isAtPlayhead = follow_->currentSelection() == identity;
        const auto started = TranscriptPassageListRules::startedPassageCount(
            follow_->isFollowing(), follow_->isPlaying(), shown.id, in.selectedTranscriptID, follow_->startedCount());
        inputs.emphasis = TranscriptPassageListRules::lyricEmphasis(passage->id, shown.id, entry, started,
                                                                    follow_->currentSelection(), follow_->isFollowing());
        inputs.isPlaying = follow_->isPlaying();
        inputs.pausedTime = follow_->pausedTime();
    }
    inputs.hasPlaybackClock = static_cast<bool>(clock_);
    if (const auto signal = in.sentimentSignals.find(passage->id); signal != in.sentimentSignals.end()) {
        inputs.sentimentSignal = signal->second;
    }
    inputs.copyAllowed = in.commandsEnabled;
    inputs.hasAddNote = static_cast<bool>(commands_.addNote);
    inputs.addNoteAllowed = in.commandsEnabled && commands_.addNoteAllowed;
    inputs.hasExportClip = in.commandsEnabled && static_cast<bool>(commands_.exportClip);
    inputs.hasRepeatPassage = in.commandsEnabled && in.playbackAvailable && static_cast<bool>(commands_.repeatPassage);
    // A failure is remembered with the text that failed. If the passage keeps its id but its text
    // changes, the comparison fails and the old failure no longer shows.
    const auto failed = copyFailed_.find(passage->id);
    inputs.copyFailed = failed != copyFailed_.end() && failed->second == passage->text;
    inputs.hovering = row == hovered_;
    inputs.screenReaderActive = QAccessible::isActive();
    inputs.reduceMotion = reduceMotion_;
    return inputs;
}

// Turns a row's inputs into what is drawn at this instant, by blending the look of the previous
// playhead state with that of the current one. Since the blend is computed on each call, no
// per-row animation state has to be kept.
std::optional<TranscriptPassageDelegate::Presentation> TranscriptPassageList::presentation(int row) const {
    std::optional<TranscriptPassageRow> inputs = rowInputs(row);
    if (!inputs) {
        return std::nullopt;
    }
    TranscriptPassageDelegate::Presentation presented;
    presented.locale = locale_;
    // The emphasis moves from what the previous playhead state gave this
    // row to what the current one gives.
    double scale = inputs->emphasis.scale();
    double opacity = inputs->emphasis.opacity();
    const double emphasisProgress = reduceMotion_ ? 1.0 : progressOf(emphasisAnimation_);
    // The earlier look is computed by the same rules from the previous_ values that
    // followChanged() saved. With an opacity of 0.4 before and 1.0 now, a progress of 0.5 gives
    // 0.4 + 0.6 * 0.5 = 0.7.
    if (emphasisProgress < 1.0 && follow_) {
        const TranscriptPassageListInputs& in = this->inputs();
        const TranscriptDocument& shown = *in.displayedDocument;
        const auto entry = TranscriptPassageListRules::layoutEntry(in.reading, shown.id, inputs->utterance.id);
        const auto started = TranscriptPassageListRules::startedPassageCount(
            previousFollowing_, follow_->isPlaying(), shown.id, in.selectedTranscriptID, previousStarted_);
        const TranscriptLyricEmphasis before = TranscriptPassageListRules::lyricEmphasis(
            inputs->utterance.id, shown.id, entry, started, previousPlayhead_, previousFollowing_);
        scale = before.scale() + (scale - before.scale()) * emphasisProgress;
        opacity = before.opacity() + (opacity - before.opacity()) * emphasisProgress;
    }
    presented.scale = scale;
    presented.opacity = opacity;
    double bar = inputs->playheadBarOpacity();
    const double playheadProgress = reduceMotion_ ? 1.0 : progressOf(playheadAnimation_);
    if (playheadProgress < 1.0) {
        const TranscriptFindSelection identity{inputs->utterance.id.empty() ? "" : this->inputs().displayedDocument->id,
                                               inputs->utterance.id};
        // The bar fades out on the row the playhead left and in on the row it reached. If the old
        // row's target is 0, a progress of 0.25 gives 1 + (0 - 1) * 0.25 = 0.75; a row that was
        // not the playhead's starts from 0.
        const double before = previousPlayhead_ == identity ? 1.0 : 0.0;
        bar = before + (bar - before) * playheadProgress;
    }
    presented.barOpacity = bar;
    // Left unset for rows that do not show spoken words, and the delegate then has no time to draw
    // them by.
    if (inputs->showsSpokenWords()) {
        presented.spokenTime =
            TranscriptSpokenText::playbackTime(inputs->isPlaying, inputs->pausedTime, clock_ ? clock_() : 0.0);
    }
    // Moved last, because the steps above still read the inputs.
    presented.row = std::move(*inputs);
    return presented;
}

// Reacts to a new selection and to a repeated request for the same one. The navigation number
// tells the second case apart: going to the result already selected still scrolls back to it.
void TranscriptPassageList::findChanged() {
    if (!find_) {
        return;
    }
    const std::optional<TranscriptFindSelection> selection = find_->selection();
    const std::int64_t navigation = find_->navigationRequest();
    const bool selectionChanged = selection != lastFindSelection_;
    const bool navigated = navigation != lastNavigationRequest_;
    if (selectionChanged) {
        // The marker line comes and goes: those two rows change height.
        if (lastFindSelection_) {
            remeasure(model_->rowOf(*lastFindSelection_));
        }
        if (selection) {
            remeasure(model_->rowOf(*selection));
        }
    }
    lastFindSelection_ = selection;
    lastNavigationRequest_ = navigation;
    if (selectionChanged || navigated) {
        // Follow mode ends before the scroll, so that playback does not pull the view away from
        // the result just shown.
        endFollowMode();
        if (selection) {
            const int row = model_->rowOf(*selection);
            if (row >= 0) {
                scrollAnimation_->stop();
                // Remeasuring above may have left a layout pending. It is carried out now so that
                // the scroll works with the new row positions.
                executeDelayedItemsLayout();
                scrollTo(model_->index(row), QAbstractItemView::PositionAtCenter);
            }
        }
    }
    viewport()->update();
}

// Keeps two generations of the follow state: what was shown becomes previous, and the model's
// present state becomes shown. presentation() blends between the two, so both must be updated
// before an animation starts.
void TranscriptPassageList::followChanged() {
    if (!follow_) {
        return;
    }
    if (follow_->currentSelection() != shownPlayhead_ || follow_->startedCount() != shownStarted_ ||
        follow_->isFollowing() != shownFollowing_) {
        // Worked out before shownPlayhead_ is overwritten below, after which the two would be
        // equal. A change of the started count or of follow mode alone animates the emphasis but
        // not the bar.
        const bool playheadMoved = follow_->currentSelection() != shownPlayhead_;
        previousPlayhead_ = shownPlayhead_;
        previousStarted_ = shownStarted_;
        previousFollowing_ = shownFollowing_;
        shownPlayhead_ = follow_->currentSelection();
        shownStarted_ = follow_->startedCount();
        shownFollowing_ = follow_->isFollowing();
        if (!reduceMotion_) {
            startAnimation(emphasisAnimation_, emphasisMilliseconds);
            if (playheadMoved) {
                startAnimation(playheadAnimation_, playheadMilliseconds);
            }
        }
    }
    const std::optional<TranscriptFollowScrollRequest> request = follow_->scrollRequest();
    if (request != lastScrollRequest_) {
        // Recorded before the rules are asked, so a request that is turned down counts as dealt
        // with and is not carried out by some later, unrelated change.
        lastScrollRequest_ = request;
        if (request && TranscriptPassageListRules::followsRequest(*request, follow_->isFollowing(),
                                                                  inputs().commandsEnabled,
                                                                  inputs().selectedTranscriptID)) {
            scrollToFollowed(request->selection);
        }
    }
    updateSpokenTimer();
    viewport()->update();
}

// start() does nothing on an animation that is already running, so it is stopped first to begin
// again from 0.
void TranscriptPassageList::startAnimation(QVariantAnimation* animation, int milliseconds) {
    animation->stop();
    animation->setDuration(milliseconds);
    animation->start();
}

// Brings a followed passage into place, gliding unless motion is reduced. A selection without a
// row in the list is ignored.
void TranscriptPassageList::scrollToFollowed(const TranscriptFindSelection& selection) {
    const int row = model_->rowOf(selection);
    if (row < 0) {
        return;
    }
    executeDelayedItemsLayout();
    const QRect rect = visualRect(model_->index(row));
    QScrollBar* bar = verticalScrollBar();
    // The row's point 30 % down its height meets the view's point 30 % down.
    const double anchor = rect.top() + 0.3 * rect.height() - 0.3 * viewport()->height();
    // With a row top at 500, a row height of 100 and a viewport of 600, the offset is 500 + 30 -
    // 180 = 350, so a bar at 1000 aims for 1350. The clamp keeps rows near either end within the
    // bar's range.
    const int target = std::clamp(bar->value() + static_cast<int>(std::lround(anchor)), bar->minimum(), bar->maximum());
    scrollAnimation_->stop();
    if (reduceMotion_ || target == bar->value()) {
        bar->setValue(target);
        return;
    }
    // Starts from where the bar is now, so a request that interrupts an earlier glide continues
    // without a jump.
    scrollAnimation_->setStartValue(static_cast<double>(bar->value()));
    scrollAnimation_->setEndValue(static_cast<double>(target));
    scrollAnimation_->start();
}

bool TranscriptPassageList::isScrollAnimating() const {
    return scrollAnimation_->state() == QAbstractAnimation::Running;
}

void TranscriptPassageList::endFollowMode() {
    if (follow_) {
        follow_->endFollowMode();
    }
}

// Serves both the tool button and the context menu, and checks the commands itself, as they may
// have changed since either was shown.
void TranscriptPassageList::copy(int row) {
    const TranscriptUtterance* passage = model_->passage(row);
    if (passage == nullptr || !inputs().commandsEnabled || !commands_.copyPassage) {
        return;
    }
    const bool copied = commands_.copyPassage(passage->text);
    const bool wasFailed = copyFailed_.count(passage->id) > 0;
    if (copied) {
        copyFailed_.erase(passage->id);
    } else {
        copyFailed_[passage->id] = passage->text;
    }
    // The row's height changes only when the failure message appears or goes. A success after a
    // failure compares true with false and remeasures; a second failure in a row compares true
    // with true and does not.
    if (wasFailed != !copied) {
        remeasure(row);
    }
    viewport()->update();
}

// Accepts the -1 that stands for a passage not in the list, so callers can pass the result of
// rowOf() unchecked.
void TranscriptPassageList::remeasure(int row) {
    if (row < 0) {
        return;
    }
    // The delegate re-measures a row whose inputs changed by itself; the
    // view learns of the new height here.
    emit delegate_->sizeHintChanged(model_->index(row));
}

// Moves the hover to a row, or to none with -1. Pointer moves within one row end at the first
// test, so they cost no repaint; otherwise just the row left and the row entered are repainted.
void TranscriptPassageList::hoverRow(int row) {
    if (row == hovered_) {
        return;
    }
    const int old = hovered_;
    hovered_ = row;
    if (old >= 0) {
        viewport()->update(visualRect(model_->index(old)));
    }
    if (row >= 0) {
        viewport()->update(visualRect(model_->index(row)));
    }
    updateTools(row);
}

// Picks the row that the tools act on and dresses them for it. Without a hovered row, the current
// row stands in while assistive technology is active, so that the buttons can be reached without a
// pointer.
void TranscriptPassageList::updateTools(int row) {
    if (row < 0 && QAccessible::isActive() && currentIndex().isValid()) {
        row = currentIndex().row();
    }
    // Set even when the tools end up hidden, so the button handlers and placeTools() do not keep
    // pointing at an earlier row.
    toolsRow_ = row;
    const std::optional<TranscriptPassageRow> inputs = rowInputs(row);
    if (!inputs || inputs->hoverToolsOpacity() == 0) {
        tools_->hide();
        return;
    }
    addNoteButton_->setVisible(inputs->hasAddNote);
    addNoteButton_->setEnabled(inputs->addNoteAllowed);
    addNoteButton_->setToolTip(QString::fromStdString(inputs->addNoteHelp()));
    addNoteButton_->setAccessibleName(QString::fromStdString(inputs->addNoteAccessibleName()));
    copyButton_->setEnabled(inputs->copyAllowed);
    copyButton_->setObjectName(QString::fromStdString(inputs->copyIdentifier()));
    correctButton_->setEnabled(inputs->canCorrect);
    correctButton_->setVisible(static_cast<bool>(commands_.correct));
    correctButton_->setAccessibleName(QString::fromStdString(inputs->correctAccessibleName()));
    const bool header = inputs->showsHeader();
    // In a header the tools sit within its height, without padding or fill. On a row without one
    // they lie over the passage, so they get their own margins and a filled background.
    tools_->layout()->setContentsMargins(header ? 0 : 7, header ? 0 : 3, header ? 0 : 7, header ? 0 : 3);
    tools_->setAutoFillBackground(!header);
    tools_->adjustSize();
    if (header) {
        tools_->setFixedHeight(static_cast<int>(inputs->headerHeight()));
    } else {
        // Lifts the fixed height that an earlier row with a header may have left on the shared
        // widget, then sizes it again without that limit.
        tools_->setMinimumHeight(0);
        tools_->setMaximumHeight(QWIDGETSIZE_MAX);
        tools_->adjustSize();
    }
    // Placed before being shown, so the tools do not appear for a moment at the previous row.
    placeTools();
    tools_->show();
    tools_->raise();
}

// Follows the row's present rectangle and is therefore called after scrolling and resizing too.
// Does nothing when the tools' row has no passage.
void TranscriptPassageList::placeTools() {
    const std::optional<TranscriptPassageRow> inputs = rowInputs(toolsRow_);
    if (!inputs) {
        return;
    }
    const QRect area =
        delegate_->toolsArea(*inputs, visualRect(model_->index(toolsRow_)), tools_->sizeHint(), toolsRow_);
    tools_->setGeometry(area);
}

void TranscriptPassageList::mouseMoveEvent(QMouseEvent* event) {
    QListView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // Notices, placeholders and the empty area count as no hover.
    hoverRow(index.isValid() && model_->passage(index.row()) ? index.row() : -1);
}

void TranscriptPassageList::leaveEvent(QEvent* event) {
    QListView::leaveEvent(event);
    // The pointer also leaves the list's own surface when it moves onto the tools. Clearing the
    // hover then would hide the buttons just as they are reached.
    if (!tools_->underMouse()) {
        hoverRow(-1);
    }
}

// A left click plays from the passage under the pointer at release. The base class handles the
// event first, and other buttons do not seek.
void TranscriptPassageList::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    const TranscriptUtterance* passage = index.isValid() ? model_->passage(index.row()) : nullptr;
    if (passage != nullptr && commands_.seek && inputs().displayedDocument) {
        commands_.seek(TranscriptPassageListRules::playRequest(*passage, *inputs().displayedDocument,
                                                               inputs().speakerFilterID));
    }
}

// Keys that can scroll the list count as the user's scrolling and end follow mode before the base
// class acts on them. Every key is still passed on.
void TranscriptPassageList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Space:
        endFollowMode();
        emit userScrolled();
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

// Builds the menu for a passage, or returns null for a row without one. The menu deletes itself
// when it closes, so the caller shows it and does not keep the pointer.
QMenu* TranscriptPassageList::makeContextMenu(int row) {
    const std::optional<TranscriptPassageRow> inputs = rowInputs(row);
    const TranscriptUtterance* passage = model_->passage(row);
    if (!inputs || passage == nullptr) {
        return nullptr;
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions run later, when new inputs may have replaced what the model's pointer refers to,
    // so they capture their own copy.
    const TranscriptUtterance utterance = *passage;
    // Shared, not copied: the menu's actions may outlive a new revision.
    const Shared<TranscriptDocument> shown = this->inputs().displayedDocument;
    QAction* copyAction = menu->addAction(SymbolIcon::icon("doc.on.doc"), "Copy Passage", this, [this, row] { copy(row); });
    copyAction->setEnabled(inputs->copyAllowed);
    if (commands_.addPassageLinkItems) {
        commands_.addPassageLinkItems(*menu, utterance.start);
    }
    QAction* correctAction = menu->addAction(SymbolIcon::icon("pencil"), "Correct Passage…", this, [this, shown, utterance] {
        // Checked again at the moment of the click, since setCommands() may have changed the
        // commands while the menu was open. The draft is made against the transcripts of that
        // moment, and nothing happens if none can be made.
        if (!commands_.correct) {
            return;
        }
        if (auto draft = TranscriptPassageListRules::correctionDraft(this->inputs().transcripts, *shown, utterance)) {
            commands_.correct(*draft);
        }
    });
    correctAction->setEnabled(inputs->canCorrect);
    // Without a correction editor there is nothing to correct in.
    correctAction->setVisible(static_cast<bool>(commands_.correct));
    if (inputs->hasAddNote) {
        QAction* note = menu->addAction(SymbolIcon::icon("bookmark"), "Add Note Here…", this, [this, utterance] {
            if (commands_.addNote) {
                commands_.addNote(utterance);
            }
        });
        note->setEnabled(inputs->addNoteAllowed);
    }
    // Clip export and repeat already have commandsEnabled folded into their flags, so they are
    // missing from the menu when commands are off. Adding a note stays visible and is greyed out
    // instead.
    if (inputs->hasExportClip) {
        menu->addAction(SymbolIcon::icon("scissors"), "Export Clip…", this, [this, utterance] {
            if (commands_.exportClip) {
                commands_.exportClip(utterance);
            }
        });
    }
    if (inputs->hasRepeatPassage) {
        menu->addAction(SymbolIcon::icon("repeat"), "Repeat passage", this, [this, shown, utterance] {
            if (commands_.repeatPassage) {
                commands_.repeatPassage(*shown, utterance);
            }
        });
    }
    return menu;
}

void TranscriptPassageList::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard the menu is the current passage's, wherever the
    // request places itself.
    const QModelIndex index =
        event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    if (!index.isValid()) {
        return;
    }
    if (QMenu* menu = makeContextMenu(index.row())) {
        // popup() returns at once, so the menu lives on after this handler.
        menu->popup(event->globalPos());
    }
}

void TranscriptPassageList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    placeTools();
}

void TranscriptPassageList::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Heights depend on the font, so the delegate gets it before the new layout asks for
        // sizes.
        delegate_->setBaseFont(font());
        scheduleDelayedItemsLayout();
    }
}

void TranscriptPassageList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    // setModel() reports the first current row before the tools exist.
    if (tools_ != nullptr && hovered_ < 0) {
        updateTools(hovered_); // the keyboard's row, while a screen reader runs
    }
}

// Gives problem and loading rows real widgets in place of painted text. The view owns an index
// widget and drops the former one when another is set, so calling this after each change of inputs
// does not pile them up.
void TranscriptPassageList::refreshRowWidgets() {
    for (int row = 0; row < model_->rowCount(); ++row) {
        const TranscriptPassageListRules::Item& item = model_->item(row);
        if (item.kind == TranscriptPassageListRules::Item::Kind::passage) {
            break; // notices and placeholders come first
        }
        const QModelIndex index = model_->index(row);
        if (item.kind == TranscriptPassageListRules::Item::Kind::problem) {
            auto* label = new ProblemLabel(QString::fromStdString(item.text), "exclamationmark.triangle.fill");
            label->setSelectable(true);
            label->setWrapping(true);
            label->setContentsMargins(TranscriptPassageDelegate::listInsetX, row == 0 ? 16 : 0,
                                      TranscriptPassageDelegate::listInsetX, 6);
            setIndexWidget(index, label);
        } else if (item.kind == TranscriptPassageListRules::Item::Kind::loading) {
            auto* skeleton = new SkeletonTranscript(4);
            skeleton->setContentsMargins(TranscriptPassageDelegate::listInsetX, row == 0 ? 16 : 0,
                                         TranscriptPassageDelegate::listInsetX, 0);
            setIndexWidget(index, skeleton);
        }
    }
    // The rows were measured before their widgets existed.
    scheduleDelayedItemsLayout();
}

// Runs the tick only while it has something to show: playback is on, a clock is set, and the
// playhead's row shows spoken words and is at least partly in view. Callers invoke it whenever one
// of these may have changed.
void TranscriptPassageList::updateSpokenTimer() {
    bool needed = false;
    if (follow_ && follow_->isPlaying() && clock_ && follow_->currentSelection()) {
        const int row = model_->rowOf(*follow_->currentSelection());
        if (row >= 0) {
            const std::optional<TranscriptPassageRow> inputs = rowInputs(row);
            needed = inputs && inputs->showsSpokenWords() && visualRect(model_->index(row)).intersects(viewport()->rect());
        }
    }
    // start() on an active timer begins its interval again. Calls come with every scroll step, so
    // without this test a long glide could keep putting the next tick off.
    if (needed && !spokenTimer_->isActive()) {
        spokenTimer_->start();
    } else if (!needed) {
        spokenTimer_->stop();
    }
}

} // namespace mirvak
