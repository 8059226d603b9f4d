/*
 * Runs the refresh cycle of the attached meeting. A tick attaches to the current recording,
 * decides whether to flush, and asks `refresh()` to start work; the work runs in the background on
 * copies, and its outcome returns to `finishRefresh()`, which merges it and schedules a save.
 * `meetingID_` ties the steps together: results are compared with it on arrival and dropped if
 * another meeting has been attached. `document_` is the gate: until loading fills it, refreshes,
 * status changes and saves return early. Changes visible in the panel are announced through the
 * change handler.
 */
#include "Mirvak/assistant/LiveInsightsSession.h"

#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/llm/LiveAssistantLanguage.h"
#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"
#include "MirvakCore/llm/LiveInsightsArtifacts.h"
#include "MirvakCore/llm/LiveInsightsCues.h"
#include "MirvakCore/llm/LiveInsightsModelError.h"
#include "MirvakCore/llm/LiveInsightsPromptBuilder.h"
#include "MirvakCore/llm/LiveInsightsSchedule.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <limits>

namespace mirvak {

namespace {

// Limits the text to 500 characters, cutting at a character boundary so that no multi-byte
// character is split. The list holds one entry more than there are characters: with 620
// characters, entry 500 is the byte offset where the 501st begins, and the text ends there.
std::string problemText(const std::exception_ptr& error) {
    std::string text = describe(error);
    const std::vector<std::size_t> boundaries = characterBoundaries(text);
    if (boundaries.size() - 1 > LiveInsightsSession::maximumProblemCharacters) {
        text.resize(boundaries[LiveInsightsSession::maximumProblemCharacters]);
    }
    return text;
}

// Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be null;
// `finishRefresh()` gets here only without a draft, and an outcome without a draft carries an
// error.
bool isContextTooLarge(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const LiveInsightsModelError& failure) {
        return failure.kind() == LiveInsightsModelError::Kind::contextTooLarge;
    } catch (...) {
        return false;
    }
}

// Only differences between two readings matter, and the steady clock doesn't jump when the system
// time is changed.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Up to three drafted inconsistencies, in order: those already on the board
// stay unverified, the others only when the model confirms them.
std::vector<LiveInsightsDraft::Item> checkInconsistencies(const std::vector<LiveInsightsDraft::Item>& drafted,
                                                          const LiveInsightsBoard& board,
                                                          const LiveInsightsLanguageModel& model,
                                                          const LiveAssistantTranscriptWindow& window,
                                                          const std::atomic<bool>& cancelled) {
    std::vector<LiveInsightsDraft::Item> kept;
    // The limit counts drafted items, not model requests. With five drafted and the first already
    // on the board, that one is kept without a request, the second and third are verified, and the
    // last two are dropped.
    for (std::size_t index = 0; index < drafted.size() && index < LiveInsightsSession::maximumVerifications;
         ++index) {
        // Cancellation takes effect between items; a request already under way runs to its end.
        // The exception reaches the catch block in `refresh()`, so the whole draft is given up.
        if (cancelled) {
            throw CancellationError();
        }
        const LiveInsightsDraft::Item& item = drafted[index];
        if (board.contains(item, LiveInsightKind::inconsistency)) {
            kept.push_back(item);
            continue;
        }
        const LiveInsightsVerdict verdict = model.verify(LiveInsightsPromptBuilder::verificationPrompt(item, window));
        if (LiveInsightsPromptBuilder::confirmed(verdict, window.lines)) {
            kept.push_back(item);
        }
    }
    return kept;
}

} // namespace

// The recorder's functions are empty here, and calling an empty std::function throws. Code that
// uses `recorder_` therefore checks `hasRecorder_` first.
LiveInsightsSession::LiveInsightsSession() : LiveInsightsSession(LiveInsightsRecorder{}, nullptr, {}, {}, false) {
    hasRecorder_ = false;
}

