// Clip requests and the clip export model: the ranges requests suggest, the
// checks of what the user typed, one export at a time with its generations,
// and real renders of segments the ffmpeg program made, saved outside the
// library, refused inside it, cancelled half way, refused when the
// destination changed, and reported when the move finished as the caller
// gave up.
#include "Mirvak/meeting/ClipExportModel.h"
#include "tests/Mirvak/meeting/ClipExportFixture.h"
#include "tests/support/FileContents.h"
#include "tests/support/MediaProbe.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// A meeting of `duration` seconds (none: no segments), not on disk.
ArchiveEntry lasting(std::optional<double> duration, bool withVideo = false) {
    std::vector<Source> sources = {{"application_audio", "App", "audio"}, {"mic-1", "Mic", "microphone"}};
    if (withVideo) {
        sources.push_back({"display", "Window", "video"});
    }
    Meeting meeting("Weekly sync", 0, sources, std::string("mic-1"));
    meeting.state = SessionState::finalized;
    // Without a duration the meeting keeps its sources but has no segments, which is how the empty
    // recording is tested.
    if (duration) {
        meeting.segments.push_back(Segment{"s", "application_audio", "a.mov", 0, *duration, 0, std::string(64, '0')});
        if (withVideo) {
            meeting.segments.push_back(Segment{"v", "display", "v.mov", 0, *duration, 0, std::string(64, '0')});
        }
    }
    return ArchiveEntry("/library/meeting", meeting);
}

// The operations are left empty, which is enough for tests that read the checks or end the export
// at the chooser. A test that goes on to plan or render needs real or held operations.
std::unique_ptr<ClipExportModel> modelOf(const ArchiveEntry& entry, const ClipExportRequest& request,
                                         const std::string& microphone = "") {
    return std::make_unique<ClipExportModel>(entry, ClipExportModel::Operations{}, request, microphone,
                                             [] { return std::nullopt; });
}

