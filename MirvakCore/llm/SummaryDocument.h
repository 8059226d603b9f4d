#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/llm/SummaryClaim.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/platform/Date.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mirvak {

// One stored, verified summary of a meeting, or of the passages of one
// speaker: a title, an overview and lists of topics, decisions, action
// items and open questions, every one a claim with quotes pinned to
// transcript utterances, plus the provenance that tells later whether the
// summary still fits its inputs.
//
// `generate` is the only way a document is made from a model's answer; it
// applies every input, structure and claim rule. `validate` re-applies them
// against the transcript revisions as they are now, so readers stop
// trusting a summary whose transcripts were corrected. Both are pure, keep
// no state and may run on any thread. Refusals are CatalogError::invalid
// with the message quoted at each rule; a malformed answer fails with the
// JSON decoder's own error.
struct SummaryDocument {
    // The model's answer, read by the shape of the answer schema
    // (`SummaryPrompt::schema`); keys it does not list are ignored.
    struct Generated {
        struct Claim {
            struct Citation {
                std::string id; // evidence id
                std::string quote;

                bool operator==(const Citation&) const = default;
                static Citation fromJSON(const nlohmann::json& json);
            };

            std::string text;
            std::vector<Citation> evidence;
            std::optional<std::string> owner;    // missing or null: absent
            std::optional<std::string> deadline; // missing or null: absent

            bool operator==(const Claim&) const = default;
            static Claim fromJSON(const nlohmann::json& json);
        };

        std::string title;
        Claim overview;
        std::vector<Claim> topics;
        std::vector<Claim> decisions;
        std::vector<Claim> actions;
        std::vector<Claim> questions;

        bool operator==(const Generated&) const = default;
        // Every key is required.
        static Generated fromJSON(const nlohmann::json& json);
    };

    static constexpr std::int64_t maximumIDCharacters = 128;
    static constexpr std::size_t maximumAnswerBytes = 2'000'000;
    static constexpr std::int64_t maximumTitleCharacters = 200;
    static constexpr std::size_t maximumClaimsPerList = 10'000;
    static constexpr std::int64_t maximumClaimCharacters = 4'000;
    static constexpr std::size_t maximumCitationsPerClaim = 2'048;

    std::int64_t schemaVersion = 1;
    std::string id; // 1 to 128 characters: letters, marks, digits, "-", "_"
    std::string meetingID;
    Date createdAt;
    std::string model;
    std::string modelFingerprint;
    std::string inputFingerprint;
    std::string promptVersion;
    // The distinct revisions of the evidence it was verified against,
    // ascending.
    std::vector<std::string> transcriptIDs;
    std::string title;
    SummaryClaim overview;
    std::vector<SummaryClaim> topics;
    std::vector<SummaryClaim> decisions;
    std::vector<SummaryClaim> actions;
    std::vector<SummaryClaim> questions;
    // Set for a summary of one speaker's passages.
    std::optional<std::string> speakerProfileID;

    bool operator==(const SummaryDocument&) const = default;

    // "speaker:" and the profile id, or "all-transcripts".
    std::string summarySourceID() const;

    // Builds a document from a model's answer (one JSON object) and the
    // exact evidence list the prompt showed, in this order:
    // 1. "Invalid summary inputs": an id that is empty, longer than 128
    //    characters or holds a scalar other than a letter, mark, digit, "-"
    //    or "_"; an answer over 2,000,000 bytes; no evidence; two evidence
    //    items with one id.
    // 2. The answer is decoded; its decoding error passes on.
    // 3. "Invalid summary structure": an empty title or one over 200
    //    characters (a title of spaces passes); a list of over 10,000 claims.
    // 4. The claim rules (`verifiedClaim`) on the overview, then every claim
    //    of topics, decisions, actions and questions in order.
    // The result has prompt version "summary/4", created now, every
    // evidence revision id (cited or not) and the claims in the answer's
    // order; no speaker profile.
    static SummaryDocument generate(const std::string& id, const std::string& data,
                                    const std::vector<SummaryEvidence>& evidence, const std::string& meetingID,
                                    const std::string& model, const std::string& modelFingerprint,
                                    const std::string& inputFingerprint);

    // Re-checks a saved document against the revisions it should rest on:
    // the speaker scope (when the document has a speaker profile), the
    // evidence of the revisions, the provenance ("Summary provenance does
    // not match its transcript inputs": schema version 1, a finite creation
    // time, a prompt version, every revision of the document's meeting,
    // exactly its transcript ids), each citation traced back to its
    // utterance (`tracedClaim`), and then `generate` on the traced answer,
    // whose result is dropped. The document is never changed.
    void validate(const std::vector<TranscriptDocument>& transcripts) const;

    // The claim rules of one generated claim, with the evidence by id:
    // 1. "A summary claim is missing supporting evidence": text blank after
    //    trimming, over 4,000 characters, no citation or over 2,048.
    // 2. "Summary contains an unknown citation or unsupported evidence
    //    quote": a citation of an unknown id, a blank quote, or a quote that
    //    does not occur in its item's text.
    // 3. "Summary states a date or number absent from its cited evidence":
    //    a weekday (English or Portuguese) or a number of the text that does
    //    not occur in the claim's quotes joined by spaces.
    // 4. "Summary invented an owner or deadline absent from its quoted
    //    evidence": an owner or deadline that is empty or does not occur in
    //    those quotes.
    using EvidenceIndex = std::unordered_map<std::string, const SummaryEvidence*>;
    static SummaryClaim verifiedClaim(const Generated::Claim& claim, const EvidenceIndex& evidence);

    // Traces a stored claim back to an evidence list: each citation takes
    // the first item with its revision and utterance, whose source, start
    // and end must equal the citation's exactly; else "Saved summary
    // citation does not match its original span". Quotes are not compared
    // here; the claim rules test them again.
    static Generated::Claim tracedClaim(const SummaryClaim& claim, const std::vector<SummaryEvidence>& evidence);

    // Strict reading of every key but `speakerProfileID` (missing or null:
    // absent); types only, no rule is applied. `createdAt` is ISO 8601 text.
    static SummaryDocument fromJSON(const nlohmann::json& json);
};

void to_json(nlohmann::json& json, const SummaryDocument& document);
// The answer's keys; an absent owner or deadline is left out.
void to_json(nlohmann::json& json, const SummaryDocument::Generated& generated);
void to_json(nlohmann::json& json, const SummaryDocument::Generated::Claim& claim);
void to_json(nlohmann::json& json, const SummaryDocument::Generated::Claim::Citation& citation);

} // namespace mirvak
