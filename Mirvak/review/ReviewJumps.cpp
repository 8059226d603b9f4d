/*
 * Turns a pick in the review column into a ReviewJump: it reads the caller's State and returns
 * what should change, touching neither the player nor a widget. Picks that move playback begin
 * with play(), which fills the request, and then add a transcript selection, a filter change or a
 * notice. selectSpeaker is the exception and builds its jump without a request. Nothing is kept
 * between calls, and the jump holds its own strings, so the lists in State need to live only as
 * long as the call.
 */
#include "Mirvak/review/ReviewJumps.h"

#include <algorithm>

namespace mirvak {

namespace {

// Start 10 with lead 3 gives 7; start 1.5 gives 0. With 0.0 as the first argument, std::max also
// turns a NaN start into 0.
double early(double start, double lead) {
    return std::max(0.0, start - lead);
}

ReviewJump play(const ReviewJumps::State& state, std::string sourceID, double start, bool startsPlaying) {
    ReviewJump jump;
    jump.request = PlaybackRequest::make(state.meetingID, std::move(sourceID), start);
    jump.startsPlaying = startsPlaying;
    return jump;
}

// Gives an empty list for a null pointer, so callers can search without a check. The list is
// static because callers hold the returned reference, and selectSpeaker its iterators too; a local
// one would dangle.
const std::vector<TranscriptDocument>& listOr(const std::vector<TranscriptDocument>* list) {
    static const std::vector<TranscriptDocument> none;
    return list ? *list : none;
}

} // namespace

// startsPlaying and speakerID are left out because they only qualify the request and the select
// filter.
bool ReviewJump::changesNothing() const {
    return !request && !selectTranscriptID && speakerFilter == SpeakerFilter::keep && !citationNotice &&
           !showsTranscript;
}

bool ReviewJumps::isLoaded(const State& state, const std::string& transcriptID) {
    const auto& transcripts = listOr(state.transcripts);
    return std::any_of(transcripts.begin(), transcripts.end(),
                       [&](const TranscriptDocument& document) { return document.id == transcriptID; });
}

bool ReviewJumps::isInSpeakerPassages(const State& state, const SummaryCitation& citation) {
    for (const TranscriptDocument& document : listOr(state.speakerDocuments)) {
        if (document.id != citation.transcriptID) {
            continue;
        }
        for (const TranscriptUtterance& utterance : document.utterances) {
            // Start and end are compared exactly, so a citation whose times were rounded falls
            // outside even when its utterance id matches.
            if (utterance.id == citation.utteranceID && utterance.start == citation.start &&
                utterance.end == citation.end) {
                return true;
            }
        }
    }
    return false;
}

ReviewJump ReviewJumps::moment(const State& state, const MomentPlayback& moment) {
    return play(state, moment.sourceID, moment.start, true);
}

ReviewJump ReviewJumps::actionItem(const State& state, const ActionItem& item) {
    // An item without an offset starts at 0; offset 12 gives 10.
    const double start = item.offset ? early(*item.offset, actionItemLead) : 0;
    return play(state, item.sourceID.value_or(state.microphone), start, false);
}

ReviewJump ReviewJumps::chatMessage(const State& state, double offset) {
    return play(state, state.microphone.empty() ? applicationAudioSourceID : state.microphone, offset, true);
}

ReviewJump ReviewJumps::insight(const State& state, double offset) {
    return play(state, state.microphone, offset, true);
}

ReviewJump ReviewJumps::chapter(const State& state, const MeetingChapter& chapter) {
    return play(state, state.microphone, chapter.start, true);
}

ReviewJump ReviewJumps::summaryCitation(const State& state, const SummaryCitation& citation) {
    ReviewJump jump = play(state, citation.sourceID, early(citation.start, citationLead), false);
    jump.speakerFilter = ReviewJump::SpeakerFilter::clear;
    if (isLoaded(state, citation.transcriptID)) {
        jump.selectTranscriptID = citation.transcriptID;
        // The outer optional is present and the inner one absent, which clears an earlier notice.
        // A plain std::nullopt would empty the outer one and leave the old notice standing.
        jump.citationNotice = std::optional<std::string>();
    } else {
        jump.citationNotice = std::optional<std::string>(missingRevisionNotice);
    }
    return jump;
}

ReviewJump ReviewJumps::sentimentMoment(const State& state, const SentimentMeetingSummary::Moment& moment) {
    ReviewJump jump = play(state, moment.sourceID, early(moment.utterance.start, citationLead), false);
    if (isLoaded(state, moment.transcriptID)) {
        jump.selectTranscriptID = moment.transcriptID;
    }
    return jump;
}

ReviewJump ReviewJumps::selectSpeaker(const State& state, const std::optional<std::string>& speakerID) {
    ReviewJump jump;
    // Two absent ids compare equal too, so deselecting with nobody selected changes nothing.
    if (speakerID == state.selectedSpeakerID) {
        return jump;
    }
    if (!speakerID) {
        jump.speakerFilter = ReviewJump::SpeakerFilter::clear;
        return jump;
    }
    jump.speakerFilter = ReviewJump::SpeakerFilter::select;
    jump.speakerID = *speakerID;
    jump.showsTranscript = true;
    // The filter and the open pane are already set, so without a matching profile only the choice
    // of revision is dropped.
    if (!state.profiles) {
        return jump;
    }
    const auto profile =
        std::find_if(state.profiles->begin(), state.profiles->end(),
                     [&](const MeetingSpeakerProfile& candidate) { return candidate.id == *speakerID; });
    if (profile == state.profiles->end()) {
        return jump;
    }
    const auto& transcripts = listOr(state.transcripts);
    // The newest revision of the speaker's source, as the pane lists them.
    const auto newest =
        std::find_if(transcripts.rbegin(), transcripts.rend(),
                     [&](const TranscriptDocument& document) { return document.sourceID == profile->sourceID; });
    if (newest != transcripts.rend()) {
        jump.selectTranscriptID = newest->id;
    }
    return jump;
}

ReviewJump ReviewJumps::speakerCitation(const State& state, const SummaryCitation& citation) {
    ReviewJump jump = play(state, citation.sourceID, citation.start, true);
    if (!isInSpeakerPassages(state, citation)) {
        jump.speakerFilter = ReviewJump::SpeakerFilter::clear;
    }
    if (isLoaded(state, citation.transcriptID)) {
        jump.selectTranscriptID = citation.transcriptID;
    }
    return jump;
}

} // namespace mirvak
