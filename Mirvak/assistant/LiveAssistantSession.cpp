/*
 * Keeps the assistant state of one recorded meeting on the GUI thread and pushes slow work to
 * other threads. A question or the translation switch goes through begin, which syncs, resolves a
 * model and checks consent, then through proceed to startAnswer or startLiveTranslation. Results
 * come back as calls on the GUI thread, where they update document_, schedule saves and emit
 * changed. Counters such as binding_, streamNumber_ and translationLoop_ tell a late result from a
 * current one. No request gets past begin until sync has bound a meeting and its document has
 * loaded.
 */
#include "Mirvak/assistant/LiveAssistantSession.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/llm/LiveAssistantArtifacts.h"
#include "MirvakCore/llm/LiveAssistantPromptBuilder.h"
#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/Uuid.h"

#include <QLocale>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <future>
#include <set>
#include <thread>

namespace mirvak {

namespace {

// These keys name the stored settings; a renamed key no longer finds the values saved under the
// old one.
constexpr std::string_view languageKey = "liveAssistant.language";
constexpr std::string_view translateMinutesKey = "liveAssistant.translateMinutes";
constexpr std::string_view liveTranslationLanguageKey = "liveAssistant.liveTranslationLanguage";
constexpr std::int64_t maxProblemLength = 500;
// Least time between two hand-overs of answer text, so that a fast stream doesn't redraw the panel
// for each small piece.
constexpr double handOverSeconds = 0.06;
constexpr double translationTickSeconds = 3;
// Wait after a failed translation request, in place of the usual 3 s tick.
constexpr double translationPauseSeconds = 30;

// Runs `work` on a thread of its own and hands its outcome over as a
// future.
template <class F>
auto offGuiThread(F work) -> std::future<decltype(work())> {
    // The packaged task stores an exception thrown by `work` in the future, so it surfaces at
    // get() on the GUI thread. The thread is detached, so dropping the future doesn't block as one
    // from std::async would.
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto future = task.get_future();
    std::thread(std::move(task)).detach();
    return future;
}

// Posts `call` to the GUI thread; `relay` is an object of that thread.
void onGuiThread(QObject* relay, std::function<void()> call) {
    // The call is queued even when made from the GUI thread. Calls posted by one thread to the
    // relay run in the order posted, which the answer stream relies on.
    QMetaObject::invokeMethod(relay, std::move(call), Qt::QueuedConnection);
}

std::vector<std::string> desktopLanguages() {
    std::vector<std::string> codes;
    for (const QString& code : QLocale().uiLanguages()) {
        codes.push_back(code.toStdString());
    }
    return codes;
}

} // namespace

std::string liveAssistantProblemText(const std::exception_ptr& error) {
    std::string text = describe(error);
    // The boundaries include both ends of the text, so there is one more of them than characters.
    // A text of 501 characters has 502 boundaries; 501 exceeds 500, and the cut falls at the byte
    // offset boundaries[500]. Cutting at a boundary never splits a multi-byte character.
    const std::vector<std::size_t> boundaries = characterBoundaries(text);
    if (static_cast<std::int64_t>(boundaries.size()) - 1 > maxProblemLength) {
        text.resize(boundaries[static_cast<std::size_t>(maxProblemLength)]);
    }
    return text;
}

LiveAssistantSession::LiveAssistantSession(std::shared_ptr<LiveAssistantRecording> recording, Options options,
                                           QObject* parent)
    : LiveAssistantPanelModel(parent), recording_(std::move(recording)), options_(std::move(options)) {
    // Each empty hook gets its default here, so the rest of the class calls them without checking.
    if (!options_.resolveModel) {
        options_.resolveModel = [] { return LiveAssistantProvider::resolve(); };
    }
    if (!options_.now) {
        options_.now = [] { return Date::now(); };
    }
    if (!options_.monotonic) {
        options_.monotonic = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    }
    if (!options_.sleep) {
        options_.sleep = [](double seconds, QObject* owner, std::function<void()> then) {
            // QTimer runs on the monotonic clock.
            QTimer::singleShot(std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000)), owner,
                               std::move(then));
        };
    }
    if (!options_.save) {
        options_.save = [](const LiveAssistantDocument& document, const std::filesystem::path& folder) {
            LiveAssistantArtifacts::save(document, folder);
        };
    }
    // The preferred languages matter only for a setting with no stored code; a stored code wins.
    const std::vector<std::string> preferred = options_.preferredLanguages.value_or(desktopLanguages());
    const auto storedLanguage = [&](std::string_view key) {
        std::optional<std::string> code = options_.defaults ? options_.defaults->string(key) : std::nullopt;
        return code ? LiveAssistantLanguage{*code} : LiveAssistantLanguage::preferred(preferred);
    };
    language_ = storedLanguage(languageKey);
    liveTranslationLanguage_ = storedLanguage(liveTranslationLanguageKey);
    std::optional<std::int64_t> minutes = options_.defaults ? options_.defaults->integer(translateMinutesKey)
                                                            : std::nullopt;
    // An unset or zero value becomes 2, and anything else is raised to at least 1: a stored 10
    // stays 10, a stored -5 becomes 1.
    translateMinutes_ = std::max<std::int64_t>(!minutes || *minutes == 0 ? 2 : *minutes, 1);
    // The GUI thread's relay must be made on the GUI thread, before any
    // worker posts to it.
    detail::guiThreadRelay();
}

