/*
 * Turns a snapshot's quotes, the user's starred and hidden ids, a filter and a search text into
 * the board's order, texts, symbols and edits. Nothing is kept between calls: the functions work
 * from their arguments, and the edits go through ExploreUserStore::update. A filter makes a round
 * trip through the settings as text: rawValue gives the text, and filter reads it back through
 * parse. visible brings the hidden ids, kept and matches together and then sorts; its result
 * points into the vector passed in, so that vector must outlive it unchanged.
 */
#include "Mirvak/explore-views/ExploreQuotesRules.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/explore-views/ExploreMatches.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/ui/SpringEasing.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

// These texts are what the settings hold, so changing one makes an already stored choice read as
// Filter::all. The return after the switch covers a value outside the enumerators.
std::string_view ExploreQuotesRules::rawValue(Filter filter) {
    switch (filter) {
    case Filter::all:
        return "all";
    case Filter::starred:
        return "starred";
    case Filter::moments:
        return "moments";
    case Filter::mine:
        return "mine";
    }
    return "all";
}

std::string_view ExploreQuotesRules::label(Filter filter) {
    switch (filter) {
    case Filter::all:
        return "All";
    case Filter::starred:
        return "Starred";
    case Filter::moments:
        return "Marked";
    case Filter::mine:
        return "Yours";
    }
    return "All";
}

// Goes through the filters array and not the enum itself, so a new filter must be added there and
// in rawValue before it can be read back. The comparison is exact: "mine" parses, "Mine" does not.
std::optional<ExploreQuotesRules::Filter> ExploreQuotesRules::parse(std::string_view raw) {
    for (Filter each : filters) {
        if (rawValue(each) == raw) {
            return each;
        }
    }
    return std::nullopt;
}

ExploreQuotesRules::Filter ExploreQuotesRules::filter(const UserDefaults& defaults) {
    const std::optional<std::string> stored = defaults.string(filterKey);
    return stored ? parse(*stored).value_or(Filter::all) : Filter::all;
}

bool ExploreQuotesRules::kept(Filter filter, const ExploreQuote& quote, bool starred) {
    switch (filter) {
    case Filter::all:
        return true;
    case Filter::starred:
        return starred;
    case Filter::moments:
        // Goes by where the quote came from, independent of stars and speaker.
        return quote.origin == ExploreQuote::Origin::moment;
    case Filter::mine:
        // The exact text: "you" or "You (host)" is somebody's label, not
        // the user.
        return quote.moment.speaker && *quote.moment.speaker == yourName;
    }
    // Reached only with a value outside the enumerators, which keeps no quote, whereas rawValue
    // and label fall back to the first filter.
    return false;
}

bool ExploreQuotesRules::matches(const ExploreQuote& quote, std::string_view search) {
    return exploreMatches(search, {quote.moment.text, quote.moment.meetingTitle, quote.moment.speaker, quote.note});
}

std::vector<const ExploreQuote*> ExploreQuotesRules::visible(const std::vector<ExploreQuote>& quotes, Filter filter,
                                                             std::string_view search, const ExploreUserState& state) {
    // The star is looked up once per quote and carried along, so the sort needs neither ids nor
    // set lookups.
    struct Kept {
        const ExploreQuote* quote;
        bool starred;
    };
    std::vector<Kept> kept;
    kept.reserve(quotes.size());
    for (const ExploreQuote& quote : quotes) {
        const std::string id = quote.id();
        if (state.hiddenQuotes.count(id) > 0) {
            continue;
        }
        const bool starred = state.starredQuotes.count(id) > 0;
        // The qualified name is needed, as the local vector hides the function kept.
        if (!ExploreQuotesRules::kept(filter, quote, starred) || !matches(quote, search)) {
            continue;
        }
        kept.push_back({&quote, starred});
    }
    // With scores A 5, B 9 and C 3, and only C starred, the order is C, B, A: the star outranks
    // any score. The sort must be stable, or quotes with equal scores could change places between
    // two calls.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.starred != b.starred) {
            return a.starred;
        }
        return a.quote->score > b.quote->score;
    });
    std::vector<const ExploreQuote*> result;
    result.reserve(kept.size());
    for (const Kept& each : kept) {
        result.push_back(each.quote);
    }
    return result;
}

std::string ExploreQuotesRules::countText(std::size_t count, const std::string& locale) {
    return localizedWholeNumber(static_cast<std::int64_t>(count), locale) + (count == 1 ? " quote" : " quotes");
}

std::optional<std::string> ExploreQuotesRules::showHiddenTitle(const ExploreUserState& state) {
    if (state.hiddenQuotes.empty()) {
        return std::nullopt;
    }
    // The number counts ids in the user state, so it can be larger than the number of quotes that
    // come back to the board.
    return "Show Hidden (" + std::to_string(state.hiddenQuotes.size()) + ")";
}

