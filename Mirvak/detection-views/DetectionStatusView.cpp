/*
 * Builds the detection status box once and from then on only rewrites and shows or hides its
 * widgets. The constructor runs build() and then refresh(), and each changed() signal of the
 * coordinator runs refresh() again, which reads the current state and hands it to one helper per
 * section. Candidate rows and evidence lines are pools of fixed size, while the blocks for
 * possible calls grow on demand and are kept. Clicks travel the other way: a handler looks up its
 * pool entry by index and calls the coordinator, or runs a callback given at construction.
 */
#include "Mirvak/detection-views/DetectionStatusView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/detection-views/DetectionViewRules.h"
#include "Mirvak/detection-views/DetectionViewStyle.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ProblemLabel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirvak {

using Role = TextStyle;

namespace {

constexpr const char* warningSymbol = "exclamationmark.triangle.fill";

// Reparents the given widgets to the new row, so a button made without a parent gets its owner
// here. The equal stretches on both sides keep the group in the middle at any width.
QWidget* centredRow(std::initializer_list<QWidget*> widgets, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    for (QWidget* widget : widgets) {
        widget->setParent(row);
        layout->addWidget(widget);
    }
    layout->addStretch();
    return row;
}

// The label starts without text, and the caller's refresh step fills it and decides whether it
// shows.
ProblemLabel* problemLabel(Role role, QWidget* parent) {
    auto* label = new ProblemLabel({}, warningSymbol, parent);
    label->setWrapping(true);
    label->setTextFont(textFont(label->font(), role));
    return label;
}

// Writes only when the converted text differs, so a refresh that brings nothing new leaves the
// label alone.
void setShownText(QLabel* label, const std::string& text) {
    const QString shown = DetectionViewStyle::text(text);
    if (label->text() != shown) {
        label->setText(shown);
    }
}

} // namespace

// Returns null when the recorder has no coordinator, so the caller must check before placing the
// box. Otherwise the box is owned by `parent` in the usual Qt way.
DetectionStatusView* DetectionStatusView::forRecorder(RecorderStore& store, QWidget* parent) {
    DetectionCoordinator* detection = store.detection();
    if (detection == nullptr) {
        return nullptr;
    }
    // The callbacks hold a QPointer, which turns null when the recorder is destroyed, so a click
    // after that does nothing instead of reaching a dead object.
    QPointer<RecorderStore> recorder(&store);
    return new DetectionStatusView(
        *detection,
        [recorder] {
            if (recorder) {
                recorder->presentRecordingSetup();
            }
        },
        [recorder] {
            // `openSettings` is a hook that can be unset, and calling an empty std::function
            // throws, so it is tested together with the recorder.
            if (recorder && recorder->openSettings) {
                recorder->openSettings("Detection");
            }
        },
        parent);
}

// Keeps a reference to the coordinator, which therefore has to outlive the box. build() must come
// before refresh(), because refresh() uses the widgets without null checks. The direct refresh()
// fills the box at once, since the signal reports only later changes.
DetectionStatusView::DetectionStatusView(DetectionCoordinator& detection, std::function<void()> openSetup,
                                         std::function<void()> openSettings, QWidget* parent)
    : QGroupBox(parent), detection_(detection), openSetup_(std::move(openSetup)),
      openSettings_(std::move(openSettings)) {
    setObjectName("detectionStatus");
    build();
    connect(&detection_, &DetectionCoordinator::changed, this, &DetectionStatusView::refresh);
    refresh();
}