LiveAssistantSession::~LiveAssistantSession() {
    // Only asks the worker threads to stop and doesn't wait for them. What they still post finds
    // an empty QPointer and does nothing.
    if (stream_) {
        stream_->request_stop();
    }
    if (translationRequest_) {
        translationRequest_->request_stop();
    }
}

Date LiveAssistantSession::now() const {
    return options_.now();
}

// --- Derived values ------------------------------------------------------------

TranscriptAvailability LiveAssistantSession::transcriptAvailability() const {
    if (!recording_ || !recording_->isRecording()) {
        return TranscriptAvailability::notRecording;
    }
    // Compares with false on purpose: unknown options give an empty optional, which is not equal
    // to false, so the checks below decide.
    if (recording_->transcribesLive() == false) {
        return TranscriptAvailability::transcriptionOff;
    }
    // Existing rows come before the status line, so words already transcribed stay usable whatever
    // that line says.
    if (!recording_->liveTranscript().empty()) {
        return recording_->isPaused() ? TranscriptAvailability::paused : TranscriptAvailability::live;
    }
    // Matches the recorder's exact wording. Any other text, including a reworded one, counts as
    // waiting for words.
    return recording_->liveTranscriptStatus() == "Live transcription is off" ? TranscriptAvailability::transcriptionOff
                                                                             : TranscriptAvailability::waitingForWords;
}

bool LiveAssistantSession::canAsk() const {
    const TranscriptAvailability availability = transcriptAvailability();
    // Paused counts as well as live, because the rows gathered so far can still be asked about. A
    // running answer or an unloaded document rules asking out.
    return !streamingID_ && document_ &&
           (availability == TranscriptAvailability::paused || availability == TranscriptAvailability::live);
}

std::optional<std::filesystem::path> LiveAssistantSession::activeDirectory() const {
    return recording_ ? recording_->activeDirectory() : std::nullopt;
}

void LiveAssistantSession::recorderChanged() {
    // Availability is computed from the recorder at each call, so a signal is enough to refresh
    // it. No binding happens here; that is left to sync.
    notify();
}

// --- Settings ------------------------------------------------------------------

void LiveAssistantSession::setDraft(std::string draft) {
    // The draft lives in memory only, unlike the settings below.
    if (draft_ != draft) {
        draft_ = std::move(draft);
        notify();
    }
}