// `hasRecorder_` reads the member, not the moved-from parameter, which relies on `recorder_` being
// declared before it. Only `activeMeeting` is tested, so a recorder that supplies it must supply
// the other functions too.
LiveInsightsSession::LiveInsightsSession(LiveInsightsRecorder recorder, const UserDefaults* defaults, Clock clock,
                                         Background background, bool runsTimer)
    : recorder_(std::move(recorder)), hasRecorder_(static_cast<bool>(recorder_.activeMeeting)), defaults_(defaults),
      clock_(clock ? std::move(clock) : Clock(steadySeconds)), background_(std::move(background)),
      runsTimer_(runsTimer), transcriptBudget_(LiveInsightsPromptBuilder::defaultTranscriptBudget),
      saves_(std::make_unique<SerialExecutor>()) {
    if (!background_) {
        background_ = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
    }
}

LiveInsightsSession::~LiveInsightsSession() = default;

template <class T>
void LiveInsightsSession::assign(T& field, T value) {
    // Equal values cause no notification. The handler runs synchronously after the field is set,
    // so it already sees the new value, but other fields that the caller sets later still hold
    // their old ones.
    if (field != value) {
        field = std::move(value);
        notify();
    }
}

void LiveInsightsSession::notify() {
    if (changeHandler_) {
        changeHandler_();
    }
}

// Notifies without comparing, because the recorder's state is read on demand and no earlier value
// is kept here.
void LiveInsightsSession::recorderChanged() {
    notify();
}

void LiveInsightsSession::setChangeHandler(std::function<void()> handler) {
    changeHandler_ = std::move(handler);
}

bool LiveInsightsSession::opensAutomatically(const UserDefaults* defaults) {
    if (!defaults) {
        return true;
    }
    // An unset preference counts as yes, like missing defaults.
    return defaults->boolean(opensAutomaticallyKey).value_or(true);
}

bool LiveInsightsSession::hasTranscript() const {
    return hasRecorder_ && !recorder_.rows().empty();
}

LiveInsightsPanelState LiveInsightsSession::panelState() const {
    LiveInsightsPanelState state;
    state.document = document_;
    state.isRefreshing = isRefreshing_;
    state.engineProblem = engineProblem_;
    state.refreshProblem = refreshProblem_;
    state.storageProblem = storageProblem_;
    state.isRecording = hasRecorder_ && recorder_.isRecording();
    state.hasTranscript = hasTranscript();
    return state;
}

void LiveInsightsSession::sync() {
    if (!hasRecorder_) {
        return;
    }
    const auto active = recorder_.activeMeeting();
    // With no active meeting the previous one stays attached, so its insights remain visible after
    // the recording ends and the final flush still has a document to merge into.
    if (!active || meetingID_ == active->id) {
        return;
    }
    // A recording is started before its meeting is listed, so the loop and
    // the automatic presentation that start() began belong to the meeting
    // attached now: they carry over what belonged to the previous one.
    const bool loopWasRunning = loopRunning_;
    const bool presentationPending = pendingPresentation_;
    // Clears the loop and the pending presentation along with the meeting, which is why both flags
    // are read before this call and restored after it.
    reset();
    if (loopWasRunning) {
        startLoop();
    }
    pendingPresentation_ = presentationPending;
    meetingID_ = active->id;
    directory_ = active->folder;
    notify();
    // Must follow the assignment of `meetingID_`, against which the loaded result is checked.
    // Until it arrives `document_` is empty and ticks refresh nothing.
    load(active->id, active->folder);
}

void LiveInsightsSession::reset() {
    stopLoop();
    if (refreshCancelled_) {
        *refreshCancelled_ = true;
    }
    refreshCancelled_.reset();
    // Lets the next meeting refresh at once, even if the old job is still running. That job holds
    // its own reference to the raised flag, and its outcome is dropped in `finishRefresh()` by its
    // meeting ID.
    refreshRunning_ = false;
    meetingID_.reset();
    directory_.reset();
    document_.reset();
    isRefreshing_ = false;
    engineProblem_.reset();
    refreshProblem_.reset();
    storageProblem_.reset();
    // With no remembered text, every row of the next meeting counts as new.
    refreshedText_.clear();
    lastRefresh_.reset();
    flushedPause_ = false;
    pendingPresentation_ = false;
    transcriptBudget_ = LiveInsightsPromptBuilder::defaultTranscriptBudget;
    // The last save goes on: it belongs to the previous meeting.
    notify();
}

