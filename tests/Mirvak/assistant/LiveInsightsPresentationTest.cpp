/*
 * Checks the exact texts and flags that the live insights panel shows for a given state, and that
 * the engine finds no on-device model. Most tests fill a panel state or a document by hand, pass
 * it to LiveInsightsPresentation and compare the result with literal English strings. Time comes
 * from one fixed constant, so ages such as "2 minutes ago" do not depend on the clock. The
 * presentation tests run under a fixture that sets the default ICU locale to US English and
 * restores it afterwards.
 */
#include "Mirvak/assistant/LiveInsightsPresentation.h"

#include "Mirvak/assistant/LiveInsightsEngine.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

// The reference time for the tests; other dates are given as distances from it.
const Date now{1'700'000'000};

// Builds an insight with the model as its origin. By default it is open and has no owner and no
// timestamps; another status is set after make, which is not given one.
LiveInsight insight(LiveInsightKind kind, std::string text, std::optional<std::string> owner = std::nullopt,
                    std::vector<double> timestamps = {}, LiveInsight::Status status = LiveInsight::Status::open) {
    LiveInsight result = LiveInsight::make(kind, std::move(text), std::nullopt, std::move(owner),
                                           std::move(timestamps), LiveInsight::Origin::model, now);
    result.status = status;
    return result;
}

// The default ICU locale belongs to the whole process, so it is put back after each test;
// otherwise later tests would inherit English.
class EnglishLocale : public ::testing::Test {
protected:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }
    // Copied when the fixture is constructed, which is before SetUp changes the default.
    icu::Locale saved_ = icu::Locale::getDefault();
};

using LiveInsightsPresentationTest = EnglishLocale;

TEST(LiveInsightsEngineTest, NoOnDeviceModelOnThisSystem) {
    const auto resolution = LiveInsightsEngine::resolve();
    EXPECT_EQ(resolution.kind, LiveInsightsEngine::Resolution::Kind::unavailable);
    EXPECT_EQ(resolution.message,
              "No on-device language model is available on this computer, so only follow-ups are found.");
    EXPECT_EQ(resolution.model, nullptr);
    // The language tag comes back as it was given, and an empty one stays empty.
    EXPECT_EQ(LiveInsightsEngine::supportedLanguage("pt-BR"), "pt-BR");
    EXPECT_EQ(LiveInsightsEngine::supportedLanguage(""), "");
}

TEST_F(LiveInsightsPresentationTest, StateLineTable) {
    LiveInsightsDocument refreshed = LiveInsightsDocument::make("M");
    // 125 seconds are two whole minutes and a rest, which the line shows as "2 minutes ago".
    refreshed.refreshedAt = Date{now.secondsSince1970 - 125};
    // Columns: name, state, progress shown, text.
    struct Case {
        const char* name;
        LiveInsightsPanelState state;
        bool progress;
        std::string text;
    };
    // The rows fix the order of precedence. A running refresh hides even an existing refresh time,
    // and a refresh time is shown without a recording. A document that was never refreshed counts
    // as none, so the line falls back to the recording and transcript flags.
    const std::vector<Case> cases{
        {"not recording", {}, false, "Live insights appear while recording with the live transcript on."},
        {"recording, no words", {.isRecording = true}, false, "Waiting for live transcript words\u2026"},
        {"recording with words", {.isRecording = true, .hasTranscript = true}, false,
         "The first insights appear after a few sentences."},
        {"refreshing wins", {.document = refreshed, .isRefreshing = true, .isRecording = true}, true,
         "Updating\u2026"},
        {"refreshed, also after the recording", {.document = refreshed}, false, "Updated 2 minutes ago"},
        {"document not refreshed yet", {.document = LiveInsightsDocument::make("M"), .isRecording = true}, false,
         "Waiting for live transcript words\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = LiveInsightsPresentation::stateLine(c.state, now);
        EXPECT_EQ(line.showsProgress, c.progress);
        EXPECT_EQ(line.text, c.text);
    }
}

// Ages are cut down to whole units: 3 * 3600 + 5 seconds give 3 hours. Zero reads "now" and
// exactly one day reads "yesterday".
TEST_F(LiveInsightsPresentationTest, RelativeDates) {
    // Columns: seconds before now, text.
    const std::vector<std::pair<double, std::string>> cases{
        {0, "now"}, {30, "30 seconds ago"}, {60, "1 minute ago"}, {125, "2 minutes ago"},
        {3 * 3600 + 5, "3 hours ago"}, {86400, "yesterday"}, {-5, "in 5 seconds"},
    };
    for (const auto& [before, text] : cases) {
        SCOPED_TRACE(text);
        // The offset is subtracted, so -5 gives a date five seconds ahead and the text turns to
        // the future.
        EXPECT_EQ(LiveInsightsPresentation::relativeDate(Date{now.secondsSince1970 - before}, now), text);
    }
}

TEST_F(LiveInsightsPresentationTest, ProblemLineStorageFirst) {
    LiveInsightsPanelState state;
    EXPECT_EQ(LiveInsightsPresentation::problemLine(state), std::nullopt);
    state.refreshProblem = "The model failed.";
    EXPECT_EQ(LiveInsightsPresentation::problemLine(state), "The model failed.");
    // Both problems are set now, and the storage problem is the one shown.
    state.storageProblem = "Insights couldn\u2019t be saved to live-insights.json: disk full";
    EXPECT_EQ(LiveInsightsPresentation::problemLine(state), state.storageProblem);
    // Clearing it brings the refresh problem back, since that was only hidden and not dropped.
    state.storageProblem.reset();
    EXPECT_EQ(LiveInsightsPresentation::problemLine(state), "The model failed.");
}

TEST_F(LiveInsightsPresentationTest, SectionsItemsEmptyTextsAndTitleColour) {
    LiveInsightsPanelState state;
    auto sections = LiveInsightsPresentation::sections(state);
    // The three sections exist even without a document, in the fixed order of questions,
    // contradictions and follow-ups. The assertion stops the test before the indexing below could
    // run past the end.
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].title, "Suggested questions");
    EXPECT_EQ(sections[0].emptyText, "Questions you could ask appear as the conversation develops.");
    EXPECT_EQ(sections[1].emptyText, "No contradictions noticed so far.");
    EXPECT_EQ(sections[2].emptyText, "Tasks and commitments mentioned in the call appear here.");
    EXPECT_FALSE(sections[1].titleIsOrange);
    EXPECT_FALSE(sections[2].showsCopyAll);

    // A missing model changes the first two empty texts only. Follow-ups are found without a
    // model, so their text stays the same.
    state.engineProblem = std::string(LiveInsightsEngine::unavailableMessage);
    sections = LiveInsightsPresentation::sections(state);
    EXPECT_EQ(sections[0].emptyText, LiveInsightsEngine::unavailableMessage);
    EXPECT_EQ(sections[1].emptyText, "Needs an on-device language model.");
    EXPECT_EQ(sections[2].emptyText, "Tasks and commitments mentioned in the call appear here.");

    LiveInsightsDocument document = LiveInsightsDocument::make("M");
    // One contradiction, one open follow-up and one dismissed one. The dismissed item is left out,
    // so the third section has one entry. Having items is what turns the contradictions title
    // orange and offers the copy button for follow-ups.
    document.board.items = {insight(LiveInsightKind::inconsistency, "March 10 against March 24", {}, {723, 760}),
                            insight(LiveInsightKind::followUp, "Send the deck by Friday", "Me", {75}),
                            insight(LiveInsightKind::followUp, "Book the room", {}, {},
                                    LiveInsight::Status::dismissed)};
    state.document = document;
    sections = LiveInsightsPresentation::sections(state);
    EXPECT_TRUE(sections[0].items.empty());
    EXPECT_EQ(sections[1].items.size(), 1u);
    EXPECT_TRUE(sections[1].titleIsOrange);
    ASSERT_EQ(sections[2].items.size(), 1u);
    EXPECT_TRUE(sections[2].showsCopyAll);
}