void LiveAssistantSession::setLanguage(LiveAssistantLanguage language) {
    const bool changed = language_ != language;
    language_ = std::move(language);
    // Stored even when unchanged, so choosing the language that was only derived from the desktop
    // fixes it for later sessions.
    if (options_.defaults) {
        options_.defaults->setString(languageKey, language_.code);
    }
    if (changed) {
        notify();
    }
}

void LiveAssistantSession::setTranslateMinutes(std::int64_t minutes) {
    const bool changed = translateMinutes_ != minutes;
    translateMinutes_ = minutes;
    if (options_.defaults) {
        options_.defaults->setInteger(translateMinutesKey, minutes);
    }
    if (changed) {
        notify();
    }
}

void LiveAssistantSession::setLiveTranslationLanguage(LiveAssistantLanguage language) {
    const bool changed = liveTranslationLanguage_ != language;
    liveTranslationLanguage_ = std::move(language);
    if (options_.defaults) {
        options_.defaults->setString(liveTranslationLanguageKey, liveTranslationLanguage_.code);
    }
    if (changed) {
        // Refills both maps from the document for the new language, so lines already translated
        // into it show at once and are not sent again unless their text changed.
        reloadTranslations();
        notify();
    }
}

// --- Binding, loading and saving ---------------------------------------------

void LiveAssistantSession::sync() {
    if (!recording_) {
        return;
    }
    const std::optional<LiveAssistantRecording::Meeting> meeting = recording_->activeMeeting();
    // With no active meeting the old binding stays, which keeps a finished meeting's answers on
    // show.
    if (!meeting || meetingID_ == meeting->meetingID) {
        return;
    }
    reset();
    meetingID_ = meeting->meetingID;
    directory_ = meeting->directory;
    // Both reset and this line raise the number. From 0, the first meeting loads under 2 and the
    // next under 4, so a late result for the first no longer matches and is dropped.
    const std::uint64_t binding = ++binding_;
    const std::string id = meeting->meetingID;
    const std::filesystem::path folder = meeting->directory;
    continueOnGuiThread(this, offGuiThread([folder, id] { return LiveAssistantArtifacts::load(folder, id); }),
                        [this, binding, id](std::future<LiveAssistantDocument> loaded) {
                            if (binding != binding_ || meetingID_ != id) {
                                return;
                            }
                            try {
                                document_ = loaded.get();
                                reloadTranslations();
                            } catch (...) {
                                // document_ stays empty after a failed load, and scheduleSave does
                                // nothing without it, so the unreadable file is not overwritten.
                                storageProblem_ = "Mirvak can\u2019t read this meeting\u2019s assistant.json, so new "
                                                  "answers aren\u2019t saved: " +
                                                  describe(std::current_exception());
                            }
                            notify();
                        });
    notify();
}

void LiveAssistantSession::reset() {
    // The source is stopped but kept, since the thread is still running; streamEnded clears it
    // when that thread reports, unless a newer answer has replaced it. The draft and the settings
    // survive a reset.
    if (stream_) {
        stream_->request_stop();
    }
    ++binding_; // a load in flight is dropped
    stopLiveTranslation();
    meetingID_.reset();
    directory_.reset();
    document_.reset();
    storageProblem_.reset();
    providerProblem_.reset();
    streamingID_.reset();
    consentRequest_.reset();
    translations_.clear();
    translatedSource_.clear();
    lineChanges_.clear();
    notify();
}

void LiveAssistantSession::scheduleSave() {
    if (!directory_ || !document_) {
        return;
    }
    // Each save writes the whole document as it is now; the executor runs
    // them in the order they were scheduled, so the file ends with the
    // latest.
    auto save = options_.save;
    ++pendingSaves_;
    // The job owns copies of the document, the folder and the save function, so later edits or a
    // move to another meeting can't change what it writes.
    std::future<void> saved = saves_.submit(
        [save, document = *document_, folder = *directory_] { save(document, folder); });
    continueOnGuiThread(this, std::move(saved), [this, meeting = document_->meetingID](std::future<void> done) {
        try {
            done.get();
            // The outcome is shown only while the same meeting is bound; a late result must not
            // set or clear the problem of another one.
            if (meetingID_ == meeting) {
                storageProblem_.reset();
            }
        } catch (...) {
            if (meetingID_ == meeting) {
                storageProblem_ = "Answers couldn\u2019t be saved to assistant.json: " +
                                  describe(std::current_exception());
            }
        }
        // Runs after success and failure alike. Otherwise one failed save would leave the count
        // above zero and finish would never call back.
        saveFinished();
        notify();
    });
}

