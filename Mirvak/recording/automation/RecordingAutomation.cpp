/*
 * Carries outside requests to the recorder store through chains of callbacks, so that a request
 * can wait without blocking the GUI thread. A request first obtains the store by polling, then
 * checks the store's state, gives its command and, for start, pause, resume and stop, polls again
 * until the store shows the result. Those four share one in-flight flag, which the wrapped `done`
 * releases; the other requests never take it. Objects that may go away between callbacks are held
 * through QPointer and tested again after a wait. Failures travel as exception pointers in the
 * answer.
 */
#include "Mirvak/recording/automation/RecordingAutomation.h"

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/automation/RecordingAutomationUnavailable.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/MeetingTitle.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "MirvakCore/surfaces/MirvakDeepLink.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mirvak {

namespace {

// Packs the sentence into an exception pointer without throwing, so a refusal reaches the caller
// by the same callback argument as a failure caught elsewhere.
std::exception_ptr refusal(const char* message) {
    return std::make_exception_ptr(CatalogError::invalid(message));
}

// The static is built on first use. Being a QPointer, it turns null by itself when the registered
// automation is destroyed, so `current()` cannot return a dangling pointer.
QPointer<RecordingAutomation>& slot() {
    static QPointer<RecordingAutomation> current;
    return current;
}

} // namespace

// The manifest reader is installed at once, so `status` works without further setup;
// `setReadElapsed` replaces it.
RecordingAutomation::RecordingAutomation(QObject* parent) : QObject(parent), readElapsed_(manifestElapsedReader()) {}

RecordingAutomation::~RecordingAutomation() = default;

// A QObject belongs to the thread that creates it, so the first call must come from the GUI
// thread.
RecordingAutomation& RecordingAutomation::shared() {
    // Lives for the whole process, like the GUI thread's relay.
    static auto* automation = new RecordingAutomation();
    return *automation;
}

void RecordingAutomation::setCurrent(RecordingAutomation* automation) { slot() = automation; }

RecordingAutomationActions* RecordingAutomation::current() { return slot().data(); }

// Only a weak pointer is kept: the caller still owns the store, and once it is destroyed or null
// is set, new requests wait for a store again.
void RecordingAutomation::setRecorder(RecorderStore* recorder) { recorder_ = recorder; }

void RecordingAutomation::waitForActions(std::function<RecordingAutomationActions*()> lookup,
                                         AutomationCancellation cancellation,
                                         Answer<RecordingAutomationActions*> answer, AutomationPoll::Sleeper sleeper) {
    // The poll reports only success or failure, so the pointer found by the check travels to the
    // final callback in this shared cell.
    auto found = std::make_shared<RecordingAutomationActions*>(nullptr);
    AutomationPoll::run(
        std::move(sleeper), std::move(cancellation), storeWaitLimit,
        [lookup = std::move(lookup), found](std::exception_ptr&) {
            *found = lookup();
            return *found != nullptr;
        },
        [] { return std::make_exception_ptr(RecordingAutomationUnavailable()); },
        [found, answer = std::move(answer)](std::exception_ptr failure) { answer(failure ? nullptr : *found, failure); });
}

void RecordingAutomation::registeredActions(AutomationCancellation cancellation,
                                            Answer<RecordingAutomationActions*> answer,
                                            AutomationPoll::Sleeper sleeper) {
    waitForActions([] { return current(); }, std::move(cancellation), std::move(answer), std::move(sleeper));
}

// Answers with either a live store and no failure, or null and a failure. As the store is read
// from this object just before the answer, callbacks that receive one may use `self` without
// testing it, as long as they do so before any further wait.
void RecordingAutomation::recorderStore(AutomationCancellation cancellation, Answer<RecorderStore*> answer) {
    QPointer<RecordingAutomation> self(this);
    AutomationPoll::run(
        sleeper_, std::move(cancellation), storeWaitLimit,
        [self](std::exception_ptr&) { return self && self->recorder_; },
        [] { return std::make_exception_ptr(RecordingAutomationUnavailable()); },
        [self, answer = std::move(answer)](std::exception_ptr failure) {
            // Read again instead of carried over from the check, since the automation or the store
            // may be gone by now. A poll that succeeded but finds no store is turned into a
            // failure.
            RecorderStore* store = self ? self->recorder_.data() : nullptr;
            if (!failure && store == nullptr) {
                failure = std::make_exception_ptr(RecordingAutomationUnavailable());
            }
            answer(failure ? nullptr : store, failure);
        });
}

