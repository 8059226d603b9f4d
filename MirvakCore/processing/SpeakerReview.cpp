/*
 * Groups the utterances of transcript revisions by speaker, using a hash key that stands for one
 * speaker in one source of one meeting. `latest` first picks the revision that counts for each
 * source; profiles, documents and playback plans are built on that choice. `key` ties them
 * together: a profile's id is the key of its utterances, so the same id selects passages in
 * `documents` and is checked in `validateScope`. A change to how the key is formed would cut
 * stored summaries off from their speakers.
 */
#include "MirvakCore/processing/SpeakerReview.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptSpeaker.h"
#include "MirvakCore/platform/Sha256.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace mirvak {

namespace {

constexpr const char* unknownSpeaker = "Unknown speaker";
constexpr const char* earlierSpeaker = "Earlier speaker";

// The length marks where each part ends: "ab" and "c" give "2:ab1:c", "a" and "bc" give "1:a2:bc",
// so different parts cannot run together into the same text.
std::string lengthPrefixed(const std::string& part) { return std::to_string(part.size()) + ":" + part; }

// These labels stand for several people at once, so a profile known only by one of them is not an
// individual.
bool isGroupLabel(const std::string& speaker) {
    return speaker == "Multiple speakers" || speaker == "Overlapping speakers";
}

// Whether `ancestor` lies on the parent chain of `descendant`.
bool isAncestor(const TranscriptDocument& ancestor, const TranscriptDocument& descendant,
                const std::unordered_map<std::string, const TranscriptDocument*>& index) {
    // Remembers the parents already visited, so that a cycle of parent links ends the walk instead
    // of looping forever.
    std::unordered_set<std::string> seen;
    const TranscriptDocument* current = &descendant;
    while (current->parentVersionID) {
        const std::string& parent = *current->parentVersionID;
        if (!seen.insert(parent).second) {
            return false;
        }
        // Compared before the lookup, so the ancestor is recognised by its id alone; only the
        // links in between must be found in the index.
        if (parent == ancestor.id) {
            return true;
        }
        const auto found = index.find(parent);
        if (found == index.end() || found->second->meetingID != descendant.meetingID ||
            found->second->sourceID != descendant.sourceID) {
            return false;
        }
        current = found->second;
    }
    return false;
}

} // namespace

std::string SpeakerReview::key(const TranscriptUtterance& utterance, const TranscriptDocument& revision) {
    // The id wins over the label, and the prefixes keep an id "x" and a label "x" apart. Renaming
    // a speaker that has an id therefore leaves the key as it was.
    const std::string label = utterance.speakerID ? "id:" + *utterance.speakerID
                              : utterance.speaker ? "label:" + *utterance.speaker
                                                  : "unknown";
    return sha256Hex(lengthPrefixed(revision.meetingID) + lengthPrefixed(revision.sourceID) + lengthPrefixed(label));
}

std::vector<TranscriptDocument> SpeakerReview::latest(const std::vector<TranscriptDocument>& revisions) {
    std::unordered_map<std::string, const TranscriptDocument*> index;
    for (const auto& revision : revisions) {
        index[revision.id] = &revision; // the later one wins
    }
    // Holds the best revision so far for each meeting and source; the pointers refer into
    // `revisions`, which stays unchanged throughout.
    std::map<std::string, const TranscriptDocument*> current;
    for (const auto& revision : revisions) {
        const std::string pair = revision.meetingID + ":" + revision.sourceID;
        const auto found = current.find(pair);
        if (found == current.end()) {
            current.emplace(pair, &revision);
            continue;
        }
        const TranscriptDocument& held = *found->second;
        // Ancestry is tested before the dates, so a descendant stays even if its ancestor carries
        // a later `createdAt`.
        if (isAncestor(revision, held, index)) {
            continue;
        }
        // For unrelated revisions the held one stays only if it is strictly newer; on equal times
        // the one later in the list takes over.
        if (isAncestor(held, revision, index) || !(held.createdAt > revision.createdAt)) {
            found->second = &revision;
        }
    }
    std::vector<TranscriptDocument> result;
    for (const auto& [pair, revision] : current) {
        result.push_back(*revision);
    }
    std::sort(result.begin(), result.end(),
              [](const TranscriptDocument& a, const TranscriptDocument& b) { return a.id < b.id; });
    return result;
}

std::vector<MeetingSpeakerProfile> SpeakerReview::profiles(const std::vector<TranscriptDocument>& revisions,
                                                           const std::vector<Source>& sources) {
    // `latest` leaves one revision per source and the key contains the source, so a profile
    // collects its passages from a single revision.
    std::unordered_map<std::string, MeetingSpeakerProfile> byKey;
    for (const auto& revision : latest(revisions)) {
        const auto source = std::find_if(sources.begin(), sources.end(),
                                         [&](const Source& candidate) { return candidate.id == revision.sourceID; });
        for (const auto& utterance : revision.utterances) {
            const std::string id = key(utterance, revision);
            auto& profile = byKey[id];
            profile.id = id;
            profile.sourceID = revision.sourceID;
            // Set anew by each utterance: where labels differ under one speaker id, the last
            // utterance decides the name. Without a matching source the utterance's own label is
            // used.
            profile.name = source == sources.end() ? utterance.speaker.value_or(unknownSpeaker)
                                                   : TranscriptSpeaker::name(utterance, source->kind);
            profile.isIndividual = utterance.speakerID.has_value() ||
                                   (utterance.speaker.has_value() && !isGroupLabel(*utterance.speaker));
            profile.passageCount += 1;
            profile.isHistorical = false;
        }
    }
    std::vector<MeetingSpeakerProfile> result;
    for (auto& [id, profile] : byKey) {
        result.push_back(std::move(profile));
    }
    // The map has no useful order; sorting by name and then id makes the result the same on each
    // call.
    std::sort(result.begin(), result.end(), [](const MeetingSpeakerProfile& a, const MeetingSpeakerProfile& b) {
        return a.name < b.name || (a.name == b.name && a.id < b.id);
    });
    return result;
}