void LiveAssistantSession::saveFinished() {
    if (--pendingSaves_ > 0) {
        return;
    }
    // The list is emptied before the calls, so a callback that leads to a new waiter doesn't
    // change the list being walked.
    for (auto& waiter : std::exchange(saveWaiters_, {})) {
        waiter();
    }
}

void LiveAssistantSession::finish(std::function<void()> done) {
    stopLiveTranslation();
    // With two saves pending, `done` is stored and runs when the second reports back. With none it
    // runs at once.
    const auto awaitSaves = [this, done = std::move(done)] {
        if (pendingSaves_ == 0) {
            done();
        } else {
            saveWaiters_.push_back(done);
        }
    };
    // A stopped answer still schedules a last save when it ends. Checking the saves now could find
    // none pending and call `done` too early, so the check waits for the stream to end.
    if (stream_) {
        stream_->request_stop();
        streamEndWaiters_.push_back(awaitSaves);
    } else {
        awaitSaves();
    }
    notify();
}

// --- Model and consent -----------------------------------------------------------

void LiveAssistantSession::begin(ConsentPurpose purpose, std::optional<LiveAssistantQuery> query) {
    sync();
    // Consent and exchanges are kept in the document, so nothing goes on without one. A sync that
    // has only just started a load leaves it empty at this point.
    if (!document_) {
        return;
    }
    providerProblem_.reset();
    notify();
    // The model is resolved for each request, so a change in the AI settings takes effect with the
    // next question or switch-on.
    continueOnGuiThread(this, offGuiThread(options_.resolveModel),
                        [this, purpose, query](std::future<LiveAssistantProvider::Resolution> resolved) {
                            const LiveAssistantProvider::Resolution resolution = resolved.get();
                            if (resolution.kind == LiveAssistantProvider::Resolution::Kind::unavailable ||
                                !resolution.model) {
                                providerProblem_ = resolution.message;
                                // The switch was turned on before resolving, so a failure has to
                                // turn it off again.
                                if (purpose == ConsentPurpose::liveTranslation) {
                                    liveTranslationEnabled_ = false;
                                }
                                notify();
                                return;
                            }
                            const std::string provider = resolution.model->providerName();
                            // The document is checked again because the session may have been
                            // reset while the model was resolved. Consent counts for the named
                            // provider only: with consent for one and settings that now give
                            // another, the user is asked again.
                            if (document_ && document_->consent && document_->consent->provider == provider) {
                                proceed(purpose, query, resolution.model);
                                return;
                            }
                            // The request carries the query and the resolved model, so approval
                            // goes on with the provider the user was shown, without resolving
                            // again.
                            LiveAssistantConsentRequest request;
                            request.provider = provider;
                            request.purpose = purpose == ConsentPurpose::ask
                                                  ? LiveAssistantConsentRequest::Purpose::ask
                                                  : LiveAssistantConsentRequest::Purpose::liveTranslation;
                            request.query = query;
                            request.model = resolution.model;
                            consentRequest_ = std::move(request);
                            notify();
                        });
}

void LiveAssistantSession::proceed(ConsentPurpose purpose, const std::optional<LiveAssistantQuery>& query,
                                   std::shared_ptr<const LiveAssistantLanguageModel> model) {
    if (purpose == ConsentPurpose::ask) {
        if (query) {
            startAnswer(*query, std::move(model));
        }
    } else {
        startLiveTranslation(std::move(model));
    }
}

