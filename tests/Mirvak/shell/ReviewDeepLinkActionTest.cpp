// Copying links to a meeting: what goes on the clipboard, what the review's
// toast says, and the views that offer the copies.
#include "Mirvak/review/DeepLinkCopyItems.h"
#include "Mirvak/shell/DeepLinkNoticeBanner.h"
#include "Mirvak/shell/DeepLinkRouter.h"
#include "Mirvak/review/ReviewCommandKeys.h"
#include "Mirvak/review/ReviewDeepLinkAction.h"
#include "Mirvak/review/ReviewDeepLinkModifier.h"
#include "Mirvak/review/ReviewLinkMenu.h"
#include "tests/support/qt/ManualNoticeTimers.h"
#include "tests/Mirvak/shell/ShellFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using namespace std::chrono_literals;

// Shows the widget and lets pending layout and paint events run before grabbing it. It returns
// void because the ASSERT macros need that; a failed one leaves this function but not the calling
// test.
void saveArtifact(QWidget& widget, const std::string& name) {
    widget.show();
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
}

// What a copy put on the clipboard.
struct Copied {
    std::string text;
    std::vector<std::string> urls;
    // Empty when the copy offered no HTML.
    std::string html;
};

// An action whose clipboard is recorded; `accepts` says whether the
// clipboard takes the data.
struct RecordedAction {
    // The callbacks set in the constructor capture this, so an instance has to stay where it was
    // built: a copy or a move would keep recording into the old object.
    ReviewDeepLinkAction action;
    std::vector<Copied> copies;
    std::vector<std::string> reports;

    RecordedAction(std::string id, std::string title, bool accepts = true) {
        action.meetingID = std::move(id);
        // The title goes through displayTitle first, so the tests can pass raw titles with stray
        // blanks or nothing but blanks.
        action.meetingTitle = ReviewDeepLinkAction::displayTitle(title);
        action.report = [this](const std::string& message) { reports.push_back(message); };
        // Takes over the data, as a clipboard does, so it has to delete it on both outcomes. What
        // the tests need is therefore copied out first.
        action.writeClipboard = [this, accepts](QMimeData* data) {
            Copied copied{data->text().toStdString(), {}, data->hasHtml() ? data->html().toStdString() : ""};
            for (const QUrl& url : data->urls()) {
                copied.urls.push_back(url.toString().toStdString());
            }
            delete data;
            // A refused copy is not recorded, so an empty list of copies means that nothing
            // reached the clipboard.
            if (accepts) {
                copies.push_back(copied);
            }
            return accepts;
        };
    }
};

// Columns: name, offset (none: NaN stands for "no offset"), expected link
// text, expected label.
struct OffsetCase {
    const char* name;
    // With nullopt the link is to the meeting as a whole, without a t= part.
    std::optional<double> offset;
    const char* link;
    const char* label;
};

// Link and label treat the offset differently. The link rounds to tenths, so 59.96 becomes 60,
// while the label drops the fraction and shows 0:59. The link also stops at seven days, 7 * 86400
// = 604800, but the label does not: 700000 seconds are 194 hours, 26 minutes and 40 seconds.
// Negative and infinite offsets count as no offset in both.
const OffsetCase offsetCases[] = {
    {"NoOffset", std::nullopt, "mirvak://meeting/M-1", "Weekly sync"},
    {"RoundsTheLinkUpAndTheLabelDown", 59.96, "mirvak://meeting/M-1?t=60", "Weekly sync @ 0:59"},
    {"PastAnHour", 3725.4, "mirvak://meeting/M-1?t=3725.4", "Weekly sync @ 1:02:05"},
    {"Negative", -1.0, "mirvak://meeting/M-1", "Weekly sync"},
    {"NotFinite", std::numeric_limits<double>::infinity(), "mirvak://meeting/M-1", "Weekly sync"},
    {"BeyondSevenDays", 700000.0, "mirvak://meeting/M-1?t=604800", "Weekly sync @ 194:26:40"},
};

class CopyOffsetTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(CopyOffsetTest, LinkAndMarkdownForms) {
    const OffsetCase& c = GetParam();
    // The blanks and the line break around the title must not reach the label.
    RecordedAction recorded("M-1", "  Weekly sync\n");
    recorded.action.copyLink(c.offset);
    ASSERT_EQ(recorded.copies.size(), 1u);
    EXPECT_EQ(recorded.copies[0].text, c.link);
    // The plain link is offered both as text and as a URL; the Markdown form below has text and
    // HTML but no URL.
    EXPECT_EQ(recorded.copies[0].urls, std::vector<std::string>{c.link});
    EXPECT_EQ(recorded.reports.back(), std::string("Copied link to ") + c.label);

