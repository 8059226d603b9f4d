#pragma once

#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/llm/SummaryEvidence.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirvak {

// Hierarchical reduction of a long meeting: the section summaries made from
// the batches of `SummaryBatcher` become evidence for a reduce step, whose
// overview is merged back with the sections it cites, and the final
// document is stamped with the identity of the whole job. Stateless.
class SummaryHierarchy {
public:
    SummaryHierarchy() = delete;

    // One evidence item per section, in order: id and revision "part<i>",
    // source "section-summary", utterance "overview", span i ... i + 1, and
    // the text of the section's overview.
    static std::vector<SummaryEvidence> reductionInputs(const std::vector<SummaryDocument>& sections);

    // The merged document of a reduce step: title and model of `reduced`,
    // its overview text with every citation of each section it cites, the
    // sections' lists concatenated, exact repeats removed (first kept), the
    // sections' transcript ids, created now, no speaker profile. Throws
    // CatalogError::invalid "Unrelated summary sections cannot be combined"
    // (no parts, or a part of another meeting or model fingerprint) or
    // "Reduced overview cites an unknown section" (a citation of no
    // "part<i>", of an utterance other than "overview", or with a quote the
    // section's overview does not hold).
    static SummaryDocument combine(const SummaryDocument& reduced, const std::vector<SummaryDocument>& parts,
                                   const std::string& id, const std::string& inputFingerprint);

    // Asks the model for one reduce step: a summary of the given reduction
    // inputs under the given id ("reduce-<round>-<batch>").
    using ReduceStep =
        std::function<SummaryDocument(const std::string& id, const std::vector<SummaryEvidence>& evidence)>;

    // Reduces section summaries round by round until one remains, and
    // returns it (not yet identified). Each round calls `checkpoint`, cuts
    // the sections' reduction inputs into batches of `byteBudget`, and for
    // each batch either carries its single section over unchanged or
    // summarises its sections with `reduceStep` and merges the result with
    // them (`combine`, under the result's id). Pieces of one split overview
    // count once. Throws CatalogError::invalid "No summary sections were
    // produced" for no sections, "Summary model overviews are too large for
    // bounded reduction" when a round would not shrink (instead of looping
    // for ever), "Missing summary section" for a batch naming no section;
    // errors of the batcher, the step and `combine` pass on.
    static SummaryDocument reduce(std::vector<SummaryDocument> sections, std::int64_t byteBudget,
                                  const std::string& inputFingerprint, const ReduceStep& reduceStep,
                                  const std::function<void()>& checkpoint = {});

    // The same content under the job's identity: schema version 1, the id,
    // input fingerprint and transcript ids (distinct, ascending), no speaker
    // profile; everything else, the creation time included, unchanged.
    static SummaryDocument identify(const SummaryDocument& document, const std::string& id,
                                    const std::string& inputFingerprint, const std::vector<std::string>& transcriptIDs);
};

} // namespace mirvak