// Paused is tested first, so a store that reports both paused and recording comes out as paused.
RecorderAutomationState RecordingAutomation::stateOf(const RecorderStore& store) {
    if (store.isPaused()) {
        return RecorderAutomationState::paused;
    }
    return store.isRecording() ? RecorderAutomationState::recording : RecorderAutomationState::idle;
}

// --- Status ------------------------------------------------------------------

void RecordingAutomation::status(AutomationCancellation cancellation, Answer<RecorderAutomationSnapshot> answer) {
    QPointer<RecordingAutomation> self(this);
    recorderStore(std::move(cancellation), [self, answer](RecorderStore* store, std::exception_ptr failure) {
        if (failure) {
            answer({}, failure);
            return;
        }
        const RecorderAutomationState state = stateOf(*store);
        const auto entry = store->activeEntry();
        // The active entry's title wins while there is one; otherwise the title held by the store
        // itself is reported.
        const std::string title = entry ? entry->meeting.title() : store->title();
        // Without an active directory there is no manifest to read, so the answer is immediate,
        // with zero seconds.
        if (!store->activeDirectory()) {
            answer({state, 0, title}, nullptr);
            return;
        }
        // The folder, generation and state are copied before the read starts. They are what the
        // store is compared with when the read ends, so they must not follow its later changes.
        const std::filesystem::path folder = *store->activeDirectory();
        const Uuid generation = store->workerGeneration();
        QPointer<RecorderStore> asked(store);
        self->readElapsed_(*store, folder, state == RecorderAutomationState::paused,
                           [self, asked, folder, generation, state, title, answer](double seconds,
                                                                                   std::exception_ptr failed) {
                               if (failed) {
                                   answer({}, failed);
                                   return;
                               }
                               // The seconds are valid only for the recording and state they were
                               // read for. If the state was recording at the request and the user
                               // pauses during the read, the time was computed from the running
                               // clock, so the pair would not match and the request is refused.
                               // The generation catches a worker replaced within the same folder.
                               const bool unchanged = self && asked && self->recorder_ == asked && asked->activeDirectory() == folder && asked->workerGeneration() == generation && stateOf(*asked) == state;
                               if (!unchanged) {
                                   answer({}, refusal("Recording changed while status was being read. Try again."));
                                   return;
                               }
                               answer({state, seconds, title}, nullptr);
                           });
    });
}

// The returned reader holds this object weakly, so storing it in `readElapsed_` creates no
// ownership cycle. The manifest is read through a future, and the continuation brings the result
// back to the GUI thread.
RecordingAutomation::ElapsedReader RecordingAutomation::manifestElapsedReader() {
    QPointer<RecordingAutomation> self(this);
    return [self](RecorderStore& store, const std::filesystem::path& folder, bool paused, Answer<double> answer) {
        continueOnGuiThread(self.data(), store.catalogService().readManifest(folder),
                            [paused, answer](std::future<Meeting> read) {
                                double seconds = 0;
                                try {
                                    const Meeting meeting = read.get();
                                    // A running recording is measured against the host's uptime: a
                                    // `hostStart` of 1000 and an uptime of 1090 give 90 seconds. A
                                    // paused one uses the length in the manifest, since the uptime
                                    // keeps growing during the pause.
                                    seconds = paused ? meeting.duration() : hostUptime() - meeting.hostStart;
                                } catch (...) {
                                    // `get()` rethrows whatever the read threw. Passing it on here
                                    // keeps the exception from escaping the callback and makes
                                    // sure the request is answered.
                                    answer(0, std::current_exception());
                                    return;
                                }
                                answer(clampedElapsedSeconds(seconds), nullptr);
                            });
    };
}

// --- Start ---------------------------------------------------------------------

bool RecordingAutomation::admit(Done& done) {
    // `done` is still the caller's own callback at this point, so refusing a second command does
    // not clear the flag held by the first.
    if (commandInFlight_) {
        done(refusal("Another recording action is still in progress."));
        return false;
    }
    commandInFlight_ = true;
    QPointer<RecordingAutomation> self(this);
    // Replaces the caller's `done` in place, which is why it is taken by reference. The flag is
    // cleared before the original is called, so the caller can give its next command from inside
    // the callback. The automation may be gone by then, in which case only the caller is told.
    done = [self, done = std::move(done)](std::exception_ptr failure) {
        if (self) {
            self->commandInFlight_ = false;
        }
        done(failure);
    };
    return true;
}