void LiveAssistantSession::approveConsent(const LiveAssistantConsentRequest& presented) {
    // A copy: the caller may pass the pending request itself, which the
    // next line clears.
    const LiveAssistantConsentRequest request = presented;
    consentRequest_.reset();
    if (!document_) {
        notify();
        return;
    }
    // The document holds a single consent, so approving a second provider replaces the first, and
    // going back to the first asks anew. It is recorded and its save scheduled before the request
    // proceeds.
    document_->consent = LiveAssistantConsent{now(), request.provider};
    scheduleSave();
    proceed(request.purpose == LiveAssistantConsentRequest::Purpose::ask ? ConsentPurpose::ask
                                                                         : ConsentPurpose::liveTranslation,
            request.query, request.model);
    notify();
}

void LiveAssistantSession::declineConsent() {
    if (!consentRequest_) {
        return;
    }
    // Declining a question leaves the draft in place, since only startAnswer clears it; declining
    // translation also has to put its switch back.
    if (consentRequest_->purpose == LiveAssistantConsentRequest::Purpose::liveTranslation) {
        liveTranslationEnabled_ = false;
    }
    consentRequest_.reset();
    notify();
}

// --- Questions and answers -------------------------------------------------------

void LiveAssistantSession::ask(LiveAssistantAction action, std::optional<std::string> text) {
    std::string sent = text ? *text : action != LiveAssistantAction::question ? draft_
                                                                              : std::string();
    // Language and minutes are copied into the query now, so changing them while consent is
    // pending doesn't alter this question.
    begin(ConsentPurpose::ask, LiveAssistantQuery{action, std::move(sent), language_, translateMinutes_});
}

void LiveAssistantSession::submitDraft() {
    // A draft of spaces alone sends nothing. The draft itself stays until an answer starts, so it
    // is not lost when the provider is unavailable.
    std::string question = text::trimmed(draft_);
    if (!question.empty()) {
        ask(LiveAssistantAction::question, std::move(question));
    }
}

void LiveAssistantSession::cancelAnswer() {
    if (stream_) {
        // Only requests the stop. streamingID_ stays set until finishAnswer runs, and until then
        // startAnswer refuses another question.
        stream_->request_stop();
    }
}

void LiveAssistantSession::startAnswer(const LiveAssistantQuery& query,
                                       std::shared_ptr<const LiveAssistantLanguageModel> model) {
    // Checked again because resolving and consent take time: another answer may have started
    // meanwhile, and only one runs at once.
    if (!recording_ || streamingID_ || !document_ || !model) {
        return;
    }
    const LiveAssistantTranscriptWindow window(recording_->liveTranscript(), scope(query.action, query.minutes),
                                               LiveAssistantTranscriptWindow::defaultByteBudget);
    // Tested before anything is stored, so a question without transcript leaves no exchange behind
    // and keeps the draft.
    if (window.isEmpty()) {
        providerProblem_ = "There is no live transcript in that range yet.";
        notify();
        return;
    }
    const std::string id = Uuid::random().text();
    // The exchange enters the document and is scheduled for saving before any text arrives;
    // appendAnswer and finishAnswer later find it by this id.
    document_->upsert(LiveAssistantExchange(id, now(), query, window, model->providerName()));
    streamingID_ = id;
    draft_.clear();
    scheduleSave();
    notify();

    std::stop_source stop;
    stream_ = stop;
    const std::uint64_t number = ++streamNumber_;
    // The thread gets copies and this weak pointer, never `this`. The pointer is tested only
    // inside calls on the GUI thread, where the session lives, and the calls go to the relay
    // because the session may be gone.
    QPointer<LiveAssistantSession> self(this);
    QObject* relay = detail::guiThreadRelay();
    const LiveAssistantPrompt prompt = LiveAssistantPromptBuilder::prompt(query, window);
    std::thread([self, relay, model, prompt, id, number, token = stop.get_token(), monotonic = options_.monotonic] {
        std::string pending;
        double lastHandOver = monotonic();
        LiveAssistantExchange::Status status = LiveAssistantExchange::Status::answered;
        std::optional<std::string> failure;
        try {
            Receiver<std::string> pieces = model->stream(prompt);
            while (true) {
                if (token.stop_requested()) {
                    throw CancellationError();
                }
                std::optional<std::string> piece = pieces.next(token);
                if (!piece) {
                    break;
                }
                // A stop may arrive while next waits, so a piece received after it is discarded.
                if (token.stop_requested()) {
                    throw CancellationError();
                }
                pending += *piece;
                // With pieces arriving 0.02, 0.05 and 0.09 s after the last hand-over, the first
                // two wait in `pending` and the third sends all three. Time is checked only when a
                // piece arrives; whatever is left goes along with finishAnswer.
                if (monotonic() - lastHandOver > handOverSeconds) {
                    lastHandOver = monotonic();
                    onGuiThread(relay, [self, id, text = std::exchange(pending, {})] {
                        if (self) {
                            self->appendAnswer(text, id);
                        }
                    });
                }
            }
            // The loop also ends when next returns nothing. If a stop was requested by then, the
            // answer counts as cancelled, not as complete.
            if (token.stop_requested()) {
                throw CancellationError();
            }
        } catch (const CancellationError&) {
            status = LiveAssistantExchange::Status::cancelled;
        } catch (...) {
            status = LiveAssistantExchange::Status::failed;
            failure = liveAssistantProblemText(std::current_exception());
        }
        // `pending` now holds just the text not yet handed over. This call is posted last, so it
        // runs after all appended pieces. finishAnswer must come before streamEnded: it schedules
        // the final save, which the waiters of finish then see as pending.
        onGuiThread(relay, [self, id, number, pending, status, failure] {
            if (self) {
                self->finishAnswer(id, pending, status, failure);
                self->streamEnded(number);
            }
        });
    }).detach();
}

