/*
 * Carries out the recording intents against whichever automation the lookup finds and puts the
 * outcome into words. An action intent maps its kind to one automation call, then turns success,
 * cancellation or any other failure into a result through one shared callback. The status intent
 * instead reads a snapshot, makes an entity of it and passes failures through unchanged. Both
 * finish by callback, perhaps after perform has returned.
 */
#include "Mirvak/recording/automation/RecordingIntents.h"

#include "MirvakCore/platform/Error.h"

namespace mirvak {

std::string_view RecordingActionIntent::title() const {
    switch (kind_) {
    case Kind::start:
        return "Start Recording";
    case Kind::pause:
        return "Pause Recording";
    case Kind::resume:
        return "Resume Recording";
    case Kind::stop:
        return "Stop Recording";
    case Kind::markMoment:
        return "Mark Moment";
    }
    // Reached only by a value outside the enumerators, since each Kind returns above. Leaving out
    // a default label lets compilers warn when a new Kind is not handled.
    return {};
}

std::string_view RecordingActionIntent::parameterSummary() const {
    switch (kind_) {
    case Kind::start:
        return "Start recording";
    case Kind::pause:
        return "Pause recording";
    case Kind::resume:
        return "Resume recording";
    case Kind::stop:
        return "Stop recording";
    case Kind::markMoment:
        return "Mark a moment";
    }
    return {};
}

std::string_view RecordingActionIntent::successDialog() const {
    switch (kind_) {
    case Kind::start:
        return "Recording started";
    case Kind::pause:
        return "Recording paused";
    case Kind::resume:
        return "Recording resumed";
    case Kind::stop:
        return "Recording stopped";
    case Kind::markMoment:
        return "Moment marked";
    }
    return {};
}

void RecordingActionIntent::perform(const RecordingActionsLookup& lookup, AutomationCancellation cancellation,
                                    Done done) const {
    // A copy, because the answer may come after this object is gone: the command line's intent
    // lives only until its timer callback returns.
    const RecordingActionIntent intent = *this;
    auto finish = [intent, done](std::exception_ptr failure) {
        if (!failure) {
            done({true, std::string(intent.successDialog())}, nullptr);
        } else if (isCancellation(failure)) {
            // Whatever form the cancellation took, the caller gets a plain CancellationError and
            // an empty result.
            done({}, std::make_exception_ptr(CancellationError()));
        } else {
            // A refusal is an answer, not a failure: done gets value false, the description as
            // dialog and a null exception.
            done({false, describe(failure)}, nullptr);
        }
    };
    lookup(cancellation, [intent, cancellation, finish](RecordingAutomationActions* actions, std::exception_ptr f) {
        if (f) {
            finish(f);
            return;
        }
        switch (intent.kind_) {
        case Kind::start:
            actions->start(intent.title_, intent.microphone_, intent.window_, cancellation, finish);
            return;
        case Kind::pause:
            actions->pause(cancellation, finish);
            return;
        case Kind::resume:
            actions->resume(cancellation, finish);
            return;
        case Kind::stop:
            actions->stop(cancellation, finish);
            return;
        case Kind::markMoment:
            actions->markMoment(cancellation, finish);
            return;
        }
    });
}

std::string GetRecorderStatusIntent::dialog(const RecorderStatusEntity& entity) {
    // With wholeSeconds() at 75 the sentence ends in "Elapsed time: 75 seconds."
    return "Mirvak is " + std::string(rawValue(entity.state)) + ". Elapsed time: " + std::to_string(entity.wholeSeconds()) + " seconds.";
}

void GetRecorderStatusIntent::perform(const RecordingActionsLookup& lookup, AutomationCancellation cancellation,
                                      Done done) const {
    lookup(cancellation, [cancellation, done](RecordingAutomationActions* actions, std::exception_ptr failure) {
        if (failure) {
            done({}, {}, failure);
            return;
        }
        actions->status(cancellation, [done](RecorderAutomationSnapshot snapshot, std::exception_ptr f) {
            if (f) {
                done({}, {}, f);
                return;
            }
            const RecorderStatusEntity entity = RecorderStatusEntity::make(snapshot);
            // Sentence and entity come from one snapshot, so they cannot disagree about state or
            // time.
            done(entity, dialog(entity), nullptr);
        });
    });
}

} // namespace mirvak
