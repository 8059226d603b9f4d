/*
 * Shrinks a list of section summaries to one by repeated rounds. Each round turns the sections'
 * overview texts into evidence items, has them cut into batches, asks the callback for one summary
 * of each batch that holds several sections, and merges the answer with those sections. Answers
 * and sections are linked only by keys built from list positions, so a list must keep its order
 * between building the evidence and resolving the citations. Merging replaces citations of section
 * overviews with the citations those overviews carry themselves, so the result points at the
 * original sources again.
 */
#include "MirvakCore/llm/SummaryHierarchy.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/llm/SummaryBatcher.h"
#include "MirvakCore/llm/SummaryMatchingForm.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

namespace mirvak {

namespace {

// The key says only where a section stands in one particular list. The same key can mean different
// sections in the list of a round and in the children of one batch.
std::string partID(std::size_t index) {
    return "part" + std::to_string(index);
}

// The shifted seed makes the result depend on the order of the calls, so a text moved from one
// field to another as a rule gives a different hash.
void mix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Equal numbers must hash equally, or the set in withoutRepeats could miss a repeat.
void mix(std::size_t& seed, double value) {
    mix(seed, std::hash<double>{}(value == 0 ? 0.0 : value)); // -0 equals +0
}

void mix(std::size_t& seed, const std::string& value) {
    mix(seed, std::hash<std::string>{}(value));
}

// Citations that compare equal must get the same hash, so a field may be mixed in only if the
// comparison looks at it too.
std::size_t hashOf(const SummaryCitation& citation) {
    std::size_t seed = 0;
    mix(seed, citation.transcriptID);
    mix(seed, citation.sourceID);
    mix(seed, citation.utteranceID);
    mix(seed, citation.start);
    mix(seed, citation.end);
    mix(seed, citation.quote);
    return seed;
}

std::size_t hashOf(const SummaryClaim& claim) {
    std::size_t seed = 0;
    mix(seed, claim.text);
    // The flag keeps a missing owner apart from an empty one, since value_or gives an empty string
    // for both.
    for (const auto* detail : {&claim.owner, &claim.deadline}) {
        mix(seed, static_cast<std::size_t>(detail->has_value()));
        mix(seed, detail->value_or(std::string()));
    }
    for (const SummaryCitation& citation : claim.evidence) {
        mix(seed, hashOf(citation));
    }
    return seed;
}

// Keeps the first of values equal in every field, in order. Lists of a
// reduce step hold the claims of all its sections, so repeats are found by
// hash rather than by comparing every pair.
template <class T>
std::vector<T> withoutRepeats(std::vector<T> values) {
    // The set stores pointers, so hashing and comparing must look through them; by default it
    // would compare addresses and find no repeats.
    struct Hash {
        std::size_t operator()(const T* value) const { return hashOf(*value); }
    };
    struct Equal {
        bool operator()(const T* a, const T* b) const { return *a == *b; }
    };
    std::unordered_set<const T*, Hash, Equal> seen;
    // Marking and moving are two passes because the set compares new values with earlier ones
    // through its pointers. Moving a value out during the first pass would leave later repeats
    // nothing to match.
    std::vector<bool> keep(values.size(), false);
    for (std::size_t index = 0; index < values.size(); ++index) {
        // For the values A, B, A the flags become true, true, false, and the result is A, B.
        keep[index] = seen.insert(&values[index]).second;
    }
    std::vector<T> kept;
    kept.reserve(seen.size());
    for (std::size_t index = 0; index < values.size(); ++index) {
        if (keep[index]) {
            kept.push_back(std::move(values[index]));
        }
    }
    return kept;
}

std::vector<std::string> distinctSorted(const std::vector<std::string>& ids) {
    const std::set<std::string> distinct(ids.begin(), ids.end());
    return {distinct.begin(), distinct.end()};
}

} // namespace

std::vector<SummaryEvidence> SummaryHierarchy::reductionInputs(const std::vector<SummaryDocument>& sections) {
    // Only the overview text goes to the next step. Topics, decisions, actions and questions are
    // not shown to it; combine carries them over from the sections.
    std::vector<SummaryEvidence> inputs;
    inputs.reserve(sections.size());
    for (std::size_t index = 0; index < sections.size(); ++index) {
        inputs.push_back(SummaryEvidence{
            .id = partID(index),
            .transcriptID = partID(index),
            .sourceID = "section-summary",
            .utteranceID = "overview",
            .start = static_cast<double>(index),
            .end = static_cast<double>(index + 1),
            .text = sections[index].overview.text,
        });
    }
    return inputs;
}

SummaryDocument SummaryHierarchy::combine(const SummaryDocument& reduced, const std::vector<SummaryDocument>& parts,
                                          const std::string& id, const std::string& inputFingerprint) {
    // An empty list is tested separately because all_of is true for it.
    const bool related =
        !parts.empty() && std::all_of(parts.begin(), parts.end(), [&](const SummaryDocument& part) {
            return part.meetingID == reduced.meetingID && part.modelFingerprint == reduced.modelFingerprint;
        });
    if (!related) {
        throw CatalogError::invalid("Unrelated summary sections cannot be combined");
    }
    // These keys equal the ones reductionInputs gave the model only if parts is the same list in
    // the same order.
    std::map<std::string, const SummaryDocument*> byKey;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        byKey.emplace(partID(index), &parts[index]);
    }