void LiveAssistantSession::streamEnded(std::uint64_t number) {
    // After a reset, answer 2 can start while the thread of answer 1 is still ending. The end of 1
    // then finds streamNumber_ at 2 and leaves the new stop source alone.
    if (number != streamNumber_) {
        return;
    }
    stream_.reset();
    for (auto& waiter : std::exchange(streamEndWaiters_, {})) {
        waiter();
    }
}

void LiveAssistantSession::appendAnswer(const std::string& text, const std::string& exchangeID) {
    if (!document_) {
        return;
    }
    // An id that isn't found is ignored, as when the session has moved to another meeting. Pieces
    // are shown but not saved; the save comes when the answer ends.
    for (const LiveAssistantExchange& exchange : document_->exchanges) {
        if (exchange.id == exchangeID) {
            LiveAssistantExchange updated = exchange;
            updated.answer += text;
            document_->upsert(std::move(updated));
            notify();
            return;
        }
    }
}

void LiveAssistantSession::finishAnswer(const std::string& exchangeID, const std::string& remainder,
                                        LiveAssistantExchange::Status status, std::optional<std::string> failure) {
    // A late end of an older answer must not clear the id of a newer one.
    if (streamingID_ == exchangeID) {
        streamingID_.reset();
    }
    if (!document_) {
        notify();
        return;
    }
    for (const LiveAssistantExchange& exchange : document_->exchanges) {
        if (exchange.id != exchangeID) {
            continue;
        }
        LiveAssistantExchange ended = exchange;
        // A cancelled answer keeps its text including this remainder, while a failed one loses it
        // just below.
        ended.answer += remainder;
        if (status == LiveAssistantExchange::Status::failed) {
            ended.answer.clear(); // partial text is not kept
        }
        ended.status = status;
        ended.failure = std::move(failure);
        ended.completedAt = now();
        // A reply of nothing but white space, such as a lone line break, trims to empty and is
        // recorded as failed.
        if (status == LiveAssistantExchange::Status::answered && text::trimmed(ended.answer).empty()) {
            ended.status = LiveAssistantExchange::Status::failed;
            ended.failure = "The provider returned an empty answer.";
        }
        document_->upsert(std::move(ended));
        scheduleSave();
        break;
    }
    notify();
}

