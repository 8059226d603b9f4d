#pragma once

#include "MirvakCore/processing/PostRecordingProcessing.h"
#include "MirvakCore/processing/SummaryPreferences.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class Meeting;
struct ProcessingJob;
struct TranscriptDocument;

// The decisions of the post-recording processing panel, as plain functions
// over what the panel reads, so they are tested without a display.
namespace post_recording_rules {

// What the panel reads of the processing coordinator.
struct QueueState {
    std::vector<ProcessingJob> jobs;
    bool processingEnabled = false;
    SummaryPreferences summary;
};

// The meeting's stored request was confirmed for other summary settings
// (or the current ones cannot be fingerprinted): it counts as absent.
bool requestIsStale(const Meeting& meeting, const SummaryPreferences& current);

// The offer the panel shows; none shows nothing. A stale request is
// dropped, and with it the meeting's old jobs and automatic processing, so
// that the action is offered again.
std::optional<PostRecordingProcessing::Offer> offer(const Meeting& meeting,
                                                    const std::vector<TranscriptDocument>& transcripts,
                                                    bool hasSummary, const QueueState& queue);

// "Transcribe & summarize", "Transcribe" or "Summarize".
std::string actionTitle(const PostRecordingProcessing::Offer& request);
// The line above the request button; `requestable` is
// PostRecordingProcessing::canRequest of the entry's own meeting.
std::string explanation(const PostRecordingProcessing::Offer& request, bool requestable);
// "Queued for transcription", "Transcribing this meeting…" …; a queued
// line names why the queue waits when it cannot run work now.
std::string progressText(const PostRecordingProcessing::Progress& progress, bool canRunWork, bool trashing,
                         const std::string& statusText);
// Whether the offer shows a transcription of the meeting queued or
// running: the panel then says what the meeting's transcript waits for.
bool transcribes(const std::optional<PostRecordingProcessing::Offer>& offer);
// A summary for the AI provider sends transcript text away: the user
// confirms first. Transcription alone and the local model start at once.
bool needsConsent(const PostRecordingProcessing::Offer& request, const SummaryPreferences& summary);
std::string consentTitle(const PostRecordingProcessing::Offer& request);
std::string consentMessage(const PostRecordingProcessing::Offer& request, const SummaryPreferences& summary);

inline constexpr const char* summariesOffText =
    "Summaries are off. Turn on Summarize after transcription in Processing settings to create notes for this "
    "meeting.";
inline constexpr const char* failedText =
    "Processing this meeting failed. Retry it here or review the logs in Processing settings.";
inline constexpr const char* requestHelp =
    "Process only this meeting from its saved audio. Automatic processing settings stay unchanged.";

} // namespace post_recording_rules
} // namespace mirvak
