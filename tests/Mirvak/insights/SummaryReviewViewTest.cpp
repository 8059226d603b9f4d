// The summary review offscreen: choosing and following revisions, the
// speaker-scoped notice, statements and citations, kept as pictures for a
// person to look at.
#include "Mirvak/insights/SummaryReviewView.h"
#include "Mirvak/ui/ReviewSection.h"
#include "tests/Mirvak/insights/InsightsPictures.h"

#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak::test {
namespace {

// The third field is made from the whole seconds of the start, so 65.9 gives "u65". Citations that
// start within the same second would share it.
SummaryCitation cited(double start, std::string quote, std::string source = "mic-1") {
    return SummaryCitation{"T1", std::move(source), "u" + std::to_string(static_cast<int>(start)), start, start + 4,
                           std::move(quote)};
}

// Owner and deadline default to absent, not to empty text, because an owner that is present but
// empty still produces an owner line.
SummaryClaim claim(std::string text, std::vector<SummaryCitation> evidence = {},
                   std::optional<std::string> owner = std::nullopt, std::optional<std::string> deadline = std::nullopt) {
    return SummaryClaim{std::move(text), std::move(evidence), std::move(owner), std::move(deadline)};
}

// The id is worked into the model, fingerprints and transcripts, so a text on screen tells which
// revision it came from. The id must not be empty, since its first character fills the model
// fingerprint. Decisions are left out on purpose of the "None identified" check. The citations add
// up to six: one in the overview, two in the topic, two in the actions and one in the question.
SummaryDocument revision(const std::string& id, const std::string& title, double created) {
    SummaryDocument summary;
    summary.id = id;
    summary.meetingID = "M1";
    summary.createdAt = Date{created};
    summary.model = "model-" + id;
    summary.modelFingerprint = std::string(64, id[0]);
    summary.inputFingerprint = "input-" + id;
    summary.promptVersion = "summary/4";
    summary.transcriptIDs = {"T1", "T2-" + id};
    summary.title = title;
    summary.overview = claim("The team planned the rollout of " + title + ".", {cited(65.9, "let's plan the rollout")});
    summary.topics = {claim("Regions go one by one.", {cited(40, "region by region"), cited(3725, "north first")})};
    summary.actions = {claim("Ana asks finance about the budget.", {cited(120, "I will ask finance on Friday")},
                             "Ana", "Friday"),
                       claim("Someone books the room.", {cited(130, "book the room")}, "Bruno"),
                       claim("Send the notes.", {})};
    summary.questions = {claim("Can part of the cost move to next year?", {cited(200, "next year's budget")})};
    return summary;
}

// Visibility is asked relative to the view, so labels in a collapsed part are left out even though
// findChildren returns them, and the view itself does not have to be on screen.
std::vector<std::string> texts(const QWidget& view, const char* name) {
    std::vector<std::string> found;
    for (const QLabel* label : view.findChildren<QLabel*>(name)) {
        if (label->isVisibleTo(&view)) {
            found.push_back(label->text().toStdString());
        }
    }
    return found;
}

// A missing title becomes a text of its own, so a comparison fails with a readable message instead
// of dereferencing null.
std::string shownTitle(const SummaryReviewView& view) {
    return view.titleLabel() ? view.titleLabel()->text().toStdString() : "(none)";
}

// Each test gets a new fixture, so the played citations start empty and the three revisions are
// unchanged. They are ordered oldest first, which makes "c" the newest.
class SummaryReviewViewTest : public testing::Test {
protected:
    // One test switches to the dark scheme. Setting light both before and after each test keeps
    // the result independent of their order.
    void SetUp() override { useScheme(Theme::Scheme::light); }
    void TearDown() override { useScheme(Theme::Scheme::light); }

