// What the Explore screen shows of meetings it could read only in part, over
// a real library and the real build: a revision file cut short and a broken
// "moments.json". The readable track still reaches the boards, and a line
// under the header names each meeting and what could not be read.

#include "Mirvak/explore-views/ExploreView.h"

#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"
#include "tests/support/FileContents.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

TranscriptUtterance said(std::string id, double start, std::string text, std::optional<std::string> speaker) {
    TranscriptUtterance line;
    line.id = std::move(id);
    line.start = start;
    line.end = start + 3;
    line.text = std::move(text);
    line.speaker = std::move(speaker);
    return line;
}

class ExploreReadProblemsTest : public ExploreViewsFixture {};

TEST_F(ExploreReadProblemsTest, AMeetingReadInPartKeepsWhatItCanAndSaysWhy) {
    // A call with the user's microphone and the other side, each on its own
    // revision; the user's revision is cut short.
    Meeting call("Roadmap call", 10, {{"microphone", "Microphone", "microphone"}, {"app", "Call", "application"}},
                 "microphone");
    call.startedAt = Date{1741000000};
    call.state = SessionState::finalized;
    const std::filesystem::path callFolder = Archive(libraryRoot()).create(call);
    TranscriptArtifacts::save(TranscriptDocument("mine", call.id(), "microphone", "m", "en",
                                                 {said("u1", 1, "Let us look at the release plan together.", "You")}),
                              callFolder);
    const std::string question = "Can we ship the new onboarding checklist on Friday?";
    TranscriptArtifacts::save(TranscriptDocument("theirs", call.id(), "app", "m", "en",
                                                 {said("u2", 5, question, "Ana")}),
                              callFolder);
    const auto cut = callFolder / "transcripts" / "mine" / "transcript.json";
    const std::string whole = readFile(cut);
    writeFile(cut, whole.substr(0, whole.size() / 2));
    // The weekly meeting's marked moments are not JSON.
    for (const auto& entry : store->entries()) {
        if (entry.id() == weeklyID) {
            writeFile(entry.directory / "moments.json", "{\"schemaVersion\": 1, \"moments\": [");
        }
    }
    bool landed = false;
    store->reloadArchive(false, [&] { landed = true; });
    ASSERT_TRUE(serveUntil([&] { return landed; }));

    store->setArchiveSection(ArchiveSection::explore(ExploreFeature::questions));
    ExploreView view(*store, [this] { return theme; });
    view.resize(1100, 720);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    ASSERT_TRUE(serveUntil([&] { return store->explore().snapshot() && !store->explore().isLoading(); }));
    QApplication::processEvents();
    const auto snapshot = store->explore().snapshot();

    // The other side's track and its question are on the boards.
    const ExploreMeeting* read = snapshot->corpus.meeting(call.id());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->utterances.size(), 1u);
    EXPECT_EQ(read->utterances[0].id, "u2");
    EXPECT_TRUE(std::any_of(snapshot->questions.begin(), snapshot->questions.end(),
                            [&](const ExploreQuestion& asked) { return asked.moment->text == question; }));
    EXPECT_EQ(view.countsLabel()->text(), "1 of 3 meetings transcribed");

    // Each problem is a line of its own, naming the meeting.
    ASSERT_TRUE(view.readProblemsRow()->isVisible());
    std::vector<std::string> lines;
    for (ProblemLabel* line : view.readProblems()) {
        EXPECT_TRUE(line->isVisible());
        lines.push_back(line->text().toStdString());
    }
    ASSERT_EQ(lines.size(), 2u);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines[0].rfind("Roadmap call: Transcripts could not be read: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("Weekly sync: Marked moments could not be read: ", 0), 0u) << lines[1];
    savePicture(view, "explore-read-problems.png");

    // Mended, the next build reads everything and the lines go.
    TranscriptArtifacts::setAside("mine", callFolder);
    for (const auto& entry : store->entries()) {
        if (entry.id() == weeklyID) {
            std::filesystem::remove(entry.directory / "moments.json");
        }
    }
    store->momentsDidChange();
    ASSERT_TRUE(serveUntil([&] {
        const auto latest = store->explore().snapshot();
        return latest != snapshot && latest->corpus.problems().empty() && !store->explore().isLoading();
    }));
    QApplication::processEvents();
    EXPECT_FALSE(view.readProblemsRow()->isVisible());
    EXPECT_TRUE(view.readProblems().empty());
}

} // namespace
} // namespace mirvak::test