TEST(ClipExportRequestModelTest, RequestsSuggestTheirRanges) {
    // Columns: the request, the texts the model starts with, the context,
    // the validation message.
    struct Case {
        const char* name;
        ClipExportRequest request;
        std::optional<double> duration;
        std::string start;
        std::string end;
        std::optional<std::string> context;
        std::optional<std::string> message;
    };
    // Its range is widened by 2 s on each side: 3.4 to 7.9 s becomes 1.4 to 9.9 s.
    TranscriptUtterance passage;
    passage.start = 3.4;
    passage.end = 7.9;
    // The playhead rows show a 60 s window that is shifted, not cut, at the edges of the
    // recording: at 590 s of 600 it covers 540 to 600 s. A 40 s recording is shorter than the
    // window and is taken whole. A marked moment reaches 15 s back and 45 s ahead, so 100 s gives
    // 85 to 145 s, shown as 1:25 to 2:25.
    const std::vector<Case> cases = {
        {"playhead at 10 s", ClipExportRequest::aroundPlayhead(10, 600), 600, "0:00", "1:00",
         "Around the playhead at 0:10", std::nullopt},
        {"playhead at 590 s", ClipExportRequest::aroundPlayhead(590, 600), 600, "9:00", "10:00",
         "Around the playhead at 9:50", std::nullopt},
        {"any playhead in 40 s", ClipExportRequest::aroundPlayhead(25, 40), 40, "0:00", "0:40",
         "Around the playhead at 0:25", std::nullopt},
        {"moment at 100 s", ClipExportRequest::markedMoment({"m", 100, "", ""}, 3600), 3600, "1:25", "2:25",
         "Marked moment at 1:40", std::nullopt},
        {"passage 3.4 to 7.9 s", ClipExportRequest::transcriptPassage(passage, 3600), 3600, "0:01", "0:10",
         "Transcript passage at 0:03", std::nullopt},
        {"no segments", ClipExportRequest::aroundPlayhead(10, 0), std::nullopt, "0:00", "0:00",
         "Around the playhead at 0:10", "The clip must end after it starts."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto model = modelOf(lasting(row.duration), row.request);
        EXPECT_EQ(model->startText(), row.start);
        EXPECT_EQ(model->endText(), row.end);
        EXPECT_EQ(model->context(), row.context);
        EXPECT_EQ(model->validationMessage(), row.message);
        // The last row has nothing to export, yet it too starts as an idle audio export: a failing
        // check shows up in the message alone.
        EXPECT_EQ(model->format(), ClipFormat::audio);
        EXPECT_FALSE(model->isExporting());
    }
    // The texts above show whole seconds, 0:01 and 0:10, so the exact bounds are checked on the
    // request itself.
    EXPECT_EQ(ClipExportRequest::transcriptPassage(passage, 3600).range, (ClipTimeRange{1.4, 9.9}));
}

TEST(ClipExportRequestModelTest, ChecksWhatTheUserTyped) {
    // Columns: the meeting, start and end texts, format, the message and
    // the length shown (none: "—").
    struct Case {
        const char* name;
        double duration;
        bool withVideo;
        std::string start;
        std::string end;
        ClipFormat format;
        std::optional<std::string> message;
        std::optional<double> length;
    };
    // Lengths are counted after the range is cut to the recording. 0:10 to 0:40 in a 30 s meeting
    // leaves 20 s, and 0:29.5 to 0:40 leaves half a second, which is under the minimum. 10:00 to
    // 75:00 is too long even when cut at 50 minutes, since 40 minutes remain. 2:05 to 3:00 is 180
    // − 125 = 55 s once the blanks are dropped.
    const std::vector<Case> cases = {
        {"a start of 1:60", 600, false, "1:60", "2:30", ClipFormat::audio,
         "Enter the start as minutes:seconds, for example 12:34.", std::nullopt},
        {"an end that is no time", 600, false, "1:00", "soon", ClipFormat::audio,
         "Enter the end as minutes:seconds, for example 13:34.", std::nullopt},
        {"blanks around 2:05", 600, false, " 2:05\t", "3:00", ClipFormat::audio, std::nullopt, 55},
        {"longer than 30 minutes", 3000, false, "10:00", "75:00", ClipFormat::audio,
         "Clips can be at most 30 minutes long. Choose a shorter range.", std::nullopt},
        {"an end past the recording", 30, false, "0:10", "0:40", ClipFormat::audio, std::nullopt, 20},
        {"a start after the recording", 30, false, "0:40", "0:50", ClipFormat::audio,
         "The clip starts after the end of the recording.", std::nullopt},
        {"under a second of recording", 30, false, "0:29.5", "0:40", ClipFormat::audio,
         "Clips must be at least 1 second long.", std::nullopt},
        {"video without a video source", 600, false, "0:10", "0:40", ClipFormat::video,
         "This meeting has no recorded video. Export audio instead.", std::nullopt},
        {"video with one", 600, true, "0:10", "0:40", ClipFormat::video, std::nullopt, 30},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The request merely gives the model something to start from; the row's texts and format
        // replace it below.
        const auto model = modelOf(lasting(row.duration, row.withVideo), ClipExportRequest::aroundPlayhead(0, 1));
        model->setStartText(row.start);
        model->setEndText(row.end);
        model->setFormat(row.format);
        EXPECT_EQ(model->validationMessage(), row.message);
        EXPECT_EQ(model->length(), row.length);
        // The chooser answers with no file, so an export that is allowed to start ends there and
        // never reaches the model's empty operations.
        const bool started = model->exportClip(
            [](const std::string&, std::function<void(std::optional<fs::path>)> answer) { answer(std::nullopt); });
        // The message and the refusal must agree: an export starts exactly when there is no
        // message to show.
        EXPECT_EQ(started, !row.message);
    }
    // Choosing audio clears the video refusal.
    const auto model = modelOf(lasting(600), ClipExportRequest::aroundPlayhead(30, 600));
    // `lasting` adds no video source by default, so this choice has to be refused.
    model->setFormat(ClipFormat::video);
    ASSERT_TRUE(model->validationMessage());
    model->setFormat(ClipFormat::audio);
    EXPECT_EQ(model->validationMessage(), std::nullopt);
}

// The length shown is the length the export will have: the planner trims a
// range to where media lies, so a range that starts or ends in a pause is
// shorter than typed, while a pause inside it stays.
TEST(ClipExportRequestModelTest, TheLengthIsTheStretchTheClipWillCover) {
    // The application track recorded 0–30 s and, after a pause, 33.8–90 s;
    // the microphone also through the pause, 0–90 s.
    Meeting meeting("Weekly sync", 0, {{"application_audio", "App", "audio"}, {"mic-1", "Mic", "microphone"}},
                    std::string("mic-1"));
    meeting.state = SessionState::finalized;
    const std::string hash(64, '0');
    // The second application segment ends at 33.8 + 56.2 = 90 s, level with the microphone, so the
    // pause is the one difference between the two tracks.
    meeting.segments = {Segment{"a1", "application_audio", "a1.mov", 0, 30, 0, hash},
                        Segment{"a2", "application_audio", "a2.mov", 33.8, 56.2, 0, hash},
                        Segment{"m1", "mic-1", "m1.mov", 0, 90, 0, hash}};
    const ArchiveEntry entry("/library/meeting", meeting);
    // Columns: start and end texts, the microphone mixed in, the length.
    struct Case {
        const char* name;
        std::string start;
        std::string end;
        std::string microphone;
        double length;
    };
    // 0:30 to 1:30 begins in the pause, so the clip starts at 33.8 s and lasts 90 − 33.8 = 56.2 s.
    // 0:02 to 0:33 ends at 30 s and lasts 28 s. 0:20 to 1:20 has media at both ends and keeps its
    // 60 s. With the microphone mixed in, the pause holds media and nothing is trimmed.
    const std::vector<Case> cases = {
        {"starting in the pause", "0:30", "1:30", "", 56.2},
        {"ending in the pause", "0:02", "0:33", "", 28},
        {"across the pause", "0:20", "1:20", "", 60},
        {"past the recording's end", "1:00", "2:00", "", 30},
        {"in the pause with the microphone", "0:30", "1:30", "mic-1", 60},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto model = modelOf(entry, ClipExportRequest::aroundPlayhead(0, 90), row.microphone);
        model->setStartText(row.start);
        model->setEndText(row.end);
        // Checked first, so that a row refused for its texts is reported as such and not as a
        // wrong length.
        ASSERT_EQ(model->validationMessage(), std::nullopt);
        ASSERT_TRUE(model->length());
        // Compared with a tolerance because 33.8 and 56.2 have no exact binary form.
        EXPECT_NEAR(*model->length(), row.length, 1e-6);
    }
}

// An identifier is dropped both when the meeting lacks it and when it names a source of another
// kind, as `application_audio` does. The model then holds an empty identifier instead of falling
// back to the meeting's own microphone.
TEST(ClipExportRequestModelTest, KeepsThePreferredMicrophoneOnlyWhenTheMeetingHasIt) {
    const ClipExportRequest request = ClipExportRequest::aroundPlayhead(0, 60);
    EXPECT_EQ(modelOf(lasting(60), request, "mic-1")->microphoneID(), "mic-1");
    EXPECT_EQ(modelOf(lasting(60), request, "mic-elsewhere")->microphoneID(), "");
    EXPECT_EQ(modelOf(lasting(60), request, "application_audio")->microphoneID(), "");
    EXPECT_EQ(modelOf(lasting(60), request)->microphones().size(), 1u);
    EXPECT_FALSE(modelOf(lasting(60), request)->hasVideo());
    EXPECT_TRUE(modelOf(lasting(60, true), request)->hasVideo());
}

class ClipExportModelTest : public ClipExportFixture {};

// The first export is made to fail so that there is an outcome to clear; without it the checks
// after the cancelled choice would pass on a new model too.
TEST_F(ClipExportModelTest, ACancelledChoiceStaysIdleAndClearsTheLastOutcome) {
    const ArchiveEntry entry = recorded();
    ClipExportModel model(entry, service, ClipExportRequest::aroundPlayhead(5, 30), "mic-1", {});
    // A path under `root()` lies in the library, so this export ends with a problem.
    exported(model, choosing(root() / "inside.m4a"));
    ASSERT_TRUE(model.problem());
    exported(model, choosing(std::nullopt));
    EXPECT_EQ(model.problem(), std::nullopt);
    EXPECT_EQ(model.savedURL(), std::nullopt);
    EXPECT_FALSE(model.isExporting());
    // The name is built from the title and the clip's start. A playhead at 5 s in 30 s of
    // recording starts the clip at 0, hence `0m00s`, and the extension follows the audio format.
    EXPECT_EQ(suggestedNames.back(), "Weekly sync – 0m00s.m4a");
}

// The plan and the render are answered by hand, which lets the test stop between the stages and
// send reports in an order a real render would not.
TEST_F(ClipExportModelTest, ProgressOnlyGrowsAndOnlyForTheCurrentExport) {
    HeldOperations held;
    ClipExportModel model(recorded(), held.operations(), ClipExportRequest::aroundPlayhead(5, 30), "", {});
    bool ended = false;
    // The choice is answered at once but the plan is not, so the model is still exporting when the
    // second request arrives.
    ASSERT_TRUE(model.exportClip(choosing(outside("a.m4a")), {}, [&] { ended = true; }));
    ASSERT_TRUE(model.isExporting());
    // A second export while one runs does nothing.
    EXPECT_FALSE(model.exportClip(choosing(outside("b.m4a"))));
    held.plans.at(0)->set_value(ClipPlan{});
    // The plan's answer reaches the model through the event loop, so the render has not begun
    // until events are processed.
    ASSERT_TRUE(processEventsUntil([&] { return held.renders.size() == 1; }));
    // Taken while the export runs, since reports are matched against the generation of the export
    // they belong to.
    const Uuid current = model.generation();
    held.renders[0]->progress(0.5);
    ASSERT_TRUE(processEventsUntil([&] { return model.progress() == 0.5; }));
    // The two reports fail for different reasons: 0.3 belongs to this export but is below 0.5,
    // while 0.9 is higher but carries a foreign generation.
    held.renders[0]->progress(0.3);
    model.reportProgress(0.9, Uuid::random());
    // Gives a report that was queued the chance to arrive; otherwise the check could pass just
    // because nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.progress(), 0.5);
    // A higher value with the right generation is taken at once, with no events processed in
    // between.
    model.reportProgress(0.6, current);
    EXPECT_EQ(model.progress(), 0.6);

    held.renders[0]->done.set_value();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }));
    EXPECT_EQ(model.progress(), 1.0);
    // The held save answers without moving a file, so this checks the model's record and not the
    // disk.
    EXPECT_EQ(model.savedURL(), outside("a.m4a"));
    // A late report of the ended export changes nothing.
    model.reportProgress(0.2, current);
    held.renders[0]->progress(0.2);
    // The render's callback can still be called after the end, so its report is given time to
    // arrive before the value is checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.progress(), 1.0);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ClipExportModelTest, ASupersededExportChangesNothingItNoLongerOwns) {
    HeldOperations held;
    ClipExportModel model(recorded(), held.operations(), ClipExportRequest::aroundPlayhead(5, 30), "", {});
    std::stop_source first;
    bool firstEnded = false;
    // This export stops at its plan, which stays unanswered until the test ends it with a
    // cancellation.
    ASSERT_TRUE(model.exportClip(choosing(outside("first.m4a")), first.get_token(), [&] { firstEnded = true; }));
    // The sheet cancels the first request; before it has wound down, the
    // user starts another (the model's own guard is the exporting flag,
    // which the test lifts as the sheet would see it after the end).
    first.request_stop();
    // The stop request alone does not end the export here, because the held plan ignores its
    // token. The promise has to answer, as a real operation would on noticing the stop.
    held.plans.at(0)->set_exception(std::make_exception_ptr(CancellationError()));
    ASSERT_TRUE(processEventsUntil([&] { return firstEnded; }));
    EXPECT_FALSE(model.isExporting());

    ASSERT_TRUE(model.exportClip(choosing(outside("second.m4a"))));
    const Uuid second = model.generation();
    // Index 0 still holds the first export's promise, so the second export's plan is at 1.
    held.plans.at(1)->set_value(ClipPlan{});
    ASSERT_TRUE(processEventsUntil([&] { return held.renders.size() == 1; }));
    // A report of the first export reaches nothing.
    model.reportProgress(0.8, Uuid::random());
    // The report carried a random identifier rather than the first export's own, so what this
    // shows is that a generation other than the current one is ignored.
    EXPECT_EQ(model.progress(), 0.0);
    EXPECT_EQ(model.generation(), second);
    EXPECT_EQ(model.problem(), std::nullopt);
    held.renders[0]->done.set_value();
    // No end callback was passed this time, so the exporting flag tells when the export is over.
    ASSERT_TRUE(processEventsUntil([&] { return !model.isExporting(); }));
    EXPECT_EQ(model.savedURL(), outside("second.m4a"));
}

