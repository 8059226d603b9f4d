#pragma once

#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreDecision.h"
#include "MirvakCore/explore/ExploreEntityIndex.h"
#include "MirvakCore/explore/ExploreGlossaryTerm.h"
#include "MirvakCore/explore/ExplorePerson.h"
#include "MirvakCore/explore/ExploreQuestion.h"
#include "MirvakCore/explore/ExploreQuote.h"
#include "MirvakCore/explore/ExploreSeries.h"
#include "MirvakCore/explore/ExploreTopic.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <vector>

namespace mirvak {

// Everything one Explore build produces, for every page to read. Made once
// on the build service and never edited afterwards; the model and the pages
// share it through a pointer to const, so any thread may read it.
struct ExploreSnapshot {
    ExploreCorpus corpus;
    ExploreEntityIndex entities;
    std::vector<ExplorePerson> people;
    std::vector<ExploreTopic> topics;
    std::vector<ExploreSeries> series;
    std::vector<ExploreQuestion> questions;
    // Similar questions asked in several meetings, as positions in
    // `questions` (QuestionLedger::recurringPositions).
    std::vector<std::vector<std::uint32_t>> recurringQuestions;
    std::vector<ExploreDecision> decisions;
    std::vector<ExploreGlossaryTerm> glossary;
    std::vector<ExploreQuote> quotes;
    // The time the build was made for.
    Date builtAt;
};

} // namespace mirvak
