/*
 * Converts a series' cadence and item kind to raw text and back, and gives cadences a display
 * title. Parsing keeps no table of its own: it walks a list of the enum's values and compares the
 * input with toString of each, so the two directions cannot disagree. An item's id builds on the
 * same raw text.
 */
#include "MirvakCore/explore/ExploreSeries.h"

#include <array>

namespace mirvak {
namespace {

// A cadence left out of this list would still convert to text but would never parse back. The size
// is written by hand, so a new enumerator means changing both.
constexpr std::array<ExploreSeries::Cadence, 5> allCadences{
    ExploreSeries::Cadence::daily, ExploreSeries::Cadence::weekly, ExploreSeries::Cadence::biweekly,
    ExploreSeries::Cadence::monthly, ExploreSeries::Cadence::irregular};

constexpr std::array<ExploreSeries::Item::Kind, 3> allItemKinds{
    ExploreSeries::Item::Kind::action, ExploreSeries::Item::Kind::question, ExploreSeries::Item::Kind::decision};

} // namespace

std::string ExploreSeries::Item::id() const {
    // The kind is part of the id so that one moment listed both as a question and as a decision
    // gets two different ids.
    return std::string(toString(kind)) + moment.id();
}

std::string_view toString(ExploreSeries::Cadence cadence) {
    switch (cadence) {
    case ExploreSeries::Cadence::daily:
        return "daily";
    case ExploreSeries::Cadence::weekly:
        return "weekly";
    case ExploreSeries::Cadence::biweekly:
        return "biweekly";
    case ExploreSeries::Cadence::monthly:
        return "monthly";
    case ExploreSeries::Cadence::irregular:
        return "irregular";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "irregular";
}

std::optional<ExploreSeries::Cadence> parseExploreSeriesCadence(std::string_view raw) {
    for (ExploreSeries::Cadence cadence : allCadences) {
        // The comparison is exact, so "Weekly" or " weekly" matches nothing and gives nullopt.
        if (toString(cadence) == raw) {
            return cadence;
        }
    }
    return std::nullopt;
}

std::string_view title(ExploreSeries::Cadence cadence) {
    switch (cadence) {
    case ExploreSeries::Cadence::daily:
        return "Daily";
    case ExploreSeries::Cadence::weekly:
        return "Weekly";
    case ExploreSeries::Cadence::biweekly:
        return "Every two weeks";
    case ExploreSeries::Cadence::monthly:
        return "Monthly";
    case ExploreSeries::Cadence::irregular:
        return "Irregular";
    }
    return "Irregular";
}

std::string_view toString(ExploreSeries::Item::Kind kind) {
    switch (kind) {
    case ExploreSeries::Item::Kind::action:
        return "action";
    case ExploreSeries::Item::Kind::question:
        return "question";
    case ExploreSeries::Item::Kind::decision:
        return "decision";
    }
    return "action";
}

std::optional<ExploreSeries::Item::Kind> parseExploreSeriesItemKind(std::string_view raw) {
    for (ExploreSeries::Item::Kind kind : allItemKinds) {
        if (toString(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