    std::vector<SummaryCitation> collected;
    // One citation of a section brings in all citations of that section's overview. If "part1" is
    // cited twice, its citations are collected twice and the repeats are dropped below.
    for (const SummaryCitation& citation : reduced.overview.evidence) {
        const auto part = byKey.find(citation.transcriptID);
        // The lookup is tested first, since the quote check reads through the found entry. Quotes
        // are compared in matching form, so differences in case and spacing are accepted.
        if (part == byKey.end() || citation.utteranceID != "overview" ||
            !summaryTextOccurs(citation.quote, part->second->overview.text)) {
            throw CatalogError::invalid("Reduced overview cites an unknown section");
        }
        const auto& cited = part->second->overview.evidence;
        collected.insert(collected.end(), cited.begin(), cited.end());
    }

    SummaryDocument merged;
    merged.schemaVersion = 1;
    merged.id = id;
    merged.inputFingerprint = inputFingerprint;
    merged.meetingID = reduced.meetingID;
    merged.model = reduced.model;
    merged.modelFingerprint = reduced.modelFingerprint;
    merged.promptVersion = reduced.promptVersion;
    merged.title = reduced.title;
    merged.createdAt = Date::now();
    std::vector<std::string> transcriptIDs;
    // Every part adds its lists, even one the reduced overview does not cite; otherwise its
    // decisions and actions would vanish. Lists in the reduced answer itself are not used.
    for (const SummaryDocument& part : parts) {
        transcriptIDs.insert(transcriptIDs.end(), part.transcriptIDs.begin(), part.transcriptIDs.end());
        merged.topics.insert(merged.topics.end(), part.topics.begin(), part.topics.end());
        merged.decisions.insert(merged.decisions.end(), part.decisions.begin(), part.decisions.end());
        merged.actions.insert(merged.actions.end(), part.actions.begin(), part.actions.end());
        merged.questions.insert(merged.questions.end(), part.questions.begin(), part.questions.end());
    }
    merged.transcriptIDs = distinctSorted(transcriptIDs);
    merged.overview.text = reduced.overview.text;
    merged.overview.owner = reduced.overview.owner;
    merged.overview.deadline = reduced.overview.deadline;
    merged.overview.evidence = withoutRepeats(std::move(collected));
    // The list is moved into the by-value parameter before the result is assigned back, so reading
    // and writing the same member do not collide.
    merged.topics = withoutRepeats(std::move(merged.topics));
    merged.decisions = withoutRepeats(std::move(merged.decisions));
    merged.actions = withoutRepeats(std::move(merged.actions));
    merged.questions = withoutRepeats(std::move(merged.questions));
    return merged;
}

SummaryDocument SummaryHierarchy::reduce(std::vector<SummaryDocument> sections, std::int64_t byteBudget,
                                         const std::string& inputFingerprint, const ReduceStep& reduceStep,
                                         const std::function<void()>& checkpoint) {
    if (sections.empty()) {
        throw CatalogError::invalid("No summary sections were produced");
    }
    // A single section skips the loop and is returned without a checkpoint or a model call.
    for (std::size_t round = 0; sections.size() > 1; ++round) {
        if (checkpoint) {
            checkpoint();
        }
        const std::vector<SummaryEvidence> inputs = reductionInputs(sections);
        const auto batches = SummaryBatcher::partition(inputs, byteBudget);
        // Each batch gives one entry of the next list, so fewer batches than sections means every
        // round shrinks it. Five sections in three batches leave three; five in five batches would
        // leave five and never end.
        if (batches.size() >= sections.size()) {
            throw CatalogError::invalid("Summary model overviews are too large for bounded reduction");
        }
        std::map<std::string, const SummaryDocument*> byKey;
        for (std::size_t index = 0; index < sections.size(); ++index) {
            byKey.emplace(inputs[index].transcriptID, &sections[index]);
        }
        std::vector<SummaryDocument> next;
        next.reserve(batches.size());
        for (std::size_t batch = 0; batch < batches.size(); ++batch) {
            std::vector<SummaryDocument> children;
            std::set<std::string> named;
            for (const SummaryEvidence& item : batches[batch]) {
                // A section whose pieces fall into two batches becomes a child of both. Its
                // repeated claims are removed when the two results meet in a later combine.
                if (!named.insert(item.transcriptID).second) {
                    continue;
                }
                const auto section = byKey.find(item.transcriptID);
                if (section == byKey.end()) {
                    throw CatalogError::invalid("Missing summary section");
                }
                children.push_back(*section->second);
            }
            if (children.size() == 1) {
                next.push_back(std::move(children.front()));
                continue;
            }
            // The children are numbered afresh: sections 3 and 4 of the round are shown to the
            // model as "part0" and "part1". combine gets the same children list and so resolves
            // the keys correctly.
            const SummaryDocument reduced =
                reduceStep("reduce-" + std::to_string(round) + "-" + std::to_string(batch), reductionInputs(children));
            next.push_back(combine(reduced, children, reduced.id, inputFingerprint));
        }
        // The old list is replaced only now because byKey points into it throughout the round.
        sections = std::move(next);
    }
    return std::move(sections.front());
}

SummaryDocument SummaryHierarchy::identify(const SummaryDocument& document, const std::string& id,
                                           const std::string& inputFingerprint,
                                           const std::vector<std::string>& transcriptIDs) {
    // A lone section still has its own id and fingerprint here, and a merged document has the id
    // of its last reduce step, so the job's values are written over them.
    SummaryDocument identified = document;
    identified.schemaVersion = 1;
    identified.id = id;
    identified.inputFingerprint = inputFingerprint;
    identified.transcriptIDs = distinctSorted(transcriptIDs);
    identified.speakerProfileID.reset();
    return identified;
}

} // namespace mirvak
