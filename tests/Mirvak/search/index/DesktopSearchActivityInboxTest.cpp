/*
 * Checks how an activity name and its text become a route to a meeting or a search, and how the
 * inbox keeps or delivers that route. The inbox accepts an activity only if it makes a route, and
 * holds one route until it is connected with a context object and two callbacks. From then on it
 * shows the window and opens the route at once, and once the context object is destroyed it holds
 * routes again.
 */
#include "Mirvak/search/DesktopSearchActivityInbox.h"
#include "Mirvak/search/DesktopSearchActivityRoute.h"

#include <gtest/gtest.h>

#include <QObject>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using Route = DesktopSearchActivityRoute;

// Upper case here; the table also has the lower-case form, to show that the text is not rewritten.
const std::string meetingID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

TEST(DesktopSearchActivityRouteTest, MakesRoutesOnlyOfOurActivities) {
    // Columns: case name, activity, text, the route (none: not handled).
    struct Case {
        const char* name;
        std::string activity;
        std::string text;
        std::optional<Route> route;
    };
    // One byte per character, so 250 characters are cut to 200 by either way of counting.
    const std::string longQuery(250, 'q');
    // "é" as e + U+0301 is one character: 199 of them and a last "x" make
    // 200, whatever their bytes.
    std::string accented;
    // Each pass adds one visible character made of two code points and three UTF-8 bytes. With
    // "xyz" the text has 202 characters, and the first 200 end in "x"; a limit of 200 code points
    // would stop after 100 accented letters.
    for (int i = 0; i < 199; ++i) {
        accented += "e\u0301";
    }
    const Case cases[] = {
        {"a meeting", "item", meetingID, Route{Route::Kind::meeting, meetingID}},
        {"surrounding white space and a line break", "item", "  " + meetingID + "\n",
         Route{Route::Kind::meeting, meetingID}},
        {"lower case stays as given", "item", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
         Route{Route::Kind::meeting, "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}},
        {"not a UUID", "item", "--self-test", std::nullopt},
        {"no identifier", "item", "", std::nullopt},
        {"a query, trimmed", "query", "  budget q3 \n", Route{Route::Kind::search, "budget q3"}},
        {"a blank query", "query", " \n\t ", std::nullopt},
        {"a long query keeps its first 200 characters", "query", longQuery,
         Route{Route::Kind::search, std::string(200, 'q')}},
        {"characters, not bytes", "query", accented + "xyz", Route{Route::Kind::search, accented + "x"}},
        {"another activity", "open", meetingID, std::nullopt},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(Route::make(item.activity, item.text), item.route);
    }
}

TEST(DesktopSearchActivityInboxTest, KeepsOnlyTheLatestRouteUntilConnected) {
    DesktopSearchActivityInbox inbox;
    std::vector<std::string> events;
    // Refused text returns false and leaves nothing behind; the two accepted activities that
    // follow replace each other, so "first" is never opened.
    EXPECT_FALSE(inbox.handle("item", "not-a-meeting"));
    EXPECT_TRUE(inbox.handle("query", "first"));
    EXPECT_TRUE(inbox.handle("item", meetingID));
    EXPECT_FALSE(inbox.handle("query", "   ")) << "leaves the pending route";
    ASSERT_TRUE(inbox.pending());
    EXPECT_EQ(*inbox.pending(), (Route{Route::Kind::meeting, meetingID}));

    QObject store;
    // Connecting delivers the waiting route during the call itself, so the events can be checked
    // without serving the event loop.
    inbox.connect(
        &store,
        [&](const Route& route) {
            events.push_back("open " + route.text);
            return true;
        },
        [&] { events.push_back("show"); });
    EXPECT_EQ(events, (std::vector<std::string>{"show", "open " + meetingID}));
    EXPECT_FALSE(inbox.pending());

    // Connected: at once, the window first.
    events.clear();
    EXPECT_TRUE(inbox.handle("query", "budget"));
    EXPECT_EQ(events, (std::vector<std::string>{"show", "open budget"}));
}

TEST(DesktopSearchActivityInboxTest, RoutesWaitAgainOnceTheRecorderIsGone) {
    DesktopSearchActivityInbox inbox;
    int opened = 0;
    {
        // The inner scope destroys the context object before the next activity arrives, which is
        // what ends the connection.
        QObject store;
        inbox.connect(&store, [&](const Route&) { return ++opened > 0; }, nullptr);
    }
    // True means that the text made a route, not that it was opened: the callback's count stays at
    // 0 and the route is pending.
    EXPECT_TRUE(inbox.handle("query", "budget"));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(inbox.pending());
}

} // namespace
} // namespace mirvak
