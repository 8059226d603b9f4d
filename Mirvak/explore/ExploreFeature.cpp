/*
 * Keeps the texts of each Explore page in one switch, from which the public functions pick one
 * field apiece. Parsing has no table of its own: it compares the input with the raw value of each
 * listed page, so writing and reading a raw value cannot drift apart. A new page therefore needs a
 * case here and an entry in `allExploreFeatures`; without the entry its raw value would not parse.
 */
#include "Mirvak/explore/ExploreFeature.h"

namespace mirvak {

namespace {

// The views point at string literals, which live as long as the program, so the public functions
// may return them after this struct is gone.
struct FeatureTexts {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    std::string_view searchKeywords;
    std::string_view subtitle;
};

// There is no default case, so a compiler that checks enum switches can report a page without
// texts.
FeatureTexts textsOf(ExploreFeature feature) {
    switch (feature) {
    case ExploreFeature::people:
        return {"people", "People", "person.2",
                "contacts speakers attendees pessoas contatos participantes",
                "Who you meet and talk about, how often, and what with"};
    case ExploreFeature::topics:
        return {"topics", "Topics", "number",
                "themes keywords trends tópicos temas tendências",
                "Distinctive subjects across your meetings and how they move"};
    case ExploreFeature::series:
        return {"series", "Series", "repeat",
                "recurring standup one-on-one recorrentes série",
                "Recurring meetings: what to carry into the next one"};
    case ExploreFeature::rediscover:
        return {"rediscover", "Rediscover", "arrow.counterclockwise.circle",
                "memories on this day review spaced repetition relembrar memórias revisão",
                "Revisit what may still need you, and older meetings worth a look"};
    case ExploreFeature::questions:
        return {"questions", "Questions", "questionmark.bubble",
                "asked unanswered perguntas dúvidas",
                "Questions asked, what is still open, and what keeps coming back"};
    case ExploreFeature::decisions:
        return {"decisions", "Decisions", "checkmark.seal",
                "decided agreed ledger decisões",
                "What was decided, with context, status and restatements"};
    case ExploreFeature::trackers:
        return {"trackers", "Trackers", "scope",
                "keyword alerts mentions rastreadores menções",
                "Words and phrases you follow across every meeting"};
    case ExploreFeature::glossary:
        return {"glossary", "Glossary", "character.book.closed",
                "acronyms jargon terms glossário siglas termos",
                "Organizations, places, acronyms and terms, with your definitions"};
    case ExploreFeature::quotes:
        return {"quotes", "Quotes", "quote.opening",
                "highlights soundbites citações destaques",
                "Lines worth keeping: star, play, copy or share them"};
    case ExploreFeature::rhythm:
        return {"rhythm", "Rhythm", "chart.bar.xaxis",
                "load focus time back-to-back heatmap hours ritmo carga foco",
                "Meeting load, focus time, and when your meetings happen"};
    }
    // A value outside the enum's cases gets five empty views instead of undefined behaviour.
    return {};
}

} // namespace

std::string_view toString(ExploreFeature feature) { return textsOf(feature).raw; }

// Compares in list order: "series" fails against "people" and "topics" and matches third.
// "Series", the title, matches nothing, and neither does an empty string, since each listed page
// has a raw value.
std::optional<ExploreFeature> parseExploreFeature(std::string_view raw) {
    for (ExploreFeature feature : allExploreFeatures) {
        if (toString(feature) == raw) {
            return feature;
        }
    }
    return std::nullopt;
}

std::string_view exploreFeatureTitle(ExploreFeature feature) { return textsOf(feature).title; }

std::string_view exploreFeatureSymbol(ExploreFeature feature) { return textsOf(feature).symbol; }

std::string_view exploreFeatureSearchKeywords(ExploreFeature feature) { return textsOf(feature).searchKeywords; }

std::string_view exploreFeatureSubtitle(ExploreFeature feature) { return textsOf(feature).subtitle; }

} // namespace mirvak
