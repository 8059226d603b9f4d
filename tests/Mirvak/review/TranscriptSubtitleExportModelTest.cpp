// The subtitle export model: the proposed file name, and its states from
// the request to the outcome, with a chooser and a writer the test answers.
#include "Mirvak/review/transcript/TranscriptSubtitleExportModel.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Columns: row name, text, byte limit, fallback, expected component.
struct Component {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string fallback;
    std::string expected;
};

TEST(TranscriptSubtitleFilenameTest, ComponentsKeepLettersMarksNumbersSpaceUnderscoreAndHyphen) {
    const Component rows[] = {
        {"70 ASCII letters stop at the limit", std::string(70, 'a'), 64, "Meeting", std::string(64, 'a')},
        {"punctuation only falls back", "?!.:/", 64, "Meeting", "Meeting"},
        {"emoji and space trimmed from the start", "\U0001F680 Launch", 64, "Meeting", "Launch"},
        {"tab becomes a hyphen inside", "Q3\tplan", 64, "Meeting", "Q3-plan"},
        {"line break becomes a hyphen inside", "Q3\nplan", 64, "Meeting", "Q3-plan"},
        {"no-break space becomes a hyphen", "Q3\u00A0plan", 64, "Meeting", "Q3-plan"},
        {"each offender its own hyphen", "Q3 review: budget/plan", 64, "Meeting", "Q3 review- budget-plan"},
        {"marks stay with their letter", "Cafe\u0301 notes", 64, "Meeting", "Cafe\u0301 notes"},
        {"a cluster is never split", "ab\u00E9", 3, "Meeting", "ab"},
        {"letters of other scripts stay", "会議 Ωmega", 64, "Meeting", "会議 Ωmega"},
        {"an empty text falls back", "", 48, "Transcript", "Transcript"},
        {"a flag emoji is one hyphen, then trimmed", "\U0001F1F5\U0001F1F9", 48, "Revision", "Revision"},
        {"a source id as given", "mic/main", 48, "Transcript", "mic-main"},
        {"invalid bytes are replaced", "ok\xFF", 48, "Transcript", "ok"},
    };
    for (const Component& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TranscriptSubtitleExportModel::filenameComponent(row.text, row.limit, row.fallback), row.expected);
    }
}

ArchiveEntry meeting(const std::string& title) {
    Meeting manifest(title, 0, {Source{"mic/main", "Microphone", "microphone"}}, std::string("mic/main"));
    return ArchiveEntry("/nonexistent/meeting", manifest);
}

TranscriptDocument revisionOf(const ArchiveEntry& entry, const std::string& sourceID = "mic/main") {
    return TranscriptDocument("REV-1", entry.meeting.id(), sourceID, "pocketsphinx", "en",
                              {TranscriptUtterance{"u1", 1, 2, "hello", std::nullopt, std::nullopt}});
}

TEST(TranscriptSubtitleFilenameTest, JoinsTitleSourceAndRevision) {
    const ArchiveEntry entry = meeting("Q3 review: budget/plan");
    EXPECT_EQ(TranscriptSubtitleExportModel::proposedFilename(revisionOf(entry), entry),
              "Q3 review- budget-plan - Microphone - REV-1.vtt");
    // A source the meeting does not list: its id, treated the same way.
    EXPECT_EQ(TranscriptSubtitleExportModel::proposedFilename(revisionOf(entry, "gone/track"), entry),
              "Q3 review- budget-plan - gone-track - REV-1.vtt");
}

