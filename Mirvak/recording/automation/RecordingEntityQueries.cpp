/*
 * Answers which recorder, window and microphone entities match a caller's identifiers by asking
 * the automation that a lookup finds. Each query is a chain of callbacks: the lookup yields the
 * actions or a failure, the actions yield a snapshot or a listing, and the caller's answer
 * receives the outcome. Nothing is kept between calls. The by-id window and microphone queries
 * fetch the whole list through suggestedEntities and filter it afterwards.
 */
#include "Mirvak/recording/automation/RecordingEntityQueries.h"

#include <algorithm>

namespace mirvak {

void RecorderStatusQuery::entities(const std::vector<std::string>& identifiers, const RecordingActionsLookup& lookup,
                                   AutomationCancellation cancellation, Answer answer) {
    // Checked before the lookup, so a list without the recorder's identifier, an empty one
    // included, is answered before this call returns and without waiting for the automation.
    if (std::find(identifiers.begin(), identifiers.end(), RecorderStatusEntity::identifier) == identifiers.end()) {
        answer({}, nullptr);
        return;
    }
    lookup(cancellation, [cancellation, answer](RecordingAutomationActions* actions, std::exception_ptr failure) {
        if (failure) {
            answer({}, failure);
            return;
        }
        actions->status(cancellation, [answer](RecorderAutomationSnapshot snapshot, std::exception_ptr f) {
            if (f) {
                answer({}, f);
                return;
            }
            answer({RecorderStatusEntity::make(snapshot)}, nullptr);
        });
    });
}

namespace {

template <class Entity>
std::vector<Entity> matching(std::vector<Entity> listed, const std::vector<std::string>& identifiers) {
    // Filtering the listing rather than walking the identifiers keeps the listing's order and
    // ignores repeats: a listing of 7, 8, 9 asked for 9, 7, 9, 4 leaves 7, 9.
    std::erase_if(listed, [&](const Entity& entity) {
        return std::find(identifiers.begin(), identifiers.end(), entity.id) == identifiers.end();
    });
    return listed;
}

} // namespace

void RecordingWindowQuery::suggestedEntities(const RecordingActionsLookup& lookup,
                                             AutomationCancellation cancellation, Answer answer) {
    lookup(cancellation, [cancellation, answer](RecordingAutomationActions* actions, std::exception_ptr failure) {
        if (failure) {
            answer({}, failure);
            return;
        }
        // The caller's answer goes in unwrapped, so it receives the listing or the failure just as
        // the automation gives it.
        actions->windows(cancellation, answer);
    });
}

void RecordingWindowQuery::entities(const std::vector<std::string>& identifiers, const RecordingActionsLookup& lookup,
                                    AutomationCancellation cancellation, Answer answer) {
    // The identifiers are copied into the callback because the answer may come after the caller's
    // vector is gone.
    suggestedEntities(lookup, std::move(cancellation),
                      [identifiers, answer](std::vector<RecordingWindowEntity> listed, std::exception_ptr failure) {
                          answer(failure ? std::vector<RecordingWindowEntity>{} : matching(std::move(listed), identifiers),
                                 failure);
                      });
}

void RecordingMicrophoneQuery::suggestedEntities(const RecordingActionsLookup& lookup,
                                                 AutomationCancellation cancellation, Answer answer) {
    lookup(cancellation, [cancellation, answer](RecordingAutomationActions* actions, std::exception_ptr failure) {
        if (failure) {
            answer({}, failure);
            return;
        }
        actions->microphones(cancellation, answer);
    });
}

void RecordingMicrophoneQuery::entities(const std::vector<std::string>& identifiers,
                                        const RecordingActionsLookup& lookup, AutomationCancellation cancellation,
                                        Answer answer) {
    suggestedEntities(lookup, std::move(cancellation),
                      [identifiers, answer](std::vector<RecordingMicrophoneEntity> listed, std::exception_ptr failure) {
                          // On a failure the listing is not looked at; the answer is an empty list
                          // with the failure beside it.
                          answer(failure ? std::vector<RecordingMicrophoneEntity>{}
                                         : matching(std::move(listed), identifiers),
                                 failure);
                      });
}

} // namespace mirvak