// Runs once, from the constructor. The order of the addWidget calls is the order on screen, from
// header to evidence, and the texts and the visibility of most sections are left to refresh().
void DetectionStatusView::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* icon = nullptr;
    // symbolLabel hands the text label back through `&status_`, so this call has to precede the
    // lines that configure it. The stretch of 1 gives the status all spare width and pushes the
    // link to the right edge.
    headerLayout->addWidget(
        DetectionViewStyle::symbolLabel("sparkle.magnifyingglass", Role::headline, &status_, &icon, header), 1);
    status_->setObjectName("detectionStatusText");
    status_->setWordWrap(false);
    auto* link = new QLabel(header);
    setLinkText(link, "<a href=\"settings\">Set up detection</a>");
    link->setObjectName("setUpDetectionLink");
    link->setAccessibleName("Set up detection");
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The address in the link is only a placeholder: QLabel emits linkActivated rather than
    // opening it, and the handler ignores the value.
    connect(link, &QLabel::linkActivated, this, [this] {
        if (openSettings_) {
            openSettings_();
        }
    });
    headerLayout->addWidget(link, 0, Qt::AlignVCenter);
    layout->addWidget(header);

    firstIssue_ = problemLabel(Role::callout, this);
    firstIssue_->setObjectName("firstSetupIssue");
    layout->addWidget(firstIssue_);

    // The possible calls get a container with a layout of their own, so that blocks added later
    // still appear here, between the first issue and the occurrence.
    auto* calls = new QWidget(this);
    callsLayout_ = new QVBoxLayout(calls);
    callsLayout_->setContentsMargins(0, 0, 0, 0);
    callsLayout_->setSpacing(12);
    layout->addWidget(calls);

    occurrenceTitle_ = DetectionViewStyle::label({}, Role::callout, false, this);
    QFont medium = occurrenceTitle_->font();
    medium.setWeight(QFont::Medium);
    occurrenceTitle_->setFont(medium);
    occurrenceTitle_->setObjectName("occurrenceTitle");
    layout->addWidget(occurrenceTitle_);
    occurrenceReason_ = DetectionViewStyle::label({}, Role::caption, true, this);
    layout->addWidget(occurrenceReason_);
    countdown_ = problemLabel(Role::callout, this);
    countdown_->setObjectName("occurrenceCountdown");
    // The desktop's UI fonts draw digits of one width already, so the
    // countdown does not jitter as it counts.
    layout->addWidget(countdown_);
    problemRow_ = new QWidget(this);
    auto* problemLayout = new QHBoxLayout(problemRow_);
    problemLayout->setContentsMargins(0, 0, 0, 0);
    problem_ = problemLabel(Role::caption, problemRow_);
    problem_->setObjectName("occurrenceProblem");
    problemLayout->addWidget(problem_, 1);
    retry_ = new QPushButton("Retry Recording", problemRow_);
    connect(retry_, &QPushButton::clicked, this, [this] { detection_.retryCapture(); });
    problemLayout->addWidget(retry_);
    layout->addWidget(problemRow_);
    auto* setup = new QPushButton("Set Up Meeting Detection");
    connect(setup, &QPushButton::clicked, this, [this] {
        if (openSetup_) {
            openSetup_();
        }
    });
    setupRow_ = centredRow({setup}, this);
    layout->addWidget(setupRow_);
    waiting_ = DetectionViewStyle::label(waitingText, Role::callout, true, this);
    waiting_->setObjectName("detectionWaiting");
    layout->addWidget(waiting_);

    // All rows are made up front and candidates_ never grows afterwards, so a row's index stays
    // valid for its click handler.
    for (std::size_t index = 0; index < DetectionViewRules::candidateLimit; ++index) {
        CandidateRow row;
        row.widget = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row.widget);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        row.title = DetectionViewStyle::label({}, Role::callout, false, row.widget);
        row.title->setWordWrap(false);
        row.detail = DetectionViewStyle::label({}, Role::caption, true, row.widget);
        texts->addWidget(row.title);
        texts->addWidget(row.detail);
        rowLayout->addLayout(texts, 1);
        row.allow = new QPushButton("Allow Recording", row.widget);
        // Captures the index and not `row`, which is a local copied into candidates_ at the end of
        // the pass. The key is read at the click, so the button acts on the candidate the row
        // shows then.
        connect(row.allow, &QPushButton::clicked, this, [this, index] {
            // Passes a copy of the key, because the call can lead to a refresh that overwrites the
            // row's own string.
            detection_.allowRecording(std::string(candidates_[index].key));
        });
        rowLayout->addWidget(row.allow, 0, Qt::AlignTop);
        layout->addWidget(row.widget);
        candidates_.push_back(row);
    }

    evidence_ = new QWidget(this);
    auto* evidenceLayout = new QVBoxLayout(evidence_);
    evidenceLayout->setContentsMargins(0, 0, 0, 0);
    evidenceLayout->setSpacing(0);
    evidenceToggle_ = new QToolButton(evidence_);
    evidenceToggle_->setObjectName("detectionEvidenceToggle");
    evidenceToggle_->setText("Detection evidence");
    evidenceToggle_->setCheckable(true);
    evidenceToggle_->setChecked(false);
    evidenceToggle_->setAutoRaise(true);
    evidenceToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    evidenceToggle_->setArrowType(Qt::RightArrow);
    evidenceToggle_->setFont(textFont(evidenceToggle_->font(), Role::caption));
    evidenceLayout->addWidget(evidenceToggle_, 0, Qt::AlignLeft);
    evidenceContent_ = new QWidget(evidence_);
    auto* contentLayout = new QVBoxLayout(evidenceContent_);
    contentLayout->setContentsMargins(0, 6, 0, 0);
    contentLayout->setSpacing(6);
    for (std::size_t index = 0; index < DetectionViewRules::eventLimit; ++index) {
        QLabel* line = DetectionViewStyle::label({}, Role::caption, false, evidenceContent_);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        contentLayout->addWidget(line);
        eventLines_.push_back(line);
    }
    summary_ = DetectionViewStyle::label({}, Role::caption2, true, evidenceContent_);
    summary_->setObjectName("evidenceSummary");
    contentLayout->addWidget(summary_);
    // Matches the unchecked toggle by hand, since toggled() fires only on a change. refresh()
    // never touches the toggle or this content widget, so a log the user has opened stays open.
    evidenceContent_->setVisible(false);
    evidenceLayout->addWidget(evidenceContent_);
    connect(evidenceToggle_, &QToolButton::toggled, this, [this](bool open) {
        evidenceToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        evidenceContent_->setVisible(open);
    });
    layout->addWidget(evidence_);
}