// --- Live translation ------------------------------------------------------------

void LiveAssistantSession::setLiveTranslation(bool enabled) {
    if (!enabled) {
        stopLiveTranslation();
        notify();
        return;
    }
    // Shown as on before the model is known. begin turns it off if no provider is available, and
    // declineConsent if the user refuses.
    liveTranslationEnabled_ = true;
    translationProblem_.reset();
    notify();
    begin(ConsentPurpose::liveTranslation, std::nullopt);
}

void LiveAssistantSession::startLiveTranslation(std::shared_ptr<const LiveAssistantLanguageModel> model) {
    translationModel_ = std::move(model);
    liveTranslationEnabled_ = true;
    // A new number ends an earlier loop at its next step, so two loops never tick side by side.
    const std::uint64_t loop = ++translationLoop_;
    loopStep(loop);
    notify();
}

void LiveAssistantSession::loopStep(std::uint64_t loop) {
    // A sleep can't be called off, so its number is checked on waking. If loop 4 sleeps and a stop
    // raises the number to 5, the step finds 4 and ends.
    if (loop != translationLoop_) {
        return; // cancelled
    }
    translationTick();
    // The tick itself may stop translation when the recording has ended, and then no further step
    // is scheduled.
    if (loop == translationLoop_) {
        options_.sleep(translationTickSeconds, this, [this, loop] { loopStep(loop); });
    }
}

void LiveAssistantSession::stopLiveTranslation() {
    liveTranslationEnabled_ = false;
    ++translationLoop_;
    if (translationRequest_) {
        translationRequest_->request_stop();
        // The request number isn't raised here; the emptied source is what makes the reply's
        // callbacks drop their result. Translations already received stay.
        translationRequest_.reset();
    }
    translationModel_.reset();
}

void LiveAssistantSession::translationTick() {
    // While a request runs, ticks pass without effect, so requests never overlap.
    if (!recording_ || !translationModel_ || translationRequest_ || !document_) {
        return;
    }
    if (!recording_->isRecording()) {
        stopLiveTranslation();
        notify();
        return;
    }
    const Date current = now();
    const std::vector<LiveTranscriptUpdate> rows = recording_->liveTranscript();
    std::set<std::string> ids;
    for (const LiveTranscriptUpdate& row : rows) {
        ids.insert(row.id);
    }
    // Forgets rows that left the transcript, so the map doesn't grow with stale ids.
    std::erase_if(lineChanges_, [&](const auto& entry) { return !ids.contains(entry.first); });
    std::vector<LiveTranslationPlanner::Candidate> candidates;
    candidates.reserve(rows.size());
    for (const LiveTranscriptUpdate& row : rows) {
        // A stamp is the time of the tick that first saw the current text. A row seen at 10 s and
        // unchanged at 13 s keeps 10; if its text differs at 16 s, it gets 16. The planner
        // receives this time with each row.
        auto [entry, added] = lineChanges_.try_emplace(row.id, LineChange{row.text, current});
        if (!added && entry->second.text != row.text) {
            entry->second = LineChange{row.text, current};
        }
        candidates.push_back({row, entry->second.at});
    }
    const std::vector<LiveTranscriptUpdate> batch =
        LiveTranslationPlanner::next(candidates, translatedSource_, current, recording_->isPaused());
    if (batch.empty()) {
        return;
    }
    // A copy, because the user may change the language while the request runs; applyTranslations
    // compares the two.
    const LiveAssistantLanguage language = liveTranslationLanguage_;
    std::stop_source stop;
    translationRequest_ = stop;
    const std::uint64_t number = ++translationRequestNumber_;
    QPointer<LiveAssistantSession> self(this);
    QObject* relay = detail::guiThreadRelay();
    std::thread([self, relay, model = translationModel_, batch, language, number, token = stop.get_token()] {
        try {
            const LiveAssistantPrompt prompt = LiveAssistantPromptBuilder::translationPrompt(batch, language);
            std::string reply;
            Receiver<std::string> pieces = model->stream(prompt);
            // The whole reply is gathered before parsing, unlike an answer, which is shown as it
            // grows.
            while (std::optional<std::string> piece = pieces.next(token)) {
                if (token.stop_requested()) {
                    throw CancellationError();
                }
                reply += *piece;
            }
            if (token.stop_requested()) {
                throw CancellationError();
            }
            auto parsed = LiveAssistantPromptBuilder::parseTranslations(reply, batch);
            const std::string provider = model->providerName();
            onGuiThread(relay, [self, parsed, batch, code = language.code, provider, number] {
                // The number rejects a reply to an older request once a newer one started; the
                // source test rejects it after translation was stopped.
                if (self && number == self->translationRequestNumber_ && self->translationRequest_) {
                    self->applyTranslations(parsed, batch, code, provider);
                }
            });
        } catch (const CancellationError&) {
            onGuiThread(relay, [self, number] {
                if (self && number == self->translationRequestNumber_ && self->translationRequest_) {
                    self->translationRequest_.reset();
                    self->translationProblem_.reset();
                    self->notify();
                }
            });
        } catch (...) {
            // The text is made here on the worker, while the exception is still being handled, and
            // only the string travels to the GUI thread.
            onGuiThread(relay, [self, number, problem = liveAssistantProblemText(std::current_exception())] {
                if (self && number == self->translationRequestNumber_ && self->translationRequest_) {
                    self->translationFinished(problem);
                }
            });
        }
    }).detach();
}