TEST_F(ClipExportModelTest, RendersVideoAndAudioClipsOutsideTheLibrary) {
    const ArchiveEntry entry = recorded();
    // Columns: format, file, the streams expected.
    const struct {
        ClipFormat format;
        const char* name;
        std::vector<std::string> codecs;
    } cases[] = {
        {ClipFormat::video, "clip.mp4", {"h264", "aac"}},
        {ClipFormat::audio, "clip.m4a", {"aac"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ClipExportModel model(entry, service, ClipExportRequest::aroundPlayhead(12, 30), "mic-1", {});
        // The range crosses the gap in the recording: 5 s of media, 10 s of gap and 5 s of media.
        // The 20 s expected below therefore also show that the gap is kept.
        model.setStartText("0:05");
        model.setEndText("0:25");
        model.setFormat(row.format);
        exported(model, choosing(outside(row.name)));
        EXPECT_EQ(model.problem(), std::nullopt);
        EXPECT_EQ(model.savedURL(), outside(row.name));
        EXPECT_EQ(model.progress(), 1.0);
        EXPECT_FALSE(model.isExporting());
        const MediaProbe probe = MediaProbe::of(outside(row.name));
        std::vector<std::string> codecs;
        for (const auto& stream : probe.streams) {
            codecs.push_back(stream.codecName);
        }
        // The order counts as well: in the video clip the picture comes before the sound.
        EXPECT_EQ(codecs, row.codecs);
        ASSERT_TRUE(probe.duration);
        // The tolerance leaves room for encoders, which work in whole frames and can end a little
        // off the requested time.
        EXPECT_NEAR(*probe.duration, 20, 0.2);
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(ClipExportModelTest, RefusesADestinationInsideTheLibraryAndWritesNothing) {
    const ArchiveEntry entry = recorded();
    ClipExportModel model(entry, service, ClipExportRequest::aroundPlayhead(12, 30), "", {});
    // The meeting's own folder is the most harmful place to write to, as a clip there would sit
    // among the recorded segments.
    const fs::path inside = entry.directory / "clip.m4a";
    exported(model, choosing(inside));
    EXPECT_EQ(model.problem(), "The clip could not be exported: Choose an export location outside Mirvak’s archive "
                               "so saved recordings and notes stay unchanged.");
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_EQ(model.savedURL(), std::nullopt);
    // Looks in the meeting folder because that is where a hidden render folder would stand beside
    // this destination. `leftovers` reads `Clips`, which this test never creates.
    for (const auto& item : fs::directory_iterator(entry.directory)) {
        EXPECT_FALSE(item.path().filename().string().starts_with(".mirvak")) << item.path();
    }
}

// The real operations, with the render held inside its progress report
// once it has passed `at`, until the test lets it go on.
class HeldRender {
public:
    // The wrapper captures this object, so it must outlive each render it started. The real render
    // is copied out before the member is replaced, or the wrapper would end up calling itself.
    HeldRender(CatalogService& service, double at) : at_(at) {
        operations_ = ClipExportModel::Operations::of(service);
        realRender_ = operations_.render;
        operations_.render = [this](const ClipPlan& plan, const fs::path& file, ClipExportModel::Progress progress,
                                    std::stop_token stop) {
            return realRender_(
                plan, file, [this, progress](double value) {
                    // Passed on before the hold, so the model can show the progress at which the
                    // render stands still.
                    progress(value);
                    // The final report of 1 is let through, so a render that jumps straight to its
                    // end is not held and `reached` stays false.
                    if (value >= at_ && value < 1) {
                        std::unique_lock lock(mutex_);
                        reached_ = true;
                        changed_.notify_all();
                        // Waiting gives up the mutex, which lets `reached` and `release` take it.
                        // The report must come from a thread other than the test's, or nobody
                        // would be left to release it. The condition guards against spurious
                        // wakeups.
                        changed_.wait(lock, [this] { return released_; });
                    }
                },
                stop);
        };
    }
    // Frees a render that is still waiting when a failed assertion leaves the test before its own
    // `release`.
    ~HeldRender() { release(); }

    ClipExportModel::Operations& operations() { return operations_; }
    bool reached() {
        std::lock_guard lock(mutex_);
        return reached_;
    }
    // The flag is never set back, so later reports pass without stopping and one object holds a
    // render once.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    double at_;
    ClipExportModel::Operations operations_;
    decltype(ClipExportModel::Operations::render) realRender_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool released_ = false;
};

TEST_F(ClipExportModelTest, CancellingHalfWayLeavesNoFileNoMessageAndNoFolder) {
    HeldRender held(service, 0.4);
    ClipExportModel model(recorded(), held.operations(), ClipExportRequest::aroundPlayhead(12, 30), "", {});
    model.setStartText("0:00");
    model.setEndText("0:30");
    model.setFormat(ClipFormat::video);
    // The token is the caller's way to give up; the model offers the test no other handle on the
    // running export here.
    std::stop_source caller;
    bool ended = false;
    ASSERT_TRUE(model.exportClip(choosing(outside("half.mp4")), caller.get_token(), [&] { ended = true; }));
    ASSERT_TRUE(processEventsUntil([&] { return held.reached(); }, std::chrono::seconds(120)));
    // The stop comes before the release, while the render is known to be unfinished. In the other
    // order the render could run to its end first and the test would prove nothing.
    caller.request_stop();
    held.release();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, std::chrono::seconds(120)));
    EXPECT_FALSE(model.isExporting());
    EXPECT_FALSE(fs::exists(outside("half.mp4")));
    // Giving up is the caller's own wish, so it ends the export without a message, unlike a
    // refused or failed one.
    EXPECT_EQ(model.problem(), std::nullopt);
    EXPECT_EQ(model.savedURL(), std::nullopt);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ClipExportModelTest, ADestinationChangedDuringTheRenderIsLeftAsItWas) {
    // Columns: what stood at the destination when chosen, and what the
    // render finds there later.
    const struct {
        const char* name;
        std::optional<std::string> before;
        std::string after;
    } cases[] = {
        {"a file appeared at a free name", std::nullopt, "someone else's"},
        {"the confirmed file was rewritten", std::string("old clip"), "rewritten meanwhile"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row has its own name because the first leaves its file behind, and `free.mp4` would
        // no longer be free for the second.
        const fs::path destination = outside(std::string(row.before ? "existing" : "free") + ".mp4");
        if (row.before) {
            // Written before the choice, so this is the file the user agreed to replace.
            writeFile(destination, *row.before);
        }
        // A new one for each row, since a released object does not hold again.
        HeldRender held(service, 0.3);
        ClipExportModel model(recorded(), held.operations(), ClipExportRequest::aroundPlayhead(12, 30), "", {});
        // Video, so that the render reports on its way.
        model.setFormat(ClipFormat::video);
        bool ended = false;
        ASSERT_TRUE(model.exportClip(choosing(destination), {}, [&] { ended = true; }));
        ASSERT_TRUE(processEventsUntil([&] { return held.reached(); }, std::chrono::seconds(120)));
        // Falls between the choice and the move: the export has started, and the held render
        // cannot reach its save yet.
        writeFile(destination, row.after);
        held.release();
        ASSERT_TRUE(processEventsUntil([&] { return ended; }, std::chrono::seconds(120)));
        EXPECT_EQ(model.problem(), "The clip could not be exported: The export destination changed while saving. "
                                   "Choose the file again to confirm replacement.");
        // The refusal must leave the other content whole; a message alone would not show that
        // nothing was overwritten.
        EXPECT_EQ(readFile(destination), row.after);
        EXPECT_EQ(model.savedURL(), std::nullopt);
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(ClipExportModelTest, AClipMovedInWhileItsCallerGaveUpIsStillReported) {
    // The move runs for real on the service's executor; its answer reaches
    // the model only after the caller has given up.
    ClipExportModel::Operations operations = ClipExportModel::Operations::of(service);
    std::promise<void> moved;
    std::shared_ptr<std::promise<void>> held;
    // Copied before the member is replaced below, so that the replacement can run the real move.
    const auto realSave = operations.save;
    // Captures the locals by reference. They are declared before the model and so are destroyed
    // after it.
    operations.save = [&](const ArchiveEntry& entry, const fs::path& rendered, const fs::path& destination,
                          std::optional<ExportFileIdentity> identity, std::stop_token stop) {
        held = std::make_shared<std::promise<void>>();
        std::future<void> real = realSave(entry, rendered, destination, identity, stop);
        // Waits for the move to end but does not fetch its result, so a failure would not be
        // thrown here; the check that the file exists catches it.
        real.wait();
        moved.set_value();
        // The model gets this second future, which stays pending after the file has moved, and so
        // the test decides when the answer arrives.
        return held->get_future();
    };
    ClipExportModel model(recorded(), operations, ClipExportRequest::aroundPlayhead(12, 30), "", {});
    std::stop_source caller;
    bool ended = false;
    ASSERT_TRUE(model.exportClip(choosing(outside("late.m4a")), caller.get_token(), [&] { ended = true; }));
    ASSERT_TRUE(processEventsUntil([&] { return held != nullptr; }, std::chrono::seconds(120)));
    // Confirms that the move is complete before the caller gives up; without it the test could be
    // measuring an ordinary cancellation.
    ASSERT_TRUE(fs::exists(outside("late.m4a")));
    caller.request_stop();
    // Answers with success after the stop request, the order in which a model that looked at the
    // token alone would lose track of the file.
    held->set_value();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }));
    // The clip stands at its destination, so the export counts as saved in spite of the stop
    // request, with full progress and no problem.
    EXPECT_EQ(model.savedURL(), outside("late.m4a"));
    EXPECT_EQ(model.progress(), 1.0);
    EXPECT_FALSE(model.isExporting());
    EXPECT_EQ(model.problem(), std::nullopt);
    EXPECT_TRUE(leftovers().empty());
}

} // namespace
} // namespace mirvak::test
