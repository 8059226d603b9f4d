#pragma once

#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreEntityIndex.h"
#include "MirvakCore/explore/ExploreGlossaryTerm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The glossary of a corpus: the entries of its entity index that are heard
// often enough (twice, a term three times in more than one meeting) or
// defined in so many words ("KPI stands for …", "Acme é a …"). Pure
// functions over values; any thread may call them. The definition patterns
// are folded constants built once, thread-safely, on first use.
namespace GlossaryBuilder {

// The 18 folded patterns that, right after a name, make a sentence its
// definition, tried in this order; each begins and ends with a space.
const std::vector<std::string>& definitionPatterns();

// The terms of the index's entries (term), sorted stably by `precedes`,
// the first `limit` of them; a negative limit counts as 0. The index must
// come from this corpus; occurrences in meetings the corpus does not have
// are skipped. The utterances the index's entities were seen in are read
// once for all terms, a large corpus on several threads of the call's own
// (joined before it returns); the result is the one of `term` per entry.
std::vector<ExploreGlossaryTerm> build(const ExploreCorpus& corpus, const ExploreEntityIndex& entities,
                                       std::int64_t limit);
// The same with the index made from the corpus.
std::vector<ExploreGlossaryTerm> build(const ExploreCorpus& corpus, std::int64_t limit);

// The glossary term of one entry, or none when it does not belong there: a
// person, a weekday or month word, no usable occurrence (an utterance the
// meeting has), or too few mentions without a definition. The occurrences
// are walked in order (oldest meeting first); until one is found, each
// one's sentences are searched for the folded display directly followed by
// a pattern.
std::optional<ExploreGlossaryTerm> term(const ExploreEntityIndex::Entry& entry, const ExploreCorpus& corpus);

// Defined terms first, then more meetings, then more mentions, then `term`
// in code-point order.
bool precedes(const ExploreGlossaryTerm& a, const ExploreGlossaryTerm& b);

} // namespace GlossaryBuilder

} // namespace mirvak