void LiveAssistantSession::applyTranslations(const std::map<std::string, std::string>& parsed,
                                             const std::vector<LiveTranscriptUpdate>& batch,
                                             const std::string& languageCode, const std::string& provider) {
    // If the language changed meanwhile, the reply is not stored, but the request still finishes
    // below so that a later tick can send lines for the new language.
    if (languageCode == liveTranslationLanguage_.code && document_) {
        for (const LiveTranscriptUpdate& row : batch) {
            // Marked as sent whether or not the reply covered it, so that it
            // goes again only once its text changes.
            translatedSource_[row.id] = row.text;
            const auto translated = parsed.find(row.id);
            if (translated != parsed.end()) {
                translations_[row.id] = translated->second;
                document_->upsert(LiveAssistantTranslation(row, languageCode, translated->second, provider, now()));
            }
        }
        // When a reply covers two of three lines, two translations are saved and no problem is
        // shown. When it covers none, the document has not changed, so there is nothing to save.
        if (!parsed.empty()) {
            scheduleSave();
        }
    }
    translationFinished(parsed.empty()
                            ? std::optional<std::string>("The provider\u2019s translation couldn\u2019t be matched to "
                                                         "transcript lines.")
                            : std::nullopt);
}

void LiveAssistantSession::translationFinished(std::optional<std::string> problem) {
    // Clearing the source lets the next tick send a request.
    translationRequest_.reset();
    translationProblem_ = std::move(problem);
    if (translationProblem_ && translationModel_) {
        // The switch stays on; translating resumes after the pause.
        const std::uint64_t loop = ++translationLoop_;
        // Raising the number ended the 3 s loop, so the next attempt comes after 30 s. On success
        // the running loop simply goes on.
        options_.sleep(translationPauseSeconds, this, [this, loop] { loopStep(loop); });
    }
    notify();
}

void LiveAssistantSession::reloadTranslations() {
    translations_.clear();
    translatedSource_.clear();
    if (!document_) {
        return;
    }
    for (const LiveAssistantTranslation& translation : document_->translations) {
        if (translation.language == liveTranslationLanguage_.code) {
            translations_[translation.lineID] = translation.text;
            // Keeps the text the translation was made from, so a line that changed since then can
            // be told from one already done.
            translatedSource_[translation.lineID] = translation.sourceText;
        }
    }
}

} // namespace mirvak
