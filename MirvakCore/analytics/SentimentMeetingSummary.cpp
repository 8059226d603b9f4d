/*
 * Merges the sentiment documents of a meeting into one summary, all within the constructor. One
 * pass over the documents collects utterances, speakers and flagged moments; the overview is then
 * computed over all utterances together, not averaged from the documents' own overviews. The
 * moments are cut to the strongest before they are sorted by time, since the time order would
 * otherwise decide which of equal scores survive.
 */
#include "MirvakCore/analytics/SentimentMeetingSummary.h"

#include "MirvakCore/analytics/SentimentAnalyzer.h"

#include <algorithm>
#include <map>
#include <set>

namespace mirvak {

namespace {

// A dominant score is above 0 whenever there is one, so a moment without any ranks last.
double dominantScore(const SentimentMeetingSummary::Moment& moment) {
    const auto strongest = moment.utterance.scores.dominant();
    return strongest ? strongest->second : 0;
}

} // namespace

SentimentMeetingSummary::SentimentMeetingSummary(const std::vector<SentimentDocument>& documents,
                                                 std::size_t momentLimit) {
    std::vector<UtteranceSentiment> all;
    std::map<std::string, std::string> names; // speaker key → name, later documents replacing earlier ones
    for (const SentimentDocument& document : documents) {
        all.insert(all.end(), document.utterances.begin(), document.utterances.end());
        for (const SpeakerSentiment& speaker : document.speakers) {
            // Filled before this document's moments are built, which look their speaker up here.
            // The keys are the bare ones, without the source prefix, because utterances carry them
            // in that form.
            names[speaker.key] = speaker.name;
        }
        for (SpeakerSentiment speaker : document.speakers) {
            speaker.key = document.sourceID + "|" + speaker.key;
            speakers.push_back(std::move(speaker));
        }
        for (const UtteranceSentiment& utterance : document.utterances) {
            if (utterance.flagged) {
                const auto name = names.find(utterance.speakerKey);
                moments.push_back(Moment{document.transcriptID, document.sourceID,
                                         name != names.end() ? name->second : std::string(), utterance});
            }
        }
        acousticAvailable = acousticAvailable || document.acousticAvailable;
    }
    overview = SentimentAnalyzer::overview(all);

    if (moments.size() > momentLimit) {
        // Points into `moments`, so that vector must not change until the ids to keep have been
        // copied out.
        std::vector<const Moment*> ranked;
        for (const Moment& moment : moments) {
            ranked.push_back(&moment);
        }
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const Moment* a, const Moment* b) { return dominantScore(*a) > dominantScore(*b); });
        std::set<std::string> kept;
        // The size check above guarantees enough ranked entries; a limit of 0 keeps no id and so
        // removes all moments.
        for (std::size_t index = 0; index < momentLimit; ++index) {
            kept.insert(ranked[index]->id());
        }
        std::erase_if(moments, [&](const Moment& moment) { return !kept.contains(moment.id()); });
    }
    std::stable_sort(moments.begin(), moments.end(), [](const Moment& a, const Moment& b) {
        if (a.utterance.start != b.utterance.start) {
            return a.utterance.start < b.utterance.start;
        }
        return a.id() < b.id();
    });
}

} // namespace mirvak