void LiveInsightsSession::load(const std::string& meetingID, const std::filesystem::path& folder) {
    // The guard is only tested inside the queued call, on the GUI thread where the session lives.
    // The call is posted to the application object because the session may be gone by the time
    // loading ends.
    QPointer<LiveInsightsSession> self(this);
    background_([self, meetingID, folder] {
        std::optional<LiveInsightsDocument> loaded;
        std::optional<std::string> problem;
        try {
            loaded = LiveInsightsArtifacts::load(folder, meetingID);
        } catch (const std::exception& error) {
            problem = error.what();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, meetingID, loaded = std::move(loaded), problem = std::move(problem)]() mutable {
                if (!self || self->meetingID_ != meetingID) {
                    return;
                }
                // On failure `document_` stays empty, and that alone keeps `scheduleSave()` from
                // overwriting a file that couldn't be read.
                if (loaded) {
                    self->assign(self->document_, std::move(loaded));
                } else {
                    self->assign(self->storageProblem_,
                                 std::optional<std::string>(
                                     "Mirvak can\u2019t read this meeting\u2019s live-insights.json, so new insights "
                                     "aren\u2019t saved: " +
                                     *problem));
                }
            },
            Qt::QueuedConnection);
    });
}

void LiveInsightsSession::start(bool liveTranscription) {
    // Comes before the assignments below because attaching resets the pause and presentation
    // flags. It runs without live transcription too, so the meeting's stored insights are still
    // loaded.
    sync();
    if (!liveTranscription) {
        return;
    }
    flushedPause_ = false;
    startLoop();
    pendingPresentation_ = opensAutomatically(defaults_);
}

void LiveInsightsSession::startLoop() {
    if (loopRunning_) {
        return;
    }
    // Set even when no timer is used, so that a caller driving `tick()` itself sees the same loop
    // state.
    loopRunning_ = true;
    if (runsTimer_) {
        if (!timer_) {
            // Created on first use and reused after each stop; the session is its parent, so Qt
            // deletes it.
            timer_ = new QTimer(this);
            timer_->setInterval(static_cast<int>(LiveInsightsSchedule::tickSeconds * 1000));
            QObject::connect(timer_, &QTimer::timeout, this, [this] { tick(); });
        }
        timer_->start();
    }
}

void LiveInsightsSession::stopLoop() {
    loopRunning_ = false;
    if (timer_) {
        timer_->stop();
    }
}

void LiveInsightsSession::tick() {
    if (!hasRecorder_) {
        return;
    }
    sync();
    if (pendingPresentation_) {
        // Cleared before the conditions are tested, so each start presents the panel at most once.
        // If this tick finds a setup test or no recording, the presentation is dropped, not
        // postponed.
        pendingPresentation_ = false;
        if (recorder_.isRecording() && !recorder_.isSetupTest() && presentPanel) {
            presentPanel();
        }
    }
    bool flush = false;
    if (recorder_.isRecording()) {
        if (recorder_.isPaused()) {
            // A pause gets one flush, on its first tick; later ticks end here until the recording
            // resumes and the flag is lowered again.
            if (flushedPause_) {
                return;
            }
            flushedPause_ = true;
            flush = true;
        } else {
            flushedPause_ = false;
        }
    } else {
        // `refresh()` would do nothing while another refresh runs, and the last words would be
        // lost. The loop therefore stays alive and tries again on the next tick.
        if (refreshRunning_) {
            return;
        }
        // Stopped before the final flush, so the tick after the end of a recording is the last
        // one.
        stopLoop();
        flush = true;
    }
    refresh(flush, false);
}