    recorded.action.copyMarkdownLink(c.offset);
    ASSERT_EQ(recorded.copies.size(), 2u);
    EXPECT_EQ(recorded.copies[1].text, std::string("[") + c.label + "](" + c.link + ")");
    EXPECT_EQ(recorded.copies[1].html, std::string("<a href=\"") + c.link + "\">" + c.label + "</a>");
    EXPECT_TRUE(recorded.copies[1].urls.empty());
    EXPECT_EQ(recorded.reports.back(), std::string("Copied Markdown link to ") + c.label);
}

INSTANTIATE_TEST_SUITE_P(Offsets, CopyOffsetTest, testing::ValuesIn(offsetCases),
                         [](const testing::TestParamInfo<OffsetCase>& info) { return std::string(info.param.name); });

// Each output has its own escaping. Markdown text puts a backslash before brackets and
// backslashes, HTML replaces the ampersand and angle brackets with entities, and the toast shows
// the title as it is. Mixing them up would show escape characters to the reader or break the link.
TEST(ReviewDeepLinkActionTest, TitlesAreEscapedOnlyWhereTheFormNeedsIt) {
    RecordedAction brackets("M-1", "Plan [v2] \\ review");
    brackets.action.copyMarkdownLink(std::nullopt);
    EXPECT_EQ(brackets.copies.at(0).text, "[Plan \\[v2\\] \\\\ review](mirvak://meeting/M-1)");
    EXPECT_EQ(brackets.reports.back(), "Copied Markdown link to Plan [v2] \\ review");

    RecordedAction entities("M-1", "R&D <team>");
    entities.action.copyMarkdownLink(std::nullopt);
    EXPECT_EQ(entities.copies.at(0).html, "<a href=\"mirvak://meeting/M-1\">R&amp;D &lt;team&gt;</a>");
    EXPECT_EQ(entities.copies.at(0).text, "[R&D <team>](mirvak://meeting/M-1)");

    // Only blanks remain of this title, so the fallback name is used.
    RecordedAction untitled("M-1", " \n ");
    untitled.action.copyLink(std::nullopt);
    EXPECT_EQ(untitled.reports.back(), "Copied link to Untitled meeting");
}

TEST(ReviewDeepLinkActionTest, ARefusedCopyOrAnInvalidIdReportsTheFailureAndLeavesNoLink) {
    // The last argument makes the recorded clipboard refuse the data, and both forms of copy must
    // then report failure instead of success.
    RecordedAction refused("M-1", "Weekly sync", false);
    refused.action.copyLink(12);
    refused.action.copyMarkdownLink(12);
    EXPECT_TRUE(refused.copies.empty());
    EXPECT_EQ(refused.reports, (std::vector<std::string>{ReviewDeepLinkAction::copyFailedMessage,
                                                         ReviewDeepLinkAction::copyFailedMessage}));

    int writes = 0;
    RecordedAction invalid("bad id/..", "Weekly sync");
    // Replaces the recording writer with one that would accept the data, so the failure reported
    // below can come only from the id.
    invalid.action.writeClipboard = [&](QMimeData* data) {
        ++writes;
        delete data;
        return true;
    };
    invalid.action.copyLink(12);
    invalid.action.copyMarkdownLink(std::nullopt);
    // The id has a blank and a slash in it, so it is refused before the writer is called.
    EXPECT_EQ(writes, 0) << "a dead link never reaches the clipboard";
    EXPECT_EQ(invalid.reports.back(), ReviewDeepLinkAction::copyFailedMessage);
}

TEST(DeepLinkCopyItemsTest, MenusReadTheTimeWhenChosen) {
    RecordedAction recorded("M-1", "Weekly sync");
    double position = 5;
    // Refers to the local position, so changing that variable moves the playback time the action
    // sees.
    recorded.action.currentTime = [&]() -> std::optional<double> { return position; };
    const auto menu = DeepLinkCopyItems::reviewLinkMenu(recorded.action);
    // The divider takes index 2, which is why the link to the meeting is menu[3] below.
    ASSERT_EQ(describe(menu), "copyLinkToCurrentTime\ncopyMarkdownLinkToCurrentTime\ndivider\ncopyLinkToMeeting\n");
    // Changed after the menu was built at 5 seconds. A time fixed at building would give t=5; the
    // expected t=90 shows that it is read when the item is chosen.
    position = 90;
    menu[0].action();
    menu[3].action();
    EXPECT_EQ(recorded.copies.at(0).text, "mirvak://meeting/M-1?t=90");
    EXPECT_EQ(recorded.copies.at(1).text, "mirvak://meeting/M-1");

    // A passage has a time of its own, so its link says 61 seconds, or 1:01, although playback
    // stands at 90.
    const auto passage = DeepLinkCopyItems::passageLinkItems(recorded.action, 61);
    EXPECT_EQ(passage[0].title, "Copy link to passage");
    EXPECT_EQ(passage[1].title, "Copy Markdown link to passage");
    passage[1].action();
    EXPECT_EQ(recorded.copies.at(2).text, "[Weekly sync @ 1:01](mirvak://meeting/M-1?t=61)");
    const auto moment = DeepLinkCopyItems::momentLinkMenu(recorded.action, 61);
    EXPECT_EQ(moment[0].title, "Copy link");
    EXPECT_EQ(moment[1].title, "Copy Markdown link");
}