// Accepts "42" and "+42" as 42. Gives nothing for empty text, a lone "+", "-1", or text with a
// space or a letter in it.
std::optional<std::uint32_t> RecordingAutomation::windowNumber(const std::string& text) {
    std::string_view digits(text);
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        // The limit is tested after every digit, so the value before each multiplication fits in
        // 32 bits and the 64-bit sum cannot overflow, however long the text. "4294967295" passes;
        // "4294967296" gives nothing.
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

// Runs in a fixed order: check the title, take the flag, wait for the store, refresh its sources,
// apply the choices, check the setup, start, then wait for the result. Values left out keep what
// the store already has.
void RecordingAutomation::start(std::optional<std::string> title, std::optional<std::string> microphone,
                                std::optional<std::string> window, AutomationCancellation cancellation, Done done) {
    // The title becomes the meeting's, so it follows the rule a rename
    // applies; one left blank is no title at all.
    if (title && text::trimmed(*title).empty()) {
        title.reset();
    }
    if (title) {
        // Validation comes before `admit`, so a bad title is refused without taking the in-flight
        // flag. Only CatalogError is caught.
        try {
            title = MeetingTitle::validated(*title);
        } catch (const CatalogError&) {
            done(std::current_exception());
            return;
        }
    }
    // From here on `done` is the wrapped callback. Every path below has to call it, or the flag
    // stays set and later commands are refused.
    if (!admit(done)) {
        return;
    }
    QPointer<RecordingAutomation> self(this);
    recorderStore(cancellation, [self, title, microphone, window, cancellation, done](RecorderStore* found,
                                                                                      std::exception_ptr failure) {
        if (failure) {
            done(failure);
            return;
        }
        // Tested before the refresh because `refreshSources` reports success without doing
        // anything when the store is recording or quitting.
        if (found->isRecording() || found->isQuitting()) {
            done(refusal("A recording is already active or Mirvak is quitting."));
            return;
        }
        QPointer<RecorderStore> store(found);
        self->refreshSources(*found, cancellation, [self, store, title, microphone, window, cancellation, done](std::exception_ptr refreshFailed) {
            if (refreshFailed) {
                done(refreshFailed);
                return;
            }
            // The access check answers later, so the automation and the store may both have gone
            // since it was asked.
            if (!self || !store) {
                done(std::make_exception_ptr(RecordingAutomationUnavailable()));
                return;
            }
            // The user can start a recording by hand while the check runs, so the earlier test no
            // longer proves anything.
            if (store->isRecording()) {
                done(refusal("A recording started while sources were being checked."));
                return;
            }
            // Windows and microphones listed by a check that could not run
            // are no answer: what failed is.
            if (const auto failed = store->onboarding().permissions().startFailure()) {
                done(std::make_exception_ptr(CatalogError::invalid(*failed)));
                return;
            }
            // With no microphone in the request, the store's present selection stays.
            if (microphone) {
                // The reserved words come first: a device called "off" cannot
                // be chosen by its id.
                if (*microphone == RecordingMicrophoneEntity::offID) {
                    store->selectMicrophone(MicrophoneSelection::off());
                } else if (*microphone == RecordingMicrophoneEntity::systemDefaultID) {
                    store->selectMicrophone(MicrophoneSelection::systemDefault());
                } else {
                    // The list was replaced by the refresh just finished, so a device unplugged
                    // since the caller stored its id is refused here and not passed on to the
                    // recorder.
                    const auto& listed = store->microphones();
                    if (std::none_of(listed.begin(), listed.end(),
                                     [&](const MicrophoneChoice& choice) { return choice.id == *microphone; })) {
                        done(refusal("The selected microphone is unavailable. Choose it again in Shortcuts."));
                        return;
                    }
                    store->selectMicrophone(MicrophoneSelection::device(*microphone));
                }
            }
            if (window) {
                // Text that is not a valid number and a number missing from the refreshed list get
                // the same refusal, as neither names a window that can be recorded.
                const auto number = windowNumber(*window);
                const auto& listed = store->windows();
                if (!number || std::none_of(listed.begin(), listed.end(),
                                            [&](const WindowChoice& choice) { return choice.id == *number; })) {
                    done(refusal("The selected window is no longer available. Choose a current window (`Mirvak intent windows` lists them)."));
                    return;
                }
                // The setter is called only for a real change; naming the window already chosen
                // leaves the store untouched.
                if (store->windowID() != number) {
                    store->setWindowID(number);
                }
            }
            // Written after the microphone and window have passed, so a refusal of either leaves
            // the store's title as it was.
            if (title) {
                store->setTitle(*title);
            }
            // Taken once the choices above are in the store, and the same copy is used for the
            // setup checks and for the start, so what was checked is what gets started.
            const RecordingOptions options = store->recordingOptions();
            if (const auto problem = store->recordingSetupProblem(options)) {
                done(std::make_exception_ptr(CatalogError::invalid(*problem)));
                return;
            }
            // The window can be missing although one was chosen earlier: `refreshSources` clears a
            // choice that is no longer listed.
            if (options.requiresWindow() && !store->windowID()) {
                done(refusal("Choose a window in Mirvak or in the Start Recording action."));
                return;
            }
            // An old problem must go before the start. `waitForTransition` takes any problem it
            // sees for a failure of this command and would end on the old one.
            store->setProblem(std::nullopt);
            store->startRecording(false, options, false);
            RecorderStore* started = store.data();
            // `startRecording` returning proves nothing yet, so success is reported only when the
            // store can mark a moment. The predicate tests the weak pointer first, as it runs on
            // later polls.
            self->waitForTransition(
                *started, cancellation, [store] { return store && store->canMarkMoment(); },
                done);
        });
    });
}

// --- Pause, resume, stop -----------------------------------------------------------

void RecordingAutomation::pause(AutomationCancellation cancellation, Done done) {
    perform(Command::pause, std::move(cancellation), std::move(done));
}

void RecordingAutomation::resume(AutomationCancellation cancellation, Done done) {
    perform(Command::resume, std::move(cancellation), std::move(done));
}

void RecordingAutomation::stop(AutomationCancellation cancellation, Done done) {
    perform(Command::stop, std::move(cancellation), std::move(done));
}

// The shared path of pause, resume and stop. Each case checks its own precondition, gives the
// command and leaves in `reached` the condition that counts as finished; the wait after the switch
// is common to all.
void RecordingAutomation::perform(Command command, AutomationCancellation cancellation, Done done) {
    if (!admit(done)) {
        return;
    }
    QPointer<RecordingAutomation> self(this);
    recorderStore(cancellation, [self, command, cancellation, done](RecorderStore* store, std::exception_ptr failure) {
        if (failure) {
            done(failure);
            return;
        }
        // A command given in the middle of a transition would compete with it. The stop request
        // counts only while the store is recording and not paused, so one still set on a paused
        // recording does not block resume or stop.
        if (store->isQuitting() || store->startReservation() || (store->requestedStop() && store->isRecording() && !store->isPaused())) {
            done(refusal("Wait for the current recording transition to finish."));
            return;
        }
        store->setProblem(std::nullopt);
        QPointer<RecorderStore> guarded(store);
        std::function<bool()> reached;
        switch (command) {
        case Command::stop:
            if (!store->isRecording()) {
                done(refusal("Nothing is recording."));
                return;
            }
            store->stop(false);
            // Finished when the store no longer counts as recording; that the stop was requested
            // is not enough.
            reached = [guarded] { return guarded && !guarded->isRecording(); };
            break;
        case Command::pause:
            // Pausing needs a running process to stop, so a recording that has no process yet, or
            // is already paused, is refused.
            if (!store->process() || store->isPaused()) {
                done(refusal("Pause requires an active recording."));
                return;
            }
            store->stop(true);
            // Both parts are needed: the paused mark alone could be seen while the process is
            // still ending.
            reached = [guarded] { return guarded && guarded->isPaused() && !guarded->process(); };
            break;
        case Command::resume:
            if (!store->isPaused()) {
                done(refusal("Resume requires a paused recording."));
                return;
            }
            if (store->currentDetectionID() && store->detection() != nullptr) {
                // A detected meeting resumes through detection, which keeps
                // its occurrence in step.
                store->detection()->userResumed();
            } else {
                // Taken when the recording has no detection id, or when the store has no detection
                // coordinator to go through.
                store->resumeRecording();
            }
            // Leaving the paused state is only half of it; the store must also be able to mark a
            // moment again, the same sign that `start` waits for.
            reached = [guarded] { return guarded && guarded->canMarkMoment() && !guarded->isPaused(); };
            break;
        }
        self->waitForTransition(*store, cancellation, std::move(reached), done);
    });
}

// Polls up to 200 times, about twenty seconds at 100 ms. If the store is destroyed meanwhile, the
// predicates passed in stay false, so the wait ends by its limit or by cancellation.
void RecordingAutomation::waitForTransition(RecorderStore& store, AutomationCancellation cancellation,
                                            std::function<bool()> reached, Done done) {
    QPointer<RecorderStore> guarded(&store);
    AutomationPoll::run(
        sleeper_, std::move(cancellation), transitionWaitLimit,
        [guarded, reached = std::move(reached)](std::exception_ptr& failure) {
            // The problem is looked at before the goal, so a stop that ended the recording but
            // left a problem is reported as failed, with the store's own message.
            if (guarded && guarded->problem()) {
                failure = std::make_exception_ptr(CatalogError::invalid(guarded->problem()->message));
                return false;
            }
            return reached();
        },
        [] { return refusal("The recording action did not finish in time. Check Mirvak before retrying."); },
        std::move(done));
}

// --- Mark moment, lists, open -------------------------------------------------------

void RecordingAutomation::markMoment(AutomationCancellation cancellation, Done done) {
    // Does not go through `admit`, so a mark neither takes the flag nor keeps a later command from
    // starting.
    QPointer<RecordingAutomation> self(this);
    recorderStore(std::move(cancellation), [self, done](RecorderStore* store, std::exception_ptr failure) {
        if (failure) {
            done(failure);
            return;
        }
        // Tested after the wait for the store, so a command that began during that wait is noticed
        // too.
        if (self->commandInFlight_) {
            done(refusal("Another recording action is still in progress."));
            return;
        }
        // The uptime is read here, when the mark is handed over, and so does not include the wait
        // in the mark's age. The store calls `done` itself.
        store->markMomentAndWait(hostUptime(), done);
    });
}

// Brings the store's window and microphone lists up to date from an access check. While recording
// or quitting it changes nothing and still reports success, so queries answer with the lists the
// store already has, and `start` has to test for a recording itself.
void RecordingAutomation::refreshSources(RecorderStore& store, AutomationCancellation cancellation, Done done) {
    if (store.isRecording() || store.isQuitting()) {
        done(nullptr);
        return;
    }
    QPointer<RecorderStore> guarded(&store);
    const bool checking = store.recordingOptions().requiresWindow();
    store.onboarding().checkAccess(checking, [guarded, cancellation, done] {
        // The access check is not given the cancellation, so it is looked at once the check ends.
        // A cancelled request leaves the store's lists and window choice as they were.
        if (cancellation.isCancelled()) {
            done(std::make_exception_ptr(CancellationError()));
            return;
        }
        if (!guarded) {
            done(std::make_exception_ptr(RecordingAutomationUnavailable()));
            return;
        }
        // The state may have changed during the check. Leaving now keeps a recording that has just
        // begun from having its sources replaced.
        if (guarded->isRecording() || guarded->isQuitting()) {
            done(nullptr);
            return;
        }
        const OnboardingCoordinator& setup = guarded->onboarding();
        guarded->setWindows(setup.windows());
        guarded->setMicrophones(setup.microphones());
        // A choice must name a listed window. With window 42 chosen and only 7 and 9 in the new
        // list, the choice is cleared, and a start that needs a window then has to name one.
        if (const auto chosen = guarded->windowID()) {
            const auto& listed = guarded->windows();
            if (std::none_of(listed.begin(), listed.end(),
                             [&](const WindowChoice& choice) { return choice.id == *chosen; })) {
                guarded->setWindowID(std::nullopt);
            }
        }
        done(nullptr);
    });
}

// `list` is a plain function pointer, so only lambdas that capture nothing fit; the store reaches
// them as the argument. The template is used only in this source file, so its definition can stay
// here.
template <class Entity>
void RecordingAutomation::refreshedSources(AutomationCancellation cancellation, Answer<std::vector<Entity>> answer,
                                           std::vector<Entity> (*list)(const RecorderStore* store)) {
    QPointer<RecordingAutomation> self(this);
    recorderStore(cancellation, [self, cancellation, answer, list](RecorderStore* store, std::exception_ptr failure) {
        if (failure) {
            answer({}, failure);
            return;
        }
        QPointer<RecorderStore> guarded(store);
        self->refreshSources(*store, cancellation, [guarded, answer, list](std::exception_ptr refreshFailed) {
            if (refreshFailed) {
                answer({}, refreshFailed);
                return;
            }
            // The weak pointer may have become null during the refresh; each `list` has to accept
            // that.
            answer(list(guarded.data()), nullptr);
        });
    });
}

void RecordingAutomation::microphones(AutomationCancellation cancellation,
                                      Answer<std::vector<RecordingMicrophoneEntity>> answer) {
    refreshedSources<RecordingMicrophoneEntity>(
        std::move(cancellation), std::move(answer), [](const RecorderStore* store) {
            // The two fixed choices come first and are there even without a store. Two listed
            // devices therefore give four entries.
            std::vector<RecordingMicrophoneEntity> entities{RecordingMicrophoneEntity::systemDefault(),
                                                            RecordingMicrophoneEntity::off()};
            if (store) {
                for (const MicrophoneChoice& choice : store->microphones()) {
                    entities.push_back(RecordingMicrophoneEntity::make(choice));
                }
            }
            return entities;
        });
}

void RecordingAutomation::windows(AutomationCancellation cancellation,
                                  Answer<std::vector<RecordingWindowEntity>> answer) {
    refreshedSources<RecordingWindowEntity>(std::move(cancellation), std::move(answer),
                                            [](const RecorderStore* store) {
                                                // No fixed entries here: with the store gone, or no
                                                // windows listed, the answer is an empty list and
                                                // not a failure.
                                                std::vector<RecordingWindowEntity> entities;
                                                if (store) {
                                                    for (const WindowChoice& choice : store->windows()) {
                                                        entities.push_back(RecordingWindowEntity::make(choice));
                                                    }
                                                }
                                                return entities;
                                            });
}

// Waits twice, first for the store and then for its library, each up to `storeWaitLimit` checks.
// It takes no flag, so it can run beside a recording command.
void RecordingAutomation::openMeeting(std::string id, AutomationCancellation cancellation, Done done) {
    QPointer<RecordingAutomation> self(this);
    recorderStore(cancellation, [self, id, cancellation, done](RecorderStore* found, std::exception_ptr failure) {
        if (failure) {
            done(failure);
            return;
        }
        // An application started for this request has its store before it
        // has read the library: until then every meeting looks missing.
        QPointer<RecorderStore> store(found);
        // A store that has been destroyed also ends the polling, since it can never finish
        // loading; the final callback tells the two cases apart.
        AutomationPoll::run(
            self->sleeper_, cancellation, storeWaitLimit,
            [store](std::exception_ptr&) { return !store || store->archiveLoaded(); },
            [] { return std::make_exception_ptr(RecordingAutomationUnavailable()); },
            [self, store, id, done](std::exception_ptr notLoaded) {
                if (notLoaded || !self || !store) {
                    done(notLoaded ? notLoaded : std::make_exception_ptr(RecordingAutomationUnavailable()));
                    return;
                }
                self->showMeeting(*store, id, done);
            });
    });
}

// Maps the deep link's result to an answer. Without a way to present the window the link is not
// handled at all, so the store's selection does not change unseen.
void RecordingAutomation::showMeeting(RecorderStore& store, const std::string& id, const Done& done) {
    if (!presentMainWindow_) {
        done(refusal("Wait for Mirvak to finish opening, then try again."));
        return;
    }
    switch (store.handleDeepLink(MirvakDeepLink::meeting(id))) {
    case RecorderStore::deepLinkApplied:
        // The window comes forward only after the link was applied; a refused request leaves it
        // where it is.
        presentMainWindow_();
        done(nullptr);
        return;
    case RecorderStore::deepLinkMeetingNotListed:
        done(refusal("This link points to a meeting that isn\u2019t in your archive. It may have been moved to "
                     "Trash, deleted, or recorded on another Mac."));
        return;
    case RecorderStore::deepLinkRecording:
        done(refusal("Mirvak is recording. Open the link again after the recording ends."));
        return;
    default:
        // Any result other than the three above gets this answer.
        done(refusal("Finish or cancel what you\u2019re editing in Mirvak, then open the link again."));
        return;
    }
}

} // namespace mirvak