void LiveInsightsSession::refresh(bool flush, bool manual) {
    if (!hasRecorder_ || !document_ || refreshRunning_) {
        return;
    }
    const std::vector<LiveTranscriptUpdate> rows = recorder_.rows();
    std::int64_t changed = LiveInsightsSchedule::changedBytes(rows, refreshedText_);
    const double now = clock_();
    std::optional<double> seconds;
    if (lastRefresh_) {
        seconds = now - *lastRefresh_;
    }
    if (manual && !rows.empty()) {
        // A manual request counts as at least one changed byte: 0 becomes 1, while 240 stays 240.
        // `manual` itself isn't passed on, so the schedule still decides. Without rows nothing is
        // raised.
        changed = std::max<std::int64_t>(changed, 1);
    }
    if (!LiveInsightsSchedule::shouldRefresh(changed, seconds, flush)) {
        return;
    }
    // Taken before any model work, so that a failed refresh still counts
    // for pacing.
    refreshedText_.clear();
    for (const LiveTranscriptUpdate& row : rows) {
        refreshedText_[row.id] = row.text;
    }
    lastRefresh_ = now;

    // The job drafts against this copy, but the result is merged into the board as it is then, so
    // a status the user sets in the meantime isn't overwritten by an old board.
    const LiveInsightsBoard board = document_->board;
    const LiveAssistantLanguage language{LiveInsightsEngine::supportedLanguage(recorder_.languageCode())};
    const std::int64_t budget = transcriptBudget_;
    const std::optional<std::string> meetingID = meetingID_;
    // A fresh flag per refresh, shared with the job, so raising an old one can't stop a newer
    // refresh.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    refreshCancelled_ = cancelled;
    refreshRunning_ = true;
    assign(isRefreshing_, true);

    const LiveInsightsEngine::Resolution resolution = resolveModel();
    QPointer<LiveInsightsSession> self(this);
    const auto deliver = [self](Outcome outcome) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, outcome = std::move(outcome)]() mutable {
                if (self) {
                    self->finishRefresh(std::move(outcome));
                }
            },
            Qt::QueuedConnection);
    };
    // Without a model the message stays on the panel while cue rules go on drafting. The window is
    // unlimited here because no prompt has to fit a budget.
    if (resolution.kind == LiveInsightsEngine::Resolution::Kind::unavailable || !resolution.model) {
        assign(engineProblem_, std::optional<std::string>(resolution.message));
        background_([rows, meetingID, deliver, memo = cuesMemo_] {
            const LiveAssistantTranscriptWindow window(rows, LiveAssistantScope::whole(),
                                                       std::numeric_limits<std::int64_t>::max());
            Outcome outcome;
            outcome.draft = LiveInsightsCues::draft(rows, *memo);
            outcome.windowLines = window.lines;
            outcome.origin = LiveInsight::Origin::cues;
            outcome.engine = std::string(cuesEngine);
            outcome.meetingID = meetingID;
            deliver(std::move(outcome));
        });
        return;
    }
    assign(engineProblem_, std::optional<std::string>());
    std::shared_ptr<const LiveInsightsLanguageModel> model = resolution.model;
    background_([rows, board, language, budget, meetingID, model, cancelled, deliver] {
        Outcome outcome;
        outcome.origin = LiveInsight::Origin::model;
        outcome.meetingID = meetingID;
        const LiveAssistantTranscriptWindow window = LiveInsightsPromptBuilder::window(rows, budget);
        outcome.windowLines = window.lines;
        try {
            LiveInsightsDraft draft = model->draft(LiveInsightsPromptBuilder::prompt(window, board, language));
            // Runs before the draft is stored in the outcome, so an error during verification
            // discards everything drafted and leaves only the error.
            draft.inconsistencies = checkInconsistencies(draft.inconsistencies, board, *model, window, *cancelled);
            outcome.draft = std::move(draft);
        } catch (...) {
            // Catches every type, since an exception must not escape into the background runner.
            // The pointer keeps the exception alive until the GUI thread examines it.
            outcome.error = std::current_exception();
        }
        outcome.engine = model->engineName();
        deliver(std::move(outcome));
    });
}