class ReviewDeepLinkViewsTest : public test::ShellFixture {
protected:
    // A clock the tests move by hand, so the life of a toast or a notice is checked without
    // waiting.
    std::shared_ptr<test::ManualNoticeTimers> timers = std::make_shared<test::ManualNoticeTimers>();
};

TEST_F(ReviewDeepLinkViewsTest, TheModifierPublishesWhileEnabledAndItsToastLastsTwoAndAHalfSeconds) {
    QWidget window;
    window.resize(640, 420);
    // The place where the modifier publishes the review's action for the rest of the window, such
    // as its menus.
    auto* focused = new FocusedValues(&window);
    auto* review = new QWidget(&window);
    review->setGeometry(0, 0, 640, 420);
    auto* modifier =
        new ReviewDeepLinkModifier(
            review, "M-1", "Weekly sync", true, [] { return std::optional<double>(30); }, timers);
    // Accepts each copy without touching the real clipboard; it owns the data and so deletes it.
    modifier->setClipboardWriter([](QMimeData* data) {
        delete data;
        return true;
    });
    ASSERT_TRUE(focused->value(ReviewKeys::deepLink));
    EXPECT_EQ(focused->value(ReviewKeys::deepLink)->meetingID, "M-1");

    // The review's own views find the action also while it serves no menu.
    auto* linkMenu = new ReviewLinkMenu(review);
    // Disabling withdraws the action from the focused values only. The link button inside the
    // review still finds it, as the next lines show.
    modifier->setEnabled(false);
    EXPECT_FALSE(focused->value(ReviewKeys::deepLink));
    linkMenu->refresh();
    EXPECT_FALSE(linkMenu->isHidden());
    // Two items for the current time, the divider and the link to the meeting, so front() copies
    // with the time of 30 seconds and back() without one.
    ASSERT_EQ(linkMenu->linkMenu()->actions().size(), 4);
    linkMenu->linkMenu()->actions().front()->trigger();
    ASSERT_TRUE(modifier->confirmation());
    EXPECT_EQ(modifier->toast()->text().toStdString(), "Copied link to Weekly sync @ 0:30");
    saveArtifact(window, "review-link-toast.png");

    // Counted from the first toast, the second appears at 2 s and has to last until 4.5 s. At 3 s
    // the first one's 2.5 s are over, and a timer left running from it would hide the second too
    // early. The last step reaches 4.5 s.
    timers->advance(2s);
    linkMenu->linkMenu()->actions().back()->trigger();
    EXPECT_EQ(modifier->toast()->text().toStdString(), "Copied link to Weekly sync");
    timers->advance(1s); // the first toast's time is over, not the second's
    // Asks about visibility relative to the review, so the answer does not depend on whether the
    // window itself is shown.
    EXPECT_TRUE(modifier->toast()->isVisibleTo(review));
    timers->advance(1500ms);
    EXPECT_FALSE(modifier->toast()->isVisibleTo(review));
    EXPECT_FALSE(modifier->confirmation());

    modifier->setEnabled(true);
    ASSERT_TRUE(focused->value(ReviewKeys::deepLink));
    // Also deletes the review's children, so linkMenu must not be used after this. The focused
    // value has to be withdrawn on the way, or the window's menus would hold an action for a
    // review that is gone.
    delete review;
    EXPECT_FALSE(focused->value(ReviewKeys::deepLink)) << "a review that goes takes its action with it";

    // Outside any review the link menu shows nothing.
    ReviewLinkMenu alone;
    EXPECT_TRUE(alone.isHidden());
}

