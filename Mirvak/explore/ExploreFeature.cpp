#include "Mirvak/explore/ExploreFeature.h"

namespace mirvak {

namespace {

struct FeatureTexts {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    std::string_view searchKeywords;
};

FeatureTexts textsOf(ExploreFeature feature) {
    switch (feature) {
    case ExploreFeature::people:
        return {"people", "People", "person.2",
                "contacts speakers attendees pessoas contatos participantes"};
    case ExploreFeature::topics:
        return {"topics", "Topics", "number",
                "themes keywords trends tópicos temas tendências"};
    case ExploreFeature::series:
        return {"series", "Series", "repeat",
                "recurring standup one-on-one recorrentes série"};
    case ExploreFeature::rediscover:
        return {"rediscover", "Rediscover", "arrow.counterclockwise.circle",
                "memories on this day review spaced repetition relembrar memórias revisão"};
    case ExploreFeature::questions:
        return {"questions", "Questions", "questionmark.bubble",
                "asked unanswered perguntas dúvidas"};
    case ExploreFeature::decisions:
        return {"decisions", "Decisions", "checkmark.seal",
                "decided agreed ledger decisões"};
    case ExploreFeature::trackers:
        return {"trackers", "Trackers", "scope",
                "keyword alerts mentions rastreadores menções"};
    case ExploreFeature::glossary:
        return {"glossary", "Glossary", "character.book.closed",
                "acronyms jargon terms glossário siglas termos"};
    case ExploreFeature::quotes:
        return {"quotes", "Quotes", "quote.opening",
                "highlights soundbites citações destaques"};
    case ExploreFeature::rhythm:
        return {"rhythm", "Rhythm", "chart.bar.xaxis",
                "load focus time back-to-back heatmap hours ritmo carga foco"};
    }
    return {};
}

} // namespace

std::string_view toString(ExploreFeature feature) { return textsOf(feature).raw; }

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

} // namespace mirvak
