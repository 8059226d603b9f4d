#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace mirvak {

// The Explore pages, in the order the sidebar and the menus list them. The
// raw value of each is its case name.
enum class ExploreFeature { people,
                            topics,
                            series,
                            rediscover,
                            questions,
                            decisions,
                            trackers,
                            glossary,
                            quotes,
                            rhythm };

inline constexpr std::array<ExploreFeature, 10> allExploreFeatures{
    ExploreFeature::people, ExploreFeature::topics, ExploreFeature::series, ExploreFeature::rediscover,
    ExploreFeature::questions, ExploreFeature::decisions, ExploreFeature::trackers, ExploreFeature::glossary,
    ExploreFeature::quotes, ExploreFeature::rhythm};

std::string_view toString(ExploreFeature feature);
// Exactly one of the ten raw values (case-sensitive); nothing otherwise.
std::optional<ExploreFeature> parseExploreFeature(std::string_view raw);
// The page's title ("People") and symbol name ("person.2").
std::string_view exploreFeatureTitle(ExploreFeature feature);
std::string_view exploreFeatureSymbol(ExploreFeature feature);
// English and Portuguese words a search for the page may use ("contacts
// speakers attendees pessoas contatos participantes").
std::string_view exploreFeatureSearchKeywords(ExploreFeature feature);
// The line under the page's title in its header ("Who you meet and talk
// about, how often, and what with").
std::string_view exploreFeatureSubtitle(ExploreFeature feature);

} // namespace mirvak
