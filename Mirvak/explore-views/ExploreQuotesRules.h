#pragma once

#include "MirvakCore/explore/ExploreQuote.h"

#include <QRect>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class ExploreUndo;
class ExploreUserStore;
class UserDefaults;
struct ExploreUserState;
struct SpringEasing;

// What the Quotes page decides, as plain functions of the snapshot's quotes,
// the user's stars and hidden quotes and the page's settings, so that they
// are tested without a display.
struct ExploreQuotesRules {
    // The segmented filter, stored in the settings by raw value.
    enum class Filter {
        all,
        starred,
        moments,
        mine,
    };
    static constexpr Filter filters[] = {Filter::all, Filter::starred, Filter::moments, Filter::mine};
    static constexpr const char* filterKey = "explore.quotes.filter";
    // The speaker the corpus gives the user's own lines.
    static constexpr const char* yourName = "You";

    // "all", "starred", "moments", "mine".
    static std::string_view rawValue(Filter filter);
    // The segment titles: "All", "Starred", "Marked", "Yours".
    static std::string_view label(Filter filter);
    // Exactly a raw value; none for any other text.
    static std::optional<Filter> parse(std::string_view raw);
    // The stored filter; a text that is no raw value (or none) reads as
    // `all`, and stays stored as it is until the user picks a filter.
    static Filter filter(const UserDefaults& defaults);

    // Whether the filter keeps the quote (hidden quotes aside).
    static bool kept(Filter filter, const ExploreQuote& quote, bool starred);
    // The search over the moment's text, the meeting title, the speaker and
    // the note: trimmed, blank keeps all, case and accents ignored.
    static bool matches(const ExploreQuote& quote, std::string_view search);
    // The board: the quotes that are not hidden, pass the filter and match
    // the search, starred ones first, then by score (higher first), equals
    // in snapshot order.
    static std::vector<const ExploreQuote*> visible(const std::vector<ExploreQuote>& quotes, Filter filter,
                                                    std::string_view search, const ExploreUserState& state);

    // "1 quote", "0 quotes", "1,204 quotes": digits grouped in `locale` (the
    // user's when empty).
    static std::string countText(std::size_t count, const std::string& locale = {});
    // "Show Hidden (3)" over every hidden id, also those no longer on the
    // board; none while nothing is hidden.
    static std::optional<std::string> showHiddenTitle(const ExploreUserState& state);

    // What the board shows when no quote is left.
    struct Empty {
        std::string title;
        std::string symbol;
        std::string message;
        bool operator==(const Empty&) const = default;
    };
    static Empty emptyBoard(Filter filter);
    // The page when the snapshot holds no quote at all.
    static Empty noQuotesYet();

    // "Quote by Ana: text", "Quote by unknown: text" without a speaker.
    static std::string accessibleLabel(const ExploreQuote& quote);
    // The card's caption: meeting title · short date · timestamp.
    static std::string captionLine(const ExploreQuote& quote, const std::string& locale = {},
                                   const std::string& timeZone = {});
    // The share image's second attribution line: meeting title · short date.
    static std::string shareDateLine(const ExploreQuote& quote, const std::string& locale = {},
                                     const std::string& timeZone = {});

    // The star button: "Unstar" / "Star", "star.fill" / "star".
    static std::string starTitle(bool starred);
    static std::string starSymbol(bool starred);
    // The context menu's star item symbol: "star.slash" / "star".
    static std::string starMenuSymbol(bool starred);
    // The share menu's icon: "checkmark" while this quote is the one last
    // copied through a share menu, else "ellipsis.circle".
    static std::string shareSymbol(const std::optional<std::string>& copiedID, const std::string& id);

    // The undo step names.
    static std::string starActionName(bool wasStarred);
    static constexpr const char* hideActionName = "Hide Quote";
    static constexpr const char* showHiddenActionName = "Show Hidden Quotes";

    // The edits of the page: each changes the user state once, saves it and,
    // when it changed anything and `undo` is given, leaves one named step
    // whose undo brings back the whole state from before.
    static void toggleStar(ExploreUserStore& user, ExploreUndo* undo, const ExploreQuote& quote);
    static void hide(ExploreUserStore& user, ExploreUndo* undo, const ExploreQuote& quote);
    static void showHiddenQuotes(ExploreUserStore& user, ExploreUndo* undo);

    // The starred card's frame `seconds` into its move from `from` to `to`
    // along `spring` (may overshoot `to` a little before it settles).
    static QRect springFrame(const QRect& from, const QRect& to, const SpringEasing& spring, double seconds);
};

} // namespace mirvak
