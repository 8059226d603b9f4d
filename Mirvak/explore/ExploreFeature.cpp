#include "Mirvak/explore/ExploreFeature.h"

namespace mirvak {

namespace {

struct FeatureTexts {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

FeatureTexts textsOf(ExploreFeature feature) {
    switch (feature) {
    case ExploreFeature::people:
        return {"people", "People", "person.2"};
    case ExploreFeature::topics:
        return {"topics", "Topics", "number"};
    case ExploreFeature::series:
        return {"series", "Series", "repeat"};
    case ExploreFeature::rediscover:
        return {"rediscover", "Rediscover", "arrow.counterclockwise.circle"};
    case ExploreFeature::questions:
        return {"questions", "Questions", "questionmark.bubble"};
    case ExploreFeature::decisions:
        return {"decisions", "Decisions", "checkmark.seal"};
    case ExploreFeature::trackers:
        return {"trackers", "Trackers", "scope"};
    case ExploreFeature::glossary:
        return {"glossary", "Glossary", "character.book.closed"};
    case ExploreFeature::quotes:
        return {"quotes", "Quotes", "quote.opening"};
    case ExploreFeature::rhythm:
        return {"rhythm", "Rhythm", "chart.bar.xaxis"};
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

} // namespace mirvak