std::vector<MeetingSpeakerProfile> SpeakerReview::profiles(const std::vector<TranscriptDocument>& revisions,
                                                           const std::vector<SummaryTrace>& summaries,
                                                           const std::vector<Source>& sources) {
    auto result = profiles(revisions, sources);
    std::set<std::string> collected;
    for (const auto& profile : result) {
        collected.insert(profile.id);
    }
    for (const auto& summary : summaries) {
        // The insert does two jobs: it skips speakers that are already current, and it lets only
        // the first of several summaries about the same earlier speaker add a profile.
        if (!summary.speakerProfileID || !collected.insert(*summary.speakerProfileID).second) {
            continue;
        }
        // Looks in the revisions the summary was made from, among them ones since replaced,
        // because the speaker may exist only there.
        const std::set<std::string> named(summary.transcriptIDs.begin(), summary.transcriptIDs.end());
        std::vector<TranscriptDocument> sources;
        for (const auto& revision : revisions) {
            if (named.count(revision.id) != 0) {
                sources.push_back(revision);
            }
        }
        const auto earlier = profiles(sources);
        const auto found = std::find_if(earlier.begin(), earlier.end(), [&](const MeetingSpeakerProfile& profile) {
            return profile.id == *summary.speakerProfileID;
        });
        // When those revisions no longer show the speaker, a placeholder with no passages keeps
        // the summary reachable under its profile id.
        MeetingSpeakerProfile historical =
            found != earlier.end()
                ? *found
                : MeetingSpeakerProfile{*summary.speakerProfileID, summary.overviewSourceID, earlierSpeaker, true, 0,
                                        true};
        // A profile found in the older revisions comes back marked as current, so the mark is set
        // here for both cases.
        historical.isHistorical = true;
        result.push_back(std::move(historical));
    }
    return result;
}

std::vector<TranscriptDocument> SpeakerReview::documents(const std::vector<TranscriptDocument>& revisions,
                                                         const std::string& profileID) {
    std::vector<TranscriptDocument> result;
    // Taken by value, because the utterances are cut out of this copy.
    for (auto revision : latest(revisions)) {
        // The key reads only the meeting and source ids of the revision, so it stays correct while
        // its utterances are being removed.
        std::erase_if(revision.utterances,
                      [&](const TranscriptUtterance& utterance) { return key(utterance, revision) != profileID; });
        if (!revision.utterances.empty()) {
            result.push_back(std::move(revision));
        }
    }
    return result;
}

void SpeakerReview::validateScope(const std::string& profileID, const std::vector<TranscriptDocument>& documents) {
    // The form check takes upper-case digits too, but the keys are compared exactly below. With no
    // documents at all the scope fails here, without a look at any passage.
    const bool wellFormed = profileID.size() == 64 &&
                            profileID.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    bool scoped = wellFormed && !documents.empty();
    for (const auto& revision : documents) {
        if (!scoped) {
            break;
        }
        scoped = !revision.utterances.empty() &&
                 std::all_of(revision.utterances.begin(), revision.utterances.end(),
                             [&](const TranscriptUtterance& utterance) { return key(utterance, revision) == profileID; });
    }
    if (!scoped) {
        throw CatalogError::invalid("Speaker summary contains passages outside its attributed speaker.");
    }
}

SpeakerPlaybackPlan SpeakerReview::playbackPlan(const Meeting& meeting, const std::vector<TranscriptDocument>& documents,
                                                const std::string& profileID,
                                                const std::optional<std::string>& microphoneID) {
    std::vector<SilenceSkipInterval> collected;
    // The qualified name is needed since the parameter `documents` hides the function. The call
    // also drops superseded revisions, so the caller may pass them all.
    for (const auto& revision : SpeakerReview::documents(documents, profileID)) {
        const auto source = std::find_if(meeting.sources.begin(), meeting.sources.end(),
                                         [&](const Source& candidate) { return candidate.id == revision.sourceID; });
        // Without a chosen microphone no microphone source counts; a revision whose source the
        // meeting does not list is passed over too.
        if (source == meeting.sources.end() || source->kind == "video" ||
            (source->kind == "microphone" && (!microphoneID || source->id != *microphoneID))) {
            continue;
        }
        std::vector<SilenceSkipInterval> recorded;
        for (const auto& segment : meeting.segments) {
            if (segment.sourceID == source->id) {
                // Segments store a start and a duration, whereas intervals need an end: start 30
                // and duration 12 give 30–42.
                recorded.push_back({segment.start, segment.start + segment.duration});
            }
        }
        std::vector<SilenceSkipInterval> speech;
        for (const auto& utterance : revision.utterances) {
            speech.push_back({utterance.start, utterance.end});
        }
        // Leaves out speech with no recording behind it: speech 10–20 over recordings 0–15 and
        // 18–30 gives 10–15 and 18–20.
        const auto heard = SpeakerPlaybackPlan(std::move(speech)).intersecting(std::move(recorded));
        collected.insert(collected.end(), heard.intervals().begin(), heard.intervals().end());
    }
    // Passages of different sources may overlap; the constructor sorts and merges them, so 10–15
    // and 12–18 become 10–18.
    return SpeakerPlaybackPlan(std::move(collected));
}

} // namespace mirvak