TEST_F(LiveInsightsPresentationTest, RefreshEnabling) {
    // Columns: name, state, enabled.
    const LiveInsightsDocument document = LiveInsightsDocument::make("M");
    // Refreshing needs a document and transcript rows, and no refresh already running. The enabled
    // row does not set isRecording, so a recording in progress is not required.
    const std::vector<std::tuple<const char*, LiveInsightsPanelState, bool>> cases{
        {"document and rows", {.document = document, .hasTranscript = true}, true},
        {"refresh running", {.document = document, .isRefreshing = true, .hasTranscript = true}, false},
        {"no document", {.hasTranscript = true}, false},
        {"no rows", {.document = document}, false},
    };
    for (const auto& [name, state, enabled] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LiveInsightsPresentation::refreshEnabled(state), enabled);
    }
}

TEST_F(LiveInsightsPresentationTest, CaptionTable) {
    // Columns: name, owner, timestamps, caption.
    struct Case {
        const char* name;
        std::optional<std::string> owner;
        std::vector<double> timestamps;
        std::optional<std::string> caption;
    };
    // Times are cut to whole seconds, so 59.9 reads 0:59. Hours appear only when needed: 75 is
    // 1:15, while 3700 is 3600 + 60 + 40 and reads 1:01:40. The dot stands only between an owner
    // and times, and with neither there is no caption at all, not an empty one.
    const std::vector<Case> cases{
        {"both", "Ops team", {75, 3700}, "Ops team \u00B7 1:15, 1:01:40"},
        {"owner only", "Me", {}, "Me"},
        {"times only", std::nullopt, {0, 59.9}, "0:00, 0:59"},
        {"neither", std::nullopt, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LiveInsightsPresentation::caption(insight(LiveInsightKind::followUp, "Send the deck by Friday",
                                                             c.owner, c.timestamps)),
                  c.caption);
    }
}

TEST_F(LiveInsightsPresentationTest, FollowUpsMarkdownAndCheckboxLabels) {
    // No document and a document without items both give an empty string.
    EXPECT_EQ(LiveInsightsPresentation::followUpsMarkdown(std::nullopt), "");
    LiveInsightsDocument document = LiveInsightsDocument::make("M");
    EXPECT_EQ(LiveInsightsPresentation::followUpsMarkdown(document), "");
    const LiveInsight done =
        insight(LiveInsightKind::followUp, "Send the deck by Friday.", "Me", {}, LiveInsight::Status::done);
    const LiveInsight open = insight(LiveInsightKind::followUp, "Book the room for Monday");
    // The list keeps the board's order and takes only follow-ups that are not dismissed, so two of
    // the four items remain. A done item gets a ticked box, the owner follows in brackets, and no
    // line break ends the text.
    document.board.items = {done, insight(LiveInsightKind::question, "What is the budget?"), open,
                            insight(LiveInsightKind::followUp, "Hidden task here", {}, {},
                                    LiveInsight::Status::dismissed)};
    EXPECT_EQ(LiveInsightsPresentation::followUpsMarkdown(document),
              "- [x] Send the deck by Friday. (Me)\n- [ ] Book the room for Monday");
    // The label names what a click will do, so it is the opposite of the item's present state.
    EXPECT_EQ(LiveInsightsPresentation::checkboxLabel(done), "Mark as not done");
    EXPECT_EQ(LiveInsightsPresentation::checkboxLabel(open), "Mark as done");
}

} // namespace
} // namespace mirvak