// Returns the block at `index`, first making blocks until the pool reaches it: with one block
// present, index 2 creates blocks 1 and 2. The reference holds only until the pool next grows,
// because push_back can move the elements.
DetectionStatusView::CallBlock& DetectionStatusView::callBlock(std::size_t index) {
    while (calls_.size() <= index) {
        const std::size_t made = calls_.size();
        CallBlock block;
        block.widget = new QWidget(callsLayout_->parentWidget());
        auto* layout = new QVBoxLayout(block.widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        block.title = DetectionViewStyle::label({}, Role::callout, false, block.widget);
        QFont medium = block.title->font();
        medium.setWeight(QFont::Medium);
        block.title->setFont(medium);
        block.waiting = DetectionViewStyle::label({}, Role::caption, true, block.widget);
        layout->addWidget(block.title);
        layout->addWidget(block.waiting);
        auto* manual = new QPushButton("Record Manually…");
        auto* dismiss = new QPushButton("Dismiss");
        // Handlers find their block through its fixed position `made`, as a pointer to an element
        // would dangle once the vector grows.
        connect(manual, &QPushButton::clicked, this, [this, made] {
            // The identifier is copied before dismissing, since a refresh set off by the dismissal
            // can assign this block to another call or hide it.
            const std::string bundleID = calls_[made].bundleID;
            detection_.dismissPossibleCall(bundleID);
            if (detection_.openManualSetup) {
                detection_.openManualSetup();
            }
        });
        connect(dismiss, &QPushButton::clicked, this,
                [this, made] { detection_.dismissPossibleCall(std::string(calls_[made].bundleID)); });
        layout->addWidget(centredRow({manual, dismiss}, block.widget));
        callsLayout_->addWidget(block.widget);
        calls_.push_back(block);
    }
    return calls_[index];
}

// Safe to repeat at any time, as each part is derived afresh from the coordinator. With no setup
// issue the first label is only hidden and keeps its old text.
void DetectionStatusView::refresh() {
    setShownText(status_, detection_.statusText());
    const std::vector<std::string>& issues = detection_.setupIssues();
    if (!issues.empty()) {
        firstIssue_->setText(DetectionViewStyle::text(issues.front()));
    }
    firstIssue_->setVisible(!issues.empty());
    refreshCalls();
    refreshOccurrence();
    refreshCandidates();
    refreshEvidence();
}

void DetectionStatusView::refreshCalls() {
    const std::vector<PossibleCall>& calls = detection_.possibleCalls();
    for (std::size_t index = 0; index < calls.size(); ++index) {
        CallBlock& block = callBlock(index);
        block.bundleID = calls[index].bundleID;
        setShownText(block.title, "Possible call in " + calls[index].name);
        setShownText(block.waiting, detection_.waitingText(calls[index]));
        block.widget->setVisible(true);
    }
    // Surplus blocks are hidden and kept for reuse: with three blocks and one call, blocks 1 and 2
    // disappear.
    for (std::size_t index = calls.size(); index < calls_.size(); ++index) {
        calls_[index].widget->setVisible(false);
    }
    // The container is hidden too, because an empty but visible widget would still take up the
    // layout's spacing.
    callsLayout_->parentWidget()->setVisible(!calls.empty());
}

// An active occurrence excludes both the setup button and the waiting text. Without one, mode off
// shows the button, and any other mode shows the waiting text only while there are no candidates,
// whose rows otherwise fill that place.
void DetectionStatusView::refreshOccurrence() {
    const std::optional<DetectionOccurrence>& active = detection_.active();
    const DetectionMode mode = detection_.preferences().mode;
    occurrenceTitle_->setVisible(active.has_value());
    occurrenceReason_->setVisible(active.has_value());
    countdown_->setVisible(active && active->endDeadline);
    problemRow_->setVisible(active && active->problem);
    setupRow_->setVisible(!active && mode == DetectionMode::off);
    waiting_->setVisible(!active && mode != DetectionMode::off && detection_.candidates().empty());
    // Everything below dereferences `active`. The labels hidden above may keep the previous
    // occurrence's text until the next one replaces it.
    if (!active) {
        return;
    }
    setShownText(occurrenceTitle_, active->evidence.title);
    setShownText(occurrenceReason_, active->evidence.reason);
    // The remaining time is worked out anew from the deadline and the coordinator's clock, so
    // nothing is counted down here and a skipped refresh causes no drift.
    if (active->endDeadline) {
        const QString text =
            DetectionViewStyle::text(DetectionViewRules::countdownText(*active->endDeadline, detection_.clock()));
        if (countdown_->text() != text) {
            countdown_->setText(text);
        }
    }
    if (active->problem) {
        problem_->setText(DetectionViewStyle::text(*active->problem));
        retry_->setVisible(DetectionViewRules::offersRetry(*active));
    }
}

void DetectionStatusView::refreshCandidates() {
    const std::optional<DetectionOccurrence>& active = detection_.active();
    const std::set<std::string>& suppressed = detection_.suppressedKeys();
    const std::vector<MeetingEvidence> rows = DetectionViewRules::candidateRows(detection_.candidates(), active);
    // Walks the pool rather than the result, so rows without a candidate are hidden and no more
    // candidates appear than there are rows.
    for (std::size_t index = 0; index < candidates_.size(); ++index) {
        CandidateRow& row = candidates_[index];
        if (index >= rows.size()) {
            row.widget->setVisible(false);
            continue;
        }
        const MeetingEvidence& evidence = rows[index];
        // Stored for the Allow Recording handler, and set before the suppression test below, which
        // offers the button only for suppressed keys.
        row.key = evidence.meetingKey();
        setShownText(row.title, std::string(name(evidence.provider)) + " · " + evidence.title);
        setShownText(row.detail, DetectionViewRules::candidateDetail(evidence, suppressed, active));
        row.allow->setVisible(suppressed.contains(row.key));
        row.widget->setVisible(true);
    }
}

void DetectionStatusView::refreshEvidence() {
    const std::vector<DetectionEvent>& events = detection_.recentEvents();
    // Hides the toggle along with the log, so there is nothing to open while no event has been
    // recorded.
    evidence_->setVisible(!events.empty());
    if (events.empty()) {
        return;
    }
    const std::vector<DetectionEvent> newest = DetectionViewRules::newestEvents(events);
    for (std::size_t index = 0; index < eventLines_.size(); ++index) {
        QLabel* line = eventLines_[index];
        if (index >= newest.size()) {
            line->setVisible(false);
            continue;
        }
        // Qt expects whole milliseconds, so 90 seconds become 90000, and the result is in local
        // time.
        const QDateTime time =
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(newest[index].utc.secondsSince1970 * 1000));
        const QString text = DetectionViewStyle::timeOfDay(time) + " · " + DetectionViewStyle::text(newest[index].detail);
        if (line->text() != text) {
            line->setText(text);
        }
        line->setVisible(true);
    }
    // Searches the full event list and not just the newest lines shown, so the summary can rest on
    // an event that is no longer listed.
    const std::optional<MeetingEvidence> summarised =
        DetectionViewRules::summarisedEvidence(events, detection_.active());
    if (summarised) {
        setShownText(summary_, DetectionViewRules::summaryLine(*summarised));
    }
    summary_->setVisible(summarised.has_value());
}

} // namespace mirvak
