#include "Mirvak/processing-views/PostRecordingProcessingRules.h"

#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/llm/SummaryProviderHandOver.h"

namespace mirvak::post_recording_rules {

using Offer = PostRecordingProcessing::Offer;
using Progress = PostRecordingProcessing::Progress;

namespace {

std::optional<std::string> fingerprintOf(const SummaryPreferences& summary) {
    try {
        return summary.settingsFingerprint();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string kindName(ProcessingKind kind) {
    switch (kind) {
    case ProcessingKind::transcription:
        return "transcription";
    case ProcessingKind::summary:
        return "summary";
    case ProcessingKind::diarization:
        return "speaker identification";
    case ProcessingKind::sentiment:
        return "sentiment signals";
    }
    return "transcription";
}

std::string runningText(ProcessingKind kind) {
    switch (kind) {
    case ProcessingKind::transcription:
        return "Transcribing this meeting…";
    case ProcessingKind::summary:
        return "Summarizing this meeting…";
    case ProcessingKind::diarization:
        return "Identifying speakers…";
    case ProcessingKind::sentiment:
        return "Processing this meeting…";
    }
    return "Processing this meeting…";
}

} // namespace

bool requestIsStale(const Meeting& meeting, const SummaryPreferences& current) {
    if (!meeting.postRecordingProcessing || !meeting.postRecordingProcessing->summarySettingsFingerprint) {
        return false;
    }
    const std::optional<std::string> fingerprint = fingerprintOf(current);
    return !fingerprint || *fingerprint != *meeting.postRecordingProcessing->summarySettingsFingerprint;
}

std::optional<Offer> offer(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts,
                           bool hasSummary, const QueueState& queue) {
    const std::optional<std::string> fingerprint = fingerprintOf(queue.summary);
    if (!requestIsStale(meeting, queue.summary)) {
        return PostRecordingProcessing::offer(meeting, transcripts, hasSummary, queue.jobs, queue.processingEnabled,
                                              queue.summary.enabled, fingerprint);
    }
    Meeting unrequested = meeting;
    unrequested.postRecordingProcessing.reset();
    return PostRecordingProcessing::offer(unrequested, transcripts, hasSummary, {}, false, queue.summary.enabled,
                                          fingerprint);
}

bool transcribes(const std::optional<Offer>& offer) {
    return offer && offer->kind == Offer::Kind::inProgress &&
           (offer->progress.kind == Progress::Kind::queued || offer->progress.kind == Progress::Kind::running) &&
           offer->progress.jobKind == ProcessingKind::transcription;
}

std::string actionTitle(const Offer& request) {
    if (request.hasTranscript) {
        return "Summarize";
    }
    return request.includesSummary ? "Transcribe & summarize" : "Transcribe";
}

std::string explanation(const Offer& request, bool requestable) {
    // A meeting recorded with transcription off can still hold transcripts
    // (transcribed on request, or before its request went stale): then the
    // offer is a summary, and the text must not say transcription is due.
    requestable = requestable && !request.hasTranscript;
    if (requestable && request.includesSummary) {
        return "Transcription was off when this meeting was recorded. You can still transcribe its saved audio and "
               "summarize it.";
    }
    if (requestable) {
        return "Transcription was off when this meeting was recorded. You can still transcribe its saved audio.";
    }
    if (request.hasTranscript) {
        return "This meeting has no summary yet. You can summarize just this meeting.";
    }
    if (request.includesSummary) {
        return "This meeting has no transcript or summary yet. You can process just this meeting.";
    }
    return "This meeting has no transcript yet. You can transcribe just this meeting.";
}

std::string progressText(const Progress& progress, bool canRunWork, bool trashing, const std::string& statusText) {
    const ProcessingKind kind = progress.jobKind.value_or(ProcessingKind::transcription);
    if (progress.kind == Progress::Kind::running) {
        return runningText(kind);
    }
    std::string text = "Queued for " + kindName(kind);
    if (!canRunWork || trashing) {
        text += " · " + statusText;
    }
    return text;
}

bool needsConsent(const Offer& request, const SummaryPreferences& summary) {
    return request.kind == Offer::Kind::request && request.includesSummary && summary.provider && *summary.provider == SummaryProvider::aiProvider;
}

std::string consentTitle(const Offer& request) {
    return actionTitle(request) + " this meeting?";
}

std::string consentMessage(const Offer& request, const SummaryPreferences& summary) {
    std::string message;
    if (!request.hasTranscript) {
        message = "Its saved audio is transcribed on this computer. ";
    }
    message += "The summary sends transcript text to " + SummaryProviderHandOver::destinationDescription(summary) +
               " " + SummaryProviderHandOver::apiKeyDescription(summary) +
               "; original audio and video stay on this computer.";
    message += " Only this meeting is processed; automatic processing settings stay unchanged.";
    return message;
}

} // namespace mirvak::post_recording_rules