TEST_F(ReviewDeepLinkViewsTest, TheReviewLinkMenuOpen) {
    QWidget review;
    review.resize(420, 220);
    new ReviewDeepLinkModifier(
        &review, "M-1", "Weekly sync", true, [] { return std::optional<double>(); }, timers);
    auto* layout = new QVBoxLayout(&review);
    auto* button = new ReviewLinkMenu(&review);
    layout->addWidget(button, 0, Qt::AlignLeft | Qt::AlignTop);
    saveArtifact(review, "review-link-button.png");
    // Brings the menu up to date before it is opened. The modifier here returns no current time.
    button->refresh();
    QMenu* menu = button->linkMenu();
    // popup() returns at once, whereas exec() would block the test until the menu closed.
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    saveArtifact(*menu, "review-link-menu-open.png");
    EXPECT_EQ(button->toolTip().toStdString(), "Copy a mirvak:// link to this moment (Ctrl+Shift+C)");
    menu->hide();
}

TEST_F(ReviewDeepLinkViewsTest, TheBannerShowsEachRefusalAndDismisses) {
    auto store = makeStore();
    DeepLinkRouter router([] {}, timers);
    router.attach(*store);
    QWidget content;
    content.resize(900, 200);
    // Declared after router and content, so it is destroyed before them. As a child on the stack
    // it has to go before its parent, which would otherwise try to delete it.
    DeepLinkNoticeBanner banner(router, Theme{}, &content);
    EXPECT_TRUE(banner.isHidden());

    struct Shown {
        const char* name;
        const char* link;
        std::function<void()> prepare;
    };
    // The store is shared by the rows and keeps what an earlier one set, so their order matters:
    // the refusals that need no change to the store come first.
    const Shown cases[] = {
        {"unreadable", "mirvak://meeting/bad id", [] {}},
        {"not-listed", "mirvak://meeting/NOPE", [] {}},
        {"busy", "mirvak://new", [&] { store->setIsQuitting(true); }},
        {"recording", "mirvak://new", [&] { store->reserveStart(); }},
    };
    for (const Shown& shown : cases) {
        SCOPED_TRACE(shown.name);
        shown.prepare();
        // Notices are not dismissed between rows, so each new refusal has to replace the message
        // of the one before.
        router.open(shown.link);
        ASSERT_TRUE(router.notice());
        EXPECT_FALSE(banner.isHidden());
        EXPECT_EQ(banner.messageLabel()->text().toStdString(), router.notice()->message);
        EXPECT_LE(banner.width(), 520);
        EXPECT_EQ(banner.geometry().top(), 12) << "at the top edge of content that nothing heads";
        saveArtifact(content, std::string("link-banner-") + shown.name + ".png");
    }
    banner.dismissButton()->click();
    EXPECT_FALSE(router.notice());
    EXPECT_TRUE(banner.isHidden());
}

// The banner lies over the top edge of the content, which does not move
// when a notice comes or goes, below the title that heads the content.
TEST_F(ReviewDeepLinkViewsTest, TheBannerLiesOverTheContentWithoutMovingIt) {
    auto store = makeStore();
    DeepLinkRouter router([] {}, timers);
    router.attach(*store);
    QWidget content;
    auto* column = new QVBoxLayout(&content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel("Weekly planning", &content);
    column->addWidget(title);
    column->addStretch(1);
    content.resize(900, 300);
    // Given content as its parent but not added to the column layout, so showing it takes no room
    // from the title.
    DeepLinkNoticeBanner banner(router, Theme{}, &content);
    content.show();
    QApplication::processEvents();
    // Read after the events have run, because the layout gives the title its place only then. It
    // is the reference for the checks below.
    const QRect titleFrame = title->geometry();
    content.hide();

    // A link that arrives before the window is shown, while its content
    // still has its first, small size.
    content.resize(60, 300);
    router.open("mirvak://meeting/NOPE");
    ASSERT_FALSE(banner.isHidden());
    content.resize(900, 300);
    content.show();
    QApplication::processEvents();
    EXPECT_EQ(banner.width(), 520);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so 1 is added to
    // reach the first row below the title before the margin of 12.
    EXPECT_EQ(banner.geometry().top(), titleFrame.bottom() + 1 + 12) << "12 below the title";
    EXPECT_FALSE(banner.geometry().intersects(titleFrame));
    EXPECT_EQ(banner.geometry().center().x(), content.rect().center().x());
    EXPECT_EQ(title->geometry(), titleFrame);
    saveArtifact(content, "link-banner-over-title.png");

    content.resize(400, 300); // a narrower window wraps the message
    QApplication::processEvents();
    // Below the full width of 520 the banner keeps 16 free on each side: 400 - 32 = 368.
    EXPECT_EQ(banner.width(), 400 - 2 * 16);
    // Only the top is compared from here on, since the title's width follows the narrower content.
    EXPECT_EQ(title->geometry().top(), titleFrame.top());

    banner.dismissButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(title->geometry().top(), titleFrame.top());
}

} // namespace
} // namespace mirvak
