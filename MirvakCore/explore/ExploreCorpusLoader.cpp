#include "MirvakCore/explore/ExploreCorpusLoader.h"

#include "MirvakCore/archive/library/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Text.h"

#include <cmath>
#include <map>

namespace mirvak::ExploreCorpusLoader {
namespace {

void appendTrack(const TranscriptDocument& document, bool mine, std::vector<ExploreUtterance>& result) {
    for (const TranscriptUtterance& utterance : document.utterances) {
        std::string text = text::trimmed(utterance.text);
        if (text.empty() || !std::isfinite(utterance.start)) {
            continue;
        }
        const double end = std::max(std::isfinite(utterance.end) ? utterance.end : utterance.start, utterance.start);
        std::string speaker = othersName;
        if (mine) {
            speaker = yourName;
        } else if (utterance.speaker) {
            if (std::string named = text::trimmed(*utterance.speaker); !named.empty()) {
                speaker = std::move(named);
            }
        }
        result.push_back(ExploreUtterance{utterance.id, document.sourceID, utterance.start, end, std::move(text),
                                          std::move(speaker), mine});
    }
}

} // namespace

std::vector<ExploreUtterance> utterances(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts) {
    std::map<std::string, const TranscriptDocument*> newest;
    for (const TranscriptDocument& document : transcripts) {
        if (document.meetingID == meeting.id()) {
            newest[document.sourceID] = &document;
        }
    }
    auto transcriptOf = [&](const std::string& sourceID) -> const TranscriptDocument* {
        const auto found = newest.find(sourceID);
        return found == newest.end() ? nullptr : found->second;
    };
    auto isMicrophone = [&](const std::string& sourceID) {
        for (const Source& source : meeting.sources) {
            if (source.id == sourceID) {
                return source.kind == "microphone";
            }
        }
        return false;
    };

    const TranscriptDocument* mine = nullptr;
    if (meeting.primaryMic && isMicrophone(*meeting.primaryMic)) {
        mine = transcriptOf(*meeting.primaryMic);
    }
    for (const Source& source : meeting.sources) {
        if (mine == nullptr && source.kind == "microphone") {
            mine = transcriptOf(source.id);
        }
    }

    std::vector<ExploreUtterance> result;
    if (mine != nullptr) {
        appendTrack(*mine, true, result);
    }
    for (const Source& source : meeting.sources) {
        if (source.kind == "microphone" || source.kind == "video") {
            continue;
        }
        if (const TranscriptDocument* document = transcriptOf(source.id)) {
            appendTrack(*document, false, result);
        }
    }
    return result;
}

ExploreMeeting load(const Meeting& meeting, const std::filesystem::path& directory, bool analyzesLanguage) {
    (void)analyzesLanguage;
    ExploreMeeting result;
    result.id = meeting.id();
    result.title = meeting.title();
    result.startedAt = meeting.startedAt;
    result.duration = meeting.duration();
    if (meeting.calendarEvent) {
        result.calendarTitle = meeting.calendarEvent->title;
    }
    try {
        result.utterances = utterances(meeting, TranscriptArtifacts::loadAll(directory));
    } catch (const std::exception& error) {
        result.problems.push_back(std::string("Transcripts could not be read: ") + error.what());
    }
    ExploreMeeting::sortUtterances(result.utterances);
    return result;
}

} // namespace mirvak::ExploreCorpusLoader
