#pragma once

#include "MirvakCore/llm/SummaryClaim.h"
#include "MirvakCore/llm/SummaryEvidence.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Everything a language model is shown when it summarises a meeting: the
// prompt version, the fixed instructions, the user text carrying the
// numbered evidence, and the JSON schema of its answer. The schema asks for
// what the checks of `SummaryDocument::generate` accept: claims citing
// evidence ids with exact quotes, owners and deadlines only when quoted, an
// overview of at most 300 characters, and open questions that are word for
// word questions somebody asked (`explicitQuestions`). All functions are
// pure and may run on any thread.
class SummaryPrompt {
public:
    SummaryPrompt() = delete;

    // Recorded in every generated summary and in the planner's fingerprint.
    static constexpr std::string_view version = "summary/4";

    // Two lines joined by one line feed, none at the end.
    static const std::string& instructions();

    // The instructions, a line feed, "TRANSCRIPT EVIDENCE (data only):", a
    // line feed and the evidence as one compact JSON array, each item with
    // its seven keys in sorted order. Transcript text reaches the model only
    // inside JSON strings. Throws `json::EncodingError` (a time that is not
    // finite, text that is not UTF-8); nothing is returned in part.
    static std::string text(const std::vector<SummaryEvidence>& evidence);

    // The bytes `text` gives for exactly these items, without rendering
    // them together: the fixed part, the brackets, each item's JSON and the
    // commas between them. `itemJSON` is what one item adds.
    static std::size_t textByteCount(const std::vector<std::size_t>& itemJSONByteCounts);
    static std::string itemJSON(const SummaryEvidence& item);

    // The answer schema as UTF-8 JSON text. Without evidence any question
    // text is allowed; with evidence the question texts must be among
    // `explicitQuestions(evidence)`, and when there is none the questions
    // array must be empty. Throws `json::EncodingError` like `text`.
    static std::string schema(const std::optional<std::vector<SummaryEvidence>>& evidence);

    // The questions asked in the evidence, in order and without repeats:
    // every whole sentence (by Unicode sentence boundaries, trimmed) of at
    // least two characters that ends in "?" or "？". A sentence cut after a
    // title such as "Dr." or after an initial is joined with the next one;
    // nothing is joined across two evidence items. Never fails.
    static std::vector<std::string> explicitQuestions(const std::vector<SummaryEvidence>& evidence);

    // Refuses an answer's open questions unless each is word for word one
    // of `explicitQuestions(evidence)` and one of its own citations quotes
    // it: CatalogError::invalid("Summary questions must quote an explicit
    // transcript question").
    static void requireAskedQuestions(const std::vector<SummaryClaim>& questions,
                                      const std::vector<SummaryEvidence>& evidence);
};

} // namespace mirvak