// A chooser and a writer that wait until the test answers them.
class TranscriptSubtitleExportModelTest : public testing::Test {
public:
    TranscriptSubtitleExportModel::ChooseDestination chooser() {
        return [this](const std::string& filename, std::stop_token stop, TranscriptSubtitleExportModel::Answer answer) {
            ++chooserCalls;
            proposed = filename;
            chooserStop = stop;
            pendingAnswer = std::move(answer);
        };
    }
    TranscriptSubtitleExportModel::Write writer() {
        return [this](const TranscriptDocument& document, const ArchiveEntry&, const fs::path& destination,
                      std::stop_token stop) {
            ++writes;
            written = destination;
            writtenID = document.id;
            writerStop = stop;
            writeResult = std::promise<void>();
            return writeResult.get_future();
        };
    }
    Uuid prepared() {
        model.prepare(revisionOf(entry), entry);
        EXPECT_TRUE(model.request());
        return model.request() ? model.request()->id : Uuid::random();
    }
    void choose(std::optional<fs::path> location) {
        ASSERT_TRUE(pendingAnswer);
        auto answer = std::move(pendingAnswer);
        pendingAnswer = nullptr;
        answer(std::move(location));
    }
    bool idle() const { return !model.isBusy() && !model.request() && !model.activeRequestID(); }

    ArchiveEntry entry = meeting("Weekly sync");
    TranscriptSubtitleExportModel model;
    int chooserCalls = 0;
    int writes = 0;
    std::string proposed;
    std::stop_token chooserStop;
    std::stop_token writerStop;
    TranscriptSubtitleExportModel::Answer pendingAnswer;
    fs::path written;
    std::string writtenID;
    std::promise<void> writeResult;
};

TEST_F(TranscriptSubtitleExportModelTest, PrepareRefusesOtherMeetingsAndChangesNothingWhileBusy) {
    // Another meeting's revision, even one whose id differs only in case.
    TranscriptDocument other = revisionOf(entry);
    other.meetingID = entry.meeting.id();
    for (char& c : other.meetingID) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    ASSERT_NE(other.meetingID, entry.meeting.id());
    model.prepare(other, entry);
    EXPECT_EQ(model.problem(), std::optional<std::string>(TranscriptSubtitleExportModel::otherMeetingProblem));
    EXPECT_FALSE(model.request());

    // A good one clears the problem and proposes the name.
    const Uuid id = prepared();
    EXPECT_FALSE(model.problem());
    EXPECT_EQ(model.request()->filename, "Weekly sync - Microphone - REV-1.vtt");

    // Pending, then running: a second request changes nothing at all.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "pending");
        if (running) {
            model.run(id, chooser(), writer());
        }
        int changes = 0;
        QObject::connect(&model, &TranscriptSubtitleExportModel::changed, [&] { ++changes; });
        model.prepare(other, entry);
        EXPECT_EQ(model.request()->id, id);
        EXPECT_FALSE(model.problem());
        EXPECT_EQ(changes, 0);
        model.disconnect();
    }
}

TEST_F(TranscriptSubtitleExportModelTest, AStaleOrSecondRunDoesNothing) {
    const Uuid id = prepared();
    model.run(Uuid::random(), chooser(), writer());
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_FALSE(model.activeRequestID());

    model.run(id, chooser(), writer());
    EXPECT_EQ(model.activeRequestID(), std::optional(id));
    model.run(id, chooser(), writer());
    EXPECT_EQ(chooserCalls, 1);
}

TEST_F(TranscriptSubtitleExportModelTest, ASavedExportNamesItsFileAndEndsIdle) {
    const Uuid id = prepared();
    model.run(id, chooser(), writer());
    EXPECT_EQ(proposed, "Weekly sync - Microphone - REV-1.vtt");
    choose(fs::path("/tmp/out/Weekly.vtt"));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(writtenID, "REV-1");
    EXPECT_TRUE(model.isBusy()) << "writing";
    writeResult.set_value();
    ASSERT_TRUE(processEventsUntil([&] { return idle(); }));
    EXPECT_EQ(model.savedURL(), std::optional(fs::path("/tmp/out/Weekly.vtt")));
    EXPECT_EQ(model.notice(), std::optional<std::string>("Saved Weekly.vtt"));
    EXPECT_FALSE(model.problem());

    // The next request starts from a clean slate.
    prepared();
    EXPECT_FALSE(model.savedURL());
    EXPECT_FALSE(model.notice());
}

