// Search by meaning in the real window: a library of three finished
// meetings whose transcripts were imported with the artifacts console (one
// about a budget, one about hiring, one in Portuguese); "Meaning" is
// clicked where the accessibility bus shows it, the index status reaches
// its count, a query finds the budget passage, and clicking it opens the
// meeting's review. The choice survives a restart. Each state is kept as a
// screenshot.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class MeaningSearchWindowTest : public test::DesktopApplicationFixture {
protected:
    fs::path library() const { return home.path() / "Videos/Mirvak"; }
    fs::path indexFolder() const { return home.path() / ".local/share/Mirvak/SemanticIndex/v1"; }

    void SetUp() override {
        if (anotherRecorderRuns()) {
            GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
        }
        {
            auto first = startApplication();
            ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
            endWith(*first, SIGTERM);
        }
        struct Row {
            const char* title;
            const char* transcript; // utterances as the console imports them
        };
        const Row rows[] = {
            {"Budget and invoices",
             R"([{"start": 4, "end": 12, "text": "Let us look at how much money we spend on software every month."},
                 {"start": 12, "end": 22, "text": "The invoices from the cloud vendor doubled, so the budget for next quarter needs a cut."},
                 {"start": 22, "end": 30, "text": "I will collect every invoice and compare the spending with the plan."}])"},
            {"Hiring plan",
             R"([{"start": 3, "end": 11, "text": "We want to hire two designers and one engineer before the summer."},
                 {"start": 11, "end": 20, "text": "The interviews start next week and every candidate meets the whole team."},
                 {"start": 20, "end": 28, "text": "Please send the job descriptions to the recruiters by Friday."}])"},
            {"Reunião de orçamento",
             R"([{"start": 2, "end": 10, "text": "Precisamos rever o orçamento do próximo trimestre com cuidado."},
                 {"start": 10, "end": 18, "text": "As faturas do fornecedor aumentaram muito e a equipe quer reduzir os custos."},
                 {"start": 18, "end": 26, "text": "Vou preparar uma planilha com todas as despesas até sexta-feira."}])"},
        };
        const Archive archive(library());
        int index = 0;
        for (const Row& row : rows) {
            Meeting meeting(row.title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
            meeting.startedAt = Date{1'765'000'000.0 - index++ * 86'400.0};
            meeting.state = SessionState::finalized;
            const fs::path folder = archive.create(meeting);
            const fs::path utterances = home.path() / ("utterances-" + std::to_string(index) + ".json");
            test::writeFile(utterances, row.transcript);
            bool imported = false;
            const std::string output = runTool((fs::path(MIRVAK_BINARY_DIR) / "tests/artifacts-console").string(),
                                               {"--library", library().string(), "import-transcript", folder.string(),
                                                "microphone", utterances.string()},
                                               &imported);
            ASSERT_TRUE(imported) << output;
        }
    }

    std::string segmentRole(const std::string& name) const {
        for (const char* candidate : {"toggle button", "push button", "check box"}) {
            if (located(candidate, name, 3)) {
                return candidate;
            }
        }
        return {};
    }
    bool textShown(const std::string& text, int seconds) const {
        return located("label", text, seconds / 2) || located("static", text, seconds / 2);
    }
    // The top edge of a showing control on the screen.
    std::optional<int> top(const std::string& role, const std::string& name, int seconds) const {
        bool found = false;
        std::istringstream rectangle(runTool((fs::path(MIRVAK_BINARY_DIR) / "tests/atspi-locator").string(),
                                             {"Mirvak", role, name, std::to_string(seconds)}, &found));
        int x = 0, y = 0;
        if (!found || !(rectangle >> x >> y)) {
            return std::nullopt;
        }
        return y;
    }
    std::string storedMode() const {
        const nlohmann::json defaults = json::parse(test::readFile(defaultsFile()));
        return defaults.value("semanticSearch.mode", std::string());
    }
};

TEST_F(MeaningSearchWindowTest, MeaningFindsThePassageOpensItsReviewAndStaysChosen) {
    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    const auto windows = waitForWindow("Meetings");
    ASSERT_EQ(windows.size(), 1u);
    runTool("xdotool", {"windowsize", "--sync", windows.front(), "1300", "900"});
    ASSERT_TRUE(located("list item", "Browse Meetings, 3", 30));

    const std::string role = segmentRole("Meaning");
    ASSERT_FALSE(role.empty()) << "no \"Meaning\" segment on the accessibility bus";
    ASSERT_TRUE(click(role, "Meaning"));
    // Choosing the mode prepares the index of every finished meeting.
    EXPECT_TRUE(textShown("Meaning search covers 3 passages in 3 transcribed meetings.", 60));
    screenshot("meaning-search-window-ready.png");
    EXPECT_EQ(storedMode(), "meaning");
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(indexFolder())) {
        files += entry.path().extension() == ".json" ? 1 : 0;
    }
    EXPECT_EQ(files, 3u) << indexFolder();

    ASSERT_TRUE(click("text", "Describe what was discussed, like \u201Cbudget cuts\u201D"));
    runTool("xdotool", {"type", "--delay", "30", "money we spend"});
    EXPECT_TRUE(textShown("Passages by meaning (1)", 30) || textShown("Passages by meaning (2)", 2) ||
                textShown("Passages by meaning (3)", 2));
    // The budget meeting's passage comes first: its row stands above any
    // row of the other meetings.
    const std::optional<int> budget = top("push button", "Budget and invoices, at 0:04*", 30);
    ASSERT_TRUE(budget);
    for (const char* other : {"Hiring plan, at*", "Reunião de orçamento, at*"}) {
        if (const std::optional<int> below = top("push button", other, 2)) {
            EXPECT_LT(*budget, *below) << other;
        }
    }
    screenshot("meaning-search-window-results.png");
    // The review of that meeting takes the window, named after it. The
    // results may lay themselves out again while the search settles; a
    // click that lands meanwhile is made again.
    bool reviewed = false;
    for (int attempt = 0; attempt < 3 && !reviewed; ++attempt) {
        ASSERT_TRUE(click("push button", "Budget and invoices, at 0:04*"));
        reviewed = test::processEventsUntil([&] { return windowsNamed("Budget and invoices").size() == 1; },
                                            std::chrono::seconds(10));
    }
    EXPECT_TRUE(reviewed);
    screenshot("meaning-search-window-review.png");
    endWith(*application, SIGTERM);

    auto again = startApplication();
    ASSERT_TRUE(logShows(*again, "Library opened at " + library().string()));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    // Still meaning: the index status shows without any click.
    EXPECT_TRUE(textShown("Meaning search covers 3 passages in 3 transcribed meetings.", 60));
    EXPECT_TRUE(located("text", "Describe what was discussed, like \u201Cbudget cuts\u201D", 10));
    screenshot("meaning-search-window-restarted.png");
    endWith(*again, SIGTERM);
}

} // namespace
} // namespace mirvak