void LiveInsightsSession::finishRefresh(Outcome outcome) {
    // Tested before the running flags are touched: a late outcome of an earlier meeting would
    // otherwise clear the flags of a refresh that belongs to the current one.
    if (outcome.meetingID != meetingID_) {
        return;
    }
    refreshRunning_ = false;
    refreshCancelled_.reset();
    assign(isRefreshing_, false);
    if (!document_) {
        return;
    }
    if (outcome.draft) {
        // Reset directly, without `assign`, because the `notify()` below announces the problem,
        // board, date and engine together.
        refreshProblem_.reset();
        // Each success gives back 500 of what was cut after an oversized prompt, up to the
        // default. A budget of 3000 that was halved to 1500 is back at 3000 after three successes.
        transcriptBudget_ =
            std::min(transcriptBudget_ + budgetStep, LiveInsightsPromptBuilder::defaultTranscriptBudget);
        const Date now = Date::now();
        document_->board.merge(*outcome.draft, outcome.windowLines, outcome.origin, now);
        document_->refreshedAt = now;
        document_->engine = outcome.engine;
        notify();
        scheduleSave();
        return;
    }
    if (isContextTooLarge(outcome.error)) {
        // Halves from 3000 upwards, so 3000 becomes 1500; anything lower goes straight to the
        // minimum.
        transcriptBudget_ = transcriptBudget_ >= 3000 ? transcriptBudget_ / 2
                                                      : LiveInsightsPromptBuilder::minimumTranscriptBudget;
        // Makes every row count as changed again, so the transcript is retried with the smaller
        // budget once the schedule allows. `lastRefresh_` is kept, so the retry is still paced,
        // and no problem is shown for it.
        refreshedText_.clear();
        assign(refreshProblem_, std::optional<std::string>());
        return;
    }
    // Here the remembered text stays, so only speech that arrived since the failed attempt counts
    // towards the next one.
    assign(refreshProblem_, std::optional<std::string>(problemText(outcome.error)));
}

void LiveInsightsSession::setStatus(LiveInsight::Status status, const LiveInsight& insight) {
    if (!document_) {
        return;
    }
    // Finds the insight by its ID, so the caller may pass a copy taken from an earlier panel
    // state.
    document_->board.setStatus(status, insight.id, Date::now());
    notify();
    scheduleSave();
}

void LiveInsightsSession::scheduleSave() {
    if (!directory_ || !document_) {
        return;
    }
    QPointer<LiveInsightsSession> self(this);
    // Copied on the GUI thread, since the document and the attached meeting may change before the
    // executor gets to this save.
    LiveInsightsDocument copy = *document_;
    std::filesystem::path folder = *directory_;
    // The executor runs saves one after another in the order they were
    // scheduled, each writing the whole document as it was then.
    std::future<void> saved = saves_->submit([self, copy = std::move(copy), folder = std::move(folder)] {
        std::optional<std::string> problem;
        try {
            LiveInsightsArtifacts::save(copy, folder);
        } catch (const std::exception& error) {
            problem = error.what();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, problem = std::move(problem), meetingID = copy.meetingID] {
                // Queued separately from the write, so the future is ready once the file is
                // written, without waiting for the GUI thread. That thread can therefore block on
                // it without a deadlock.
                if (self) {
                    self->finishSave(problem, meetingID);
                }
            },
            Qt::QueuedConnection);
    });
    lastSave_ = saved.share();
}

void LiveInsightsSession::finishSave(std::optional<std::string> problem, const std::string& meetingID) {
    // A save that outlived its meeting must not set or clear the storage problem of the one
    // attached now.
    if (!meetingID_ || *meetingID_ != meetingID) {
        return;
    }
    if (problem) {
        assign(storageProblem_,
               std::optional<std::string>("Insights couldn\u2019t be saved to live-insights.json: " + *problem));
    } else {
        // The document is saved whole each time, so a success also covers what an earlier failed
        // save left out, and the old problem can go.
        assign(storageProblem_, std::optional<std::string>());
    }
}

std::shared_future<void> LiveInsightsSession::finish() {
    stopLoop();
    if (refreshCancelled_) {
        *refreshCancelled_ = true;
    }
    // `reset()` keeps this future, so a save of a previous meeting is waited for as well.
    if (lastSave_.valid()) {
        return lastSave_;
    }
    // Nothing was ever scheduled: an already fulfilled future lets the caller wait without
    // checking for this case.
    std::promise<void> none;
    none.set_value();
    return none.get_future().share();
}

std::string LiveInsightsSession::followUpsMarkdown() const {
    return LiveInsightsPresentation::followUpsMarkdown(document_);
}

} // namespace mirvak
