#include "tests/MirvakCore/explore/CasedTracks.h"

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/explore/TranscriptCasing.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "MirvakCore/platform/Uuid.h"

namespace mirvak::test {

namespace fs = std::filesystem;

std::map<std::string, std::vector<std::string>> transcribedTracks(const Archive& archive,
                                                                  const std::map<std::string, std::vector<std::string>>& heard,
                                                                  const std::vector<std::string>& order) {
    const std::vector<Source> sources{{"mic", "Microphone", "microphone"}, {"app", "Zoom", "audio"}};
    Meeting meeting("Review", 0, sources, "mic");
    meeting.state = SessionState::finalized;
    const fs::path directory = archive.create(meeting);
    for (const std::string& source : order) {
        std::vector<TranscriptUtterance> utterances;
        for (const std::string& text : heard.at(source)) {
            const auto at = static_cast<double>(utterances.size());
            utterances.push_back(
                {source + std::to_string(utterances.size()), at, at + 1, text, std::nullopt, std::nullopt});
        }
        TranscriptCasing::forMeeting(directory).apply(utterances);
        TranscriptArtifacts::save(TranscriptDocument(Uuid::random().text(), meeting.id(), source,
                                                     "pocketsphinx-en-us", "en", std::move(utterances)),
                                  directory);
    }
    std::vector<TranscriptDocument> revisions = TranscriptArtifacts::loadAll(directory);
    const std::vector<std::string> names = TranscriptCasing::unlistedNamesRead(revisions);
    std::map<std::string, std::vector<std::string>> texts;
    for (TranscriptDocument& revision : revisions) {
        TranscriptCasing::writeNames(EnglishWordList::system(), names, revision.utterances);
        for (const TranscriptUtterance& utterance : revision.utterances) {
            texts[revision.sourceID].push_back(utterance.text);
        }
    }
    return texts;
}

} // namespace mirvak::test
