// The review screen's sentiment: the readings stored beside each transcript
// revision. Sentiment is optional, so a missing reading is no problem, and
// one unusable reading is reported without hiding the others.

#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/analytics/SentimentArtifacts.h"
#include "MirvakCore/archive/library/store/CatalogError.h"

namespace mirvak {

namespace {

constexpr std::size_t summaryMomentLimit = 20;

} // namespace

std::future<MeetingSentiment> CatalogService::sentiment(ArchiveEntry entry, SharedList<TranscriptDocument> transcripts,
                                                        std::stop_token stop) {
    return perform(std::move(stop), [this, entry = std::move(entry),
                                     transcripts = std::move(transcripts)](const Cancellation& cancellation) {
        return sentimentNow(entry, transcripts, cancellation);
    });
}

// Works in two passes: the first loads and checks the reading of each revision, the second picks
// one reading per track for the summary. A revision whose reading fails adds a line to the
// problems and takes no part in the second pass.
MeetingSentiment CatalogService::sentimentNow(const ArchiveEntry& entry,
                                              const std::vector<TranscriptDocument>& transcripts,
                                              const Cancellation& cancellation) const {
    MeetingSentiment result;
    std::map<std::string, SentimentDocument> readings; // by revision id
    for (const TranscriptDocument& revision : transcripts) {
        cancellation.check();
        std::optional<SentimentDocument> reading;
        try {
            reading = SentimentArtifacts::load(revision.id, entry.directory);
            // The reading was found by revision id alone, so its own meeting and track are
            // compared too. The throw lands in the handler below and becomes a problem of this
            // revision only.
            if (reading && (reading->meetingID != entry.meeting.id() || reading->sourceID != revision.sourceID)) {
                throw CatalogError::invalid("The signals belong to a different meeting or track.");
            }
        } catch (const CancellationError&) {
            // A cancel must end the whole request, not be listed as one revision's problem.
            throw;
        } catch (const std::exception& error) {
            result.problems.push_back("Sentiment signals for revision " + revision.id + ": " + describe(error));
            continue;
        }
        if (!reading) {
            continue;
        }
        std::map<std::string, UtteranceSentiment> flagged;
        for (const UtteranceSentiment& utterance : reading->utterances) {
            if (utterance.flagged) {
                flagged.emplace(utterance.utteranceID, utterance); // the first of a repeated id stays
            }
        }
        // A reading without flagged passages leaves no entry here, yet still counts for the
        // summary.
        if (!flagged.empty()) {
            result.flagged[revision.id] = std::move(flagged);
        }
        // This moves the reading away, so it comes after the flagged passages have been copied
        // out.
        readings.insert_or_assign(revision.id, std::move(*reading));
    }

    // Per track, the newest revision on screen that has a reading.
    std::vector<SentimentDocument> inputs;
    for (const Source& source : entry.meeting.sources) {
        if (source.kind == "video") {
            continue;
        }
        // Walking backwards finds the newest only if the transcripts are listed oldest first. With
        // revisions r1, r2 and r3 of a track and readings for r1 and r2, r3 is passed over, r2 is
        // taken and the break leaves r1 out.
        for (auto revision = transcripts.rbegin(); revision != transcripts.rend(); ++revision) {
            if (revision->sourceID != source.id) {
                continue;
            }
            if (const auto reading = readings.find(revision->id); reading != readings.end()) {
                inputs.push_back(reading->second);
                break;
            }
        }
    }
    // Without any reading the summary stays unset, which differs from a summary of nothing.
    if (!inputs.empty()) {
        result.summary.emplace(inputs, summaryMomentLimit);
    }
    cancellation.check();
    return result;
}

} // namespace mirvak