// ExploreQuotesView::recompute compares only the title to decide whether its placeholder must be
// replaced. Two results that differ in symbol or message therefore need different titles.
ExploreQuotesRules::Empty ExploreQuotesRules::emptyBoard(Filter filter) {
    if (filter == Filter::starred) {
        return {"No Starred Quotes", "star", "Star a quote to keep it at the top of the board."};
    }
    return {"No Quotes", "quote.opening", "Try another filter."};
}

ExploreQuotesRules::Empty ExploreQuotesRules::noQuotesYet() {
    return {"No Quotes Yet", "quote.opening",
            "Lines at marked moments and emphatic, self-contained sentences from transcripts collect here."};
}

std::string ExploreQuotesRules::accessibleLabel(const ExploreQuote& quote) {
    return "Quote by " + quote.moment.speaker.value_or("unknown") + ": " + quote.moment.text;
}

// Builds on shareDateLine, so a change to that line changes the caption too. The separator is
// written as UTF-8 bytes; the space after it also ends the hex escape, which would otherwise take
// in a following hex digit.
std::string ExploreQuotesRules::captionLine(const ExploreQuote& quote, const std::string& locale,
                                            const std::string& timeZone) {
    return shareDateLine(quote, locale, timeZone) + " \xC2\xB7 " + quote.moment.timestamp();
}

std::string ExploreQuotesRules::shareDateLine(const ExploreQuote& quote, const std::string& locale,
                                              const std::string& timeZone) {
    return quote.moment.meetingTitle + " \xC2\xB7 " +
           ExploreMomentRules::shortDate(quote.moment.meetingStartedAt, locale, timeZone);
}

std::string ExploreQuotesRules::starTitle(bool starred) {
    return starred ? "Unstar" : "Star";
}

std::string ExploreQuotesRules::starSymbol(bool starred) {
    return starred ? "star.fill" : "star";
}

// The button's symbol shows the present state, a filled star when starred, while the menu's symbol
// shows what choosing the item will do.
std::string ExploreQuotesRules::starMenuSymbol(bool starred) {
    return starred ? "star.slash" : "star";
}

std::string ExploreQuotesRules::shareSymbol(const std::optional<std::string>& copiedID, const std::string& id) {
    // An empty copiedID equals no string, so before the first copy every quote gets the plain
    // icon.
    return copiedID == id ? "checkmark" : "ellipsis.circle";
}

std::string ExploreQuotesRules::starActionName(bool wasStarred) {
    return wasStarred ? "Unstar Quote" : "Star Quote";
}

void ExploreQuotesRules::toggleStar(ExploreUserStore& user, ExploreUndo* undo, const ExploreQuote& quote) {
    const std::string id = quote.id();
    // Read before the update, because the step is named after what it is about to do: a starred
    // quote gives "Unstar Quote". After the toggle the name would be the opposite one.
    const bool starred = user.state().starredQuotes.count(id) > 0;
    user.update(starActionName(starred), undo,
                [&](ExploreUserState& state) { ExploreUserStore::toggle(state, id, &ExploreUserState::starredQuotes); });
}

// Flips the id in hiddenQuotes as toggleStar does in starredQuotes, so it is meant for a quote
// that is not hidden yet; a second call for the same quote takes the id out again.
void ExploreQuotesRules::hide(ExploreUserStore& user, ExploreUndo* undo, const ExploreQuote& quote) {
    const std::string id = quote.id();
    user.update(hideActionName, undo,
                [&](ExploreUserState& state) { ExploreUserStore::toggle(state, id, &ExploreUserState::hiddenQuotes); });
}

void ExploreQuotesRules::showHiddenQuotes(ExploreUserStore& user, ExploreUndo* undo) {
    user.update(showHiddenActionName, undo, [](ExploreUserState& state) { state.hiddenQuotes.clear(); });
}

// Interpolates the corner and the size separately, each rounded to the nearest pixel. From left
// 100 to left 300, progress 0.5 gives 200 and an overshooting 1.05 gives 310. Width and height are
// mixed instead of the right and bottom edges, which in QRect lie one pixel short of left + width
// and top + height.
QRect ExploreQuotesRules::springFrame(const QRect& from, const QRect& to, const SpringEasing& spring, double seconds) {
    // From the settling time on, progress is exactly 1, so the last frame equals the target
    // whatever small remainder the spring still has. A negative time counts as the start.
    const double progress = seconds >= spring.settlingDuration() ? 1.0 : spring.value(std::max(0.0, seconds));
    const auto mix = [progress](int a, int b) {
        return static_cast<int>(std::lround(a + (b - a) * progress));
    };
    return QRect(QPoint(mix(from.left(), to.left()), mix(from.top(), to.top())),
                 QSize(mix(from.width(), to.width()), mix(from.height(), to.height())));
}

} // namespace mirvak