TEST_F(TranscriptSubtitleExportModelTest, StoppedExportsEndWithTheCancelledNotice) {
    // Columns: row name, what happens to the running export, notice while
    // still running (none: it ended at once).
    const struct {
        const char* name;
        std::function<void(TranscriptSubtitleExportModelTest&)> act;
        std::optional<std::string> meanwhile;
    } rows[] = {
        {"chooser dismissed", [](auto& t) { t.choose(std::nullopt); }, std::nullopt},
        {"cancel while choosing",
         [](auto& t) {
             t.model.cancel();
             // The screen's task moves on: the chooser sees its stop and
             // answers none.
             t.model.stopRun();
             EXPECT_TRUE(t.chooserStop.stop_requested());
             EXPECT_EQ(t.model.notice(), std::optional<std::string>("Cancelling subtitle export…"));
             t.choose(std::nullopt);
         },
         std::nullopt},
        {"request withdrawn, then a location",
         [](auto& t) {
             t.model.cancel();
             t.choose(fs::path("/tmp/late.vtt"));
             EXPECT_EQ(t.writes, 0);
         },
         std::nullopt},
        {"stopped while writing",
         [](auto& t) {
             t.choose(fs::path("/tmp/out.vtt"));
             t.model.stopRun();
             EXPECT_TRUE(t.writerStop.stop_requested());
             t.writeResult.set_exception(std::make_exception_ptr(CancellationError()));
         },
         std::nullopt},
        {"withdrawn while writing, then the write fails",
         [](auto& t) {
             t.choose(fs::path("/tmp/out.vtt"));
             t.model.cancel();
             t.writeResult.set_exception(std::make_exception_ptr(CatalogError::invalid("Disk full")));
         },
         std::string("Cancelling subtitle export…")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Uuid id = prepared();
        model.run(id, chooser(), writer());
        row.act(*this);
        if (row.meanwhile) {
            EXPECT_EQ(model.notice(), row.meanwhile);
        }
        ASSERT_TRUE(processEventsUntil([&] { return idle(); }));
        EXPECT_EQ(model.notice(), std::optional<std::string>("Subtitle export cancelled."));
        EXPECT_FALSE(model.problem());
        EXPECT_FALSE(model.savedURL());
    }
}

TEST_F(TranscriptSubtitleExportModelTest, CancelWhilePendingEndsAtOnce) {
    prepared();
    model.cancel();
    EXPECT_TRUE(idle());
    EXPECT_EQ(model.notice(), std::optional<std::string>("Subtitle export cancelled."));
    // Idle: nothing more to cancel, the notice stays.
    model.cancel();
    EXPECT_EQ(model.notice(), std::optional<std::string>("Subtitle export cancelled."));
}

TEST_F(TranscriptSubtitleExportModelTest, AFailedWriteIsAProblem) {
    const Uuid id = prepared();
    model.run(id, chooser(), writer());
    choose(fs::path("/tmp/out.vtt"));
    writeResult.set_exception(std::make_exception_ptr(CatalogError::invalid(
        "The selected transcript revision changed or was removed. Reload the meeting before exporting.")));
    ASSERT_TRUE(processEventsUntil([&] { return idle(); }));
    EXPECT_EQ(model.problem(), std::optional<std::string>("Subtitles could not be exported: The selected transcript "
                                                          "revision changed or was removed. Reload the meeting "
                                                          "before exporting."));
    EXPECT_FALSE(model.notice());
    EXPECT_FALSE(model.savedURL());
}

TEST_F(TranscriptSubtitleExportModelTest, AWriteThatFinishesAfterCancelIsReportedSaved) {
    const Uuid id = prepared();
    model.run(id, chooser(), writer());
    choose(fs::path("/tmp/kept.vtt"));
    model.cancel();
    EXPECT_TRUE(model.isBusy()) << "withdrawn, still writing";
    writeResult.set_value();
    ASSERT_TRUE(processEventsUntil([&] { return idle(); }));
    EXPECT_EQ(model.notice(), std::optional<std::string>("Saved kept.vtt"));
    EXPECT_EQ(model.savedURL(), std::optional(fs::path("/tmp/kept.vtt")));
}

} // namespace
} // namespace mirvak::test