    // The creation times lie 3,600 seconds apart, so the revisions are one hour from each other
    // and their order in time is their order in the list.
    std::vector<SummaryDocument> three{revision("a", "First pass", 1741079107),
                                       revision("b", "Second pass", 1741082707),
                                       revision("c", "Third pass", 1741086307)};
    std::vector<SummaryCitation> played;
    // The callback holds a pointer to the fixture. The views are locals of the test bodies, so
    // they are gone before the fixture is.
    SummaryReviewView::Play play = [this](const SummaryCitation& citation) { played.push_back(citation); };
};

TEST_F(SummaryReviewViewTest, OpensOnTheNewestChoosesAndFollowsRevisions) {
    SummaryReviewView view(Theme{}, three, play, "Meeting notes");
    view.resize(640, 900);
    view.show();
    // The view picks its revision when it appears, so the events of showing it have to be handled
    // before the picker is read.
    QApplication::processEvents();
    EXPECT_EQ(view.section()->heading()->text(), "Meeting notes");
    ASSERT_EQ(view.picker()->count(), 3);
    EXPECT_EQ(view.picker()->currentIndex(), 2);
    EXPECT_EQ(shownTitle(view), "Third pass");

    // The first row of the picker: its title, sections and provenance.
    view.picker()->setFocus();
    // Home moves a combo box to its first row. Going through the key exercises the path a user's
    // choice takes, not just a setter.
    QTest::keyClick(view.picker(), Qt::Key_Home);
    EXPECT_EQ(view.selectedID(), "a");
    EXPECT_EQ(shownTitle(view), "First pass");
    EXPECT_EQ(texts(view, "summaryListTitle"),
              (std::vector<std::string>{"Topics", "Decisions", "Action items", "Open questions"}));
    // No decisions.
    EXPECT_EQ(texts(view, "summaryNoneIdentified"), std::vector<std::string>{"None identified in the transcript."});
    // There are three actions but two lines: "Send the notes." has neither owner nor deadline and
    // so gets no line.
    EXPECT_EQ(texts(view, "summaryOwnerDue"),
              (std::vector<std::string>{"Owner: Ana \u00B7 Due: Friday", "Owner: Bruno"}));
    ASSERT_TRUE(view.provenance());
    EXPECT_FALSE(view.provenance()->isVisibleTo(&view)) << "closed at first";
    view.provenanceToggle()->click();
    EXPECT_TRUE(view.provenance()->isVisibleTo(&view));
    // These lines can be collected only after the toggle was clicked, because texts() skips labels
    // in the closed part.
    EXPECT_EQ(texts(view, "summaryProvenanceLine"),
              (std::vector<std::string>{"Model: model-a", "Prompt: summary/4", "Transcripts: T1, T2-a",
                                        "Model SHA-256: " + std::string(64, 'a')}));
    ASSERT_NO_FATAL_FAILURE(savePicture(view, 640, "summary-review-first-revision.png"));

    // Hidden and shown again: the newest.
    view.hide();
    QApplication::processEvents();
    // Appearing again drops the earlier choice of "a", although that revision is still in the
    // list.
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(shownTitle(view), "Third pass");
    EXPECT_EQ(view.picker()->currentIndex(), 2);

    // A fourth revision while shown wins over the one chosen.
    QTest::keyClick(view.picker(), Qt::Key_Home);
    ASSERT_EQ(shownTitle(view), "First pass");
    std::vector<SummaryDocument> four = three;
    four.push_back(revision("d", "Fourth pass", 1741089907));
    // The newest id changes from "c" to "d". That change, not the longer list as such, is what
    // overrides the choice.
    view.setSummaries(four);
    EXPECT_EQ(view.selectedID(), "d");
    EXPECT_EQ(shownTitle(view), "Fourth pass");
    EXPECT_EQ(view.picker()->count(), 4);
    EXPECT_EQ(view.picker()->currentIndex(), 3);

    // The same newest revision with another list keeps the choice.
    QTest::keyClick(view.picker(), Qt::Key_Home);
    std::vector<SummaryDocument> retitled = four;
    // Only the title of "b" changes. The newest id stays "d", so the list is different but gives
    // no reason to leave "a".
    retitled[1].title = "Second pass, again";
    view.setSummaries(retitled);
    EXPECT_EQ(shownTitle(view), "First pass");
    // The chosen revision gone: the newest shows.
    retitled.erase(retitled.begin());
    // With "a" erased the list is "b", "c", "d". The selected id matches nothing, so the last row,
    // now index 2, is shown.
    view.setSummaries(retitled);
    EXPECT_EQ(shownTitle(view), "Fourth pass");
    EXPECT_EQ(view.picker()->currentIndex(), 2);
}

TEST_F(SummaryReviewViewTest, ValuesHandedInWhileHiddenWaitForTheNextAppearance) {
    SummaryReviewView view(Theme{}, three, play, "Meeting notes");
    // Not yet shown: a new list alone does not choose.
    std::vector<SummaryDocument> two(three.begin(), three.begin() + 2);
    // The two revisions are "a" and "b". Without an appearance the selected id stays empty, and
    // the title comes from the fallback for an unmatched id.
    view.setSummaries(two);
    EXPECT_EQ(view.selectedID(), "");
    EXPECT_EQ(shownTitle(view), "Second pass") << "no match: the newest";
    view.show();
    QApplication::processEvents();
    // Showing the view turns the fallback into a real choice: the id of the newest revision is now
    // stored.
    EXPECT_EQ(view.selectedID(), "b");
    // The count is taken after the first appearance, so the builds that showing needs are not
    // charged to the setters below.
    const int built = view.builds();
    // Each of the three setters gets the value the view already has, so none of them may rebuild
    // the widgets.
    view.setSummaries(two);
    view.setTheme(Theme{});
    view.setCurrentInputFingerprint(std::nullopt);
    EXPECT_EQ(view.builds(), built) << "equal values build nothing";
}

TEST_F(SummaryReviewViewTest, TheSpeakerScopedNotice) {
    // speaker-scoped; current fingerprint; notice shown
    struct Case {
        const char* name;
        bool speakerScoped;
        std::optional<std::string> fingerprint;
        bool notice;
    };
    // The revision shown is the newest, "c", whose fingerprint is "input-c". Only this value
    // counts as current.
    const Case cases[] = {
        {"the speaker's current input", true, "input-c", false},
        {"another input", true, "input-b", true},
        {"no current input", true, std::nullopt, true},
        {"the meeting's notes never", false, "input-b", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        SummaryReviewView view(Theme{}, three, play, "Speaker notes", each.speakerScoped, each.fingerprint);
        view.show();
        QApplication::processEvents();
        // An absent notice is a null pointer, not a hidden widget, so its presence is tested
        // through the pointer.
        EXPECT_EQ(view.outdatedNotice() != nullptr, each.notice);
        if (view.outdatedNotice()) {
            EXPECT_EQ(texts(*view.outdatedNotice(), "summaryOutdatedText"), std::vector<std::string>{
                                                                                "These notes use an earlier attribution or transcript revision."});
        }
        // The tooltip check reads the first button, so an empty list has to stop the test before
        // that.
        ASSERT_FALSE(view.citationButtons().empty());
        EXPECT_EQ(view.citationButtons()[0]->toolTip(), each.speakerScoped
                                                            ? "Seek to mic-1 at the attributed passage"
                                                            : "Seek to mic-1 with three seconds of context");
    }
    // The view opens with the matching "input-c" and so without a notice. Changing the fingerprint
    // alone has to bring the notice up, with no new list of summaries.
    SummaryReviewView view(Theme{}, three, play, "Speaker notes", true, std::string("input-c"));
    view.show();
    QApplication::processEvents();
    view.setCurrentInputFingerprint(std::string("input-d"));
    ASSERT_TRUE(view.outdatedNotice());
    ASSERT_NO_FATAL_FAILURE(savePicture(view, 640, "summary-review-speaker-notice.png"));
}

TEST_F(SummaryReviewViewTest, CitationsAreLabelledAndPlayOnce) {
    SummaryReviewView view(Theme{}, three, play, "Meeting notes");
    ASSERT_NO_FATAL_FAILURE(savePicture(view, 640, "summary-review-light.png"));
    const std::vector<QPushButton*>& buttons = view.citationButtons();
    // The overview's, the topic's two, the actions' two, the question's.
    ASSERT_EQ(buttons.size(), 6u);
    // Button 0 belongs to the overview and button 2 is the topic's second citation, so the buttons
    // follow the order of the sections and of the evidence in them.
    EXPECT_EQ(buttons[0]->accessibleName(), "1:05 \u00B7 let's plan the rollout");
    EXPECT_EQ(buttons[2]->accessibleName(), "1:02:05 \u00B7 north first");
    // Button 3 comes after the overview's one and the topic's two, which makes it the first
    // action's only citation.
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    ASSERT_EQ(played.size(), 1u);
    // The whole citation is compared, so the callback has to get the source, times and quote of
    // the newest revision unchanged.
    EXPECT_EQ(played[0], three[2].actions[0].evidence[0]);

    // Statements can be selected; a claim without citations has no button.
    const std::vector<std::string> statements = texts(view, "summaryStatementText");
    // One overview, one topic, three actions and one question make six. The line under the empty
    // decisions is not a statement.
    EXPECT_EQ(statements.size(), 6u);
    EXPECT_EQ(statements.back(), "Can part of the cost move to next year?");
    // Selectable once the pointer is over them, as a press needs.
    for (QLabel* text : view.findChildren<QLabel*>("summaryStatementText")) {
        // The event is built by hand because no real pointer moves over the widget. It carries the
        // same point in label, view and screen coordinates.
        QEnterEvent enter(QPointF(2, 2), text->mapTo(&view, QPointF(2, 2)), text->mapToGlobal(QPointF(2, 2)));
        // sendEvent delivers before it returns, so the event may live on the stack and the flags
        // can be checked on the next line.
        QApplication::sendEvent(text, &enter);
        EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
    // The provenance is still closed here, but findChildren also returns hidden labels. These are
    // selectable without the pointer having entered them.
    for (const QLabel* line : view.findChildren<QLabel*>("summaryProvenanceLine")) {
        EXPECT_TRUE(line->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    // Narrow: a long quote wraps under itself instead of being cut off.
    const int wide = buttons[0]->heightForWidth(600);
    // The same button has to ask for more height at 120 pixels than at 600, which it can only do
    // if its text wraps.
    EXPECT_GT(buttons[0]->heightForWidth(120), wide);
}

TEST_F(SummaryReviewViewTest, WithoutSummariesOnlyThePicker) {
    SummaryReviewView view(Theme{}, {}, play, "Meeting notes");
    ASSERT_NO_FATAL_FAILURE(savePicture(view, 640, "summary-review-empty.png"));
    // With no revisions the picker remains but has no rows, and the title and the shown summary
    // are null, so callers have to check both pointers.
    EXPECT_EQ(view.picker()->count(), 0);
    EXPECT_EQ(view.titleLabel(), nullptr);
    EXPECT_EQ(view.shownSummary(), nullptr);
    EXPECT_TRUE(view.citationButtons().empty());
    // The first revision arriving while shown is shown.
    view.setSummaries({three[0]});
    // The newest id goes from none to "a", which counts as a new revision just as a fourth one
    // after three does.
    EXPECT_EQ(shownTitle(view), "First pass");
    EXPECT_EQ(view.selectedID(), "a");
}

TEST_F(SummaryReviewViewTest, APictureInTheDarkScheme) {
    // The application's scheme is set before the view is made and agrees with the theme handed to
    // it, so the picture does not mix the two schemes.
    useScheme(Theme::Scheme::dark);
    SummaryReviewView view(Theme{Theme::Selection::defaultTheme, Theme::Scheme::dark, false}, three, play,
                           "Meeting notes");
    ASSERT_NO_FATAL_FAILURE(savePicture(view, 640, "summary-review-dark.png"));
    EXPECT_EQ(shownTitle(view), "Third pass");
}

} // namespace
} // namespace mirvak::test
