// The review screen in the real main window on the test X server, over a
// library of three meetings recorded by the application's own capture
// worker: opened from a list, stepped through with Previous and Next,
// renamed inline, the transcript pane hidden with Ctrl+Shift+T and resized
// by dragging its divider, and a link that opens a meeting at a moment.
// Controls are clicked by xdotool at their rectangles; the files on disk
// are checked after each step and each state is kept as a screenshot.
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/InlineMeetingTitleField.h"
#include "Mirvak/review/ReviewMeetingTitle.h"
#include "Mirvak/review/ReviewNoteModel.h"
#include "Mirvak/review/ReviewPlaybackPort.h"
#include "Mirvak/review/ReviewSettings.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/review/transcript/TranscriptFindModel.h"
#include "Mirvak/review/transcript/TranscriptFollowModel.h"
#include "Mirvak/review/transcript/TranscriptPanel.h"
#include "Mirvak/review/transcript/TranscriptPassageList.h"
#include "Mirvak/review/transcript/TranscriptRevisionPicker.h"
#include "Mirvak/shell/AppDelegate.h"
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/shell/DeepLinkRouter.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/support/FileContents.h"
#include "tests/support/SpokenText.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/support/app/SinkRecorder.h"
#include "tests/support/app/SoundServer.h"
#include "tests/support/app/TestArtifacts.h"

#include <QDialog>
#include <QLineEdit>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QScrollArea>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <future>

#include <nlohmann/json.hpp>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

nlohmann::json manifestOf(const fs::path& folder) {
    std::ifstream file(folder / "manifest.json");
    return nlohmann::json::parse(file);
}

std::string defaultsText(const fs::path& file) {
    std::ifstream stream(file);
    return std::string((std::istreambuf_iterator<char>(stream)), {});
}

// Three meetings, an hour apart, made once for every case from one
// recording of the capture worker (recording takes a while): copies of its
// folder, each with an id, a title and a start of its own. Each case copies
// them into a library of its own.
class RecordedMeetings {
public:
    static const RecordedMeetings& shared() {
        static const RecordedMeetings meetings;
        return meetings;
    }
    TemporaryFolder folder;
    std::vector<fs::path> meetings;

private:
    RecordedMeetings() {
        const fs::path recorded = recordMeeting(folder.path() / "recorded");
        const char* titles[] = {"Alpha sync", "Beta design review", "Gamma retrospective"};
        for (int i = 0; i < 3; ++i) {
            const fs::path meeting = folder.path() / "meetings" / (recorded.filename().string() + "-" + std::to_string(i));
            fs::create_directories(meeting.parent_path());
            fs::copy(recorded, meeting, fs::copy_options::recursive);
            nlohmann::json manifest = manifestOf(meeting);
            manifest["id"] = Uuid::random().text();
            manifest["title"] = titles[i];
            Meeting shifted = Meeting::fromJSON(manifest);
            shifted.startedAt = Date{shifted.startedAt.secondsSince1970 - (3 - i) * 3600.0};
            std::ofstream(meeting / "manifest.json") << shifted.toJSON().dump(2);
            meetings.push_back(meeting);
        }
    }
};

class ReviewWindowFlowsTest : public testing::TestWithParam<Theme::Scheme> {
protected:
    void SetUp() override {
        const RecordedMeetings& recorded = RecordedMeetings::shared();
        ASSERT_EQ(recorded.meetings.size(), 3u);
        fs::create_directories(library);
        for (const fs::path& meeting : recorded.meetings) {
            fs::copy(meeting, library / meeting.filename(), fs::copy_options::recursive);
        }
        MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults);
        options.scheme = GetParam();
        app = std::make_unique<MirvakApp>(std::move(options));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 3; }));
        window->resize(1500, 950);
    }
    void TearDown() override { app.reset(); }

    // The list as the Meetings list shows it: oldest first here.
    std::vector<ArchiveEntry> list() const {
        std::vector<ArchiveEntry> entries = store->entries();
        std::sort(entries.begin(), entries.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
            return a.meeting.startedAt.secondsSince1970 < b.meeting.startedAt.secondsSince1970;
        });
        return entries;
    }
    ReviewView* review() const { return window->findChild<ReviewView*>(); }
    // The meeting copied into the library as `folderName`, once the reloaded
    // list shows it beside the three recorded ones.
    std::optional<ArchiveEntry> listed(const fs::path& folderName) const {
        store->reloadArchive(false);
        if (!serveUntil([&] { return store->entries().size() == 4; })) {
            return std::nullopt;
        }
        for (const ArchiveEntry& entry : store->entries()) {
            if (entry.directory.filename() == folderName) {
                return entry;
            }
        }
        return std::nullopt;
    }
    // Opens the meeting's review; its transcript pane, or null if none shows.
    TranscriptPanel* openTranscript(const ArchiveEntry& meeting) const {
        store->openReview(meeting);
        if (!serveUntil([&] { return review() && review()->transcriptPanel(); })) {
            return nullptr;
        }
        return review()->transcriptPanel();
    }
    bool reviewing(const std::string& title) const {
        ReviewView* shown = review();
        return shown && shown->isVisible() && shown->inputs().entry.meeting.title() == title;
    }
    std::string name(const std::string& what) const {
        return "review-window-" + what + (GetParam() == Theme::Scheme::light ? "-light" : "-dark") + ".png";
    }

    TemporaryFolder folder;
    fs::path library = folder.path() / "Library";
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    std::unique_ptr<MirvakApp> app;
    RecorderStore* store = nullptr;
    MainWindow* window = nullptr;
};

TEST_P(ReviewWindowFlowsTest, PreviousAndNextStepThroughTheListTheReviewCameFrom) {
    const std::vector<ArchiveEntry> entries = list();
    store->openReview(entries[1], entries);
    ASSERT_TRUE(serveUntil([&] { return reviewing("Beta design review"); }));
    EXPECT_EQ(window->windowTitle(), "Beta design review");
    ASSERT_TRUE(serveUntil([&] { return review()->previousButton()->isEnabled(); }));
    EXPECT_EQ(review()->previousButton()->toolTip(), "Previous meeting: Alpha sync");
    EXPECT_EQ(review()->nextButton()->toolTip(), "Next meeting: Gamma retrospective");
    screenshot(name("middle"));

    ASSERT_TRUE(clickOn(review()->nextButton()));
    ASSERT_TRUE(serveUntil([&] { return reviewing("Gamma retrospective"); }));
    EXPECT_FALSE(review()->nextButton()->isEnabled());
    EXPECT_EQ(review()->nextButton()->toolTip(), "No next meeting in this list");

    ASSERT_TRUE(clickOn(review()->previousButton()));
    ASSERT_TRUE(serveUntil([&] { return reviewing("Beta design review"); }));
    ASSERT_TRUE(serveUntil([&] { return review()->previousButton()->isEnabled(); }));
    ASSERT_TRUE(clickOn(review()->previousButton()));
    ASSERT_TRUE(serveUntil([&] { return reviewing("Alpha sync"); }));
    EXPECT_FALSE(review()->previousButton()->isEnabled()) << "the first meeting has no previous";
    EXPECT_EQ(review()->previousButton()->toolTip(), "No previous meeting in this list");
    screenshot(name("first"));

    // Opened without a list, the review offers no Previous/Next.
    store->setSelection(std::nullopt);
    store->openReview(entries[2]);
    ASSERT_TRUE(serveUntil([&] { return reviewing("Gamma retrospective"); }));
    EXPECT_FALSE(review()->previousButton()->isVisible());
}

TEST_P(ReviewWindowFlowsTest, TheTitleIsRenamedInlineIntoTheManifest) {
    const std::vector<ArchiveEntry> entries = list();
    store->openReview(entries[0], entries);
    ASSERT_TRUE(serveUntil([&] { return reviewing("Alpha sync"); }));
    ASSERT_TRUE(clickOn(review()->title()->titleButton()));
    ASSERT_TRUE(serveUntil([&] { return review()->title()->editor() && review()->title()->editor()->hasFocus(); }));
    EXPECT_FALSE(review()->nextButton()->isEnabled()) << "no stepping away while renaming";
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "Alpha planning kickoff"}));
    ASSERT_TRUE(serveUntil([&] { return review()->title()->editor()->text() == "Alpha planning kickoff"; }));
    screenshot(name("renaming"));
    ReviewView* renaming = review();
    ASSERT_TRUE(runXdotool({"key", "Return"}));
    ASSERT_TRUE(serveUntil([&] { return review() && !review()->title()->isEditing(); }));
    const nlohmann::json manifest = manifestOf(entries[0].directory);
    EXPECT_EQ(manifest["title"], "Alpha planning kickoff");
    EXPECT_EQ(manifest["titleEditedByUser"], true);
    ASSERT_TRUE(serveUntil([&] { return window->windowTitle() == "Alpha planning kickoff"; }));
    EXPECT_TRUE(reviewing("Alpha planning kickoff"));
    EXPECT_EQ(review(), renaming) << "the same review, with the new title";
    screenshot(name("renamed"));
}

TEST_P(ReviewWindowFlowsTest, CtrlShiftTHidesThePaneAndTheDividerDragIsStored) {
    store->openReview(list()[0]);
    ASSERT_TRUE(serveUntil([&] { return reviewing("Alpha sync") && review()->transcriptPane()->isVisible(); }));
    ReviewView* shown = review();
    EXPECT_EQ(shown->transcriptPane()->width(), 380);
    screenshot(name("transcript-shown"));

    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+shift+t"}));
    ASSERT_TRUE(serveUntil([&] { return !shown->transcriptPane()->isVisible(); }));
    EXPECT_TRUE(serveUntil([&] { return shown->column()->width() == shown->width(); }))
        << "the column takes the whole screen";
    EXPECT_NE(defaultsText(folder.path() / "defaults.json").find("\"review.showsTranscript\" : false"),
              std::string::npos);
    screenshot(name("transcript-hidden"));
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+shift+t"}));
    ASSERT_TRUE(serveUntil([&] { return shown->transcriptPane()->isVisible(); }));

    // Drag the divider 100 px to the left: the pane widens to 480.
    QWidget* divider = shown->transcriptPane()->findChild<QWidget*>("transcriptPaneDivider");
    ASSERT_TRUE(divider);
    const QPoint start = divider->mapToGlobal(divider->rect().center());
    ASSERT_TRUE(runXdotool({"mousemove", "--sync", std::to_string(start.x()), std::to_string(start.y()), "mousedown",
                            "1"}));
    for (int step = 1; step <= 10; ++step) {
        ASSERT_TRUE(runXdotool({"mousemove", "--sync", std::to_string(start.x() - 10 * step), std::to_string(start.y())}));
        QApplication::processEvents();
    }
    ASSERT_TRUE(runXdotool({"mouseup", "1"}));
    ASSERT_TRUE(serveUntil([&] { return shown->transcriptPane()->width() == 480; }));
    screenshot(name("transcript-wider"));
    // The next start reads the same file.
    EXPECT_EQ(UserDefaults(folder.path() / "defaults.json").real("review.transcriptWidth"), 480);
    EXPECT_EQ(ReviewSettings(*std::make_shared<UserDefaults>(folder.path() / "defaults.json")).transcriptWidth(), 480);
}

TEST_P(ReviewWindowFlowsTest, AMeetingLinkOpensItsReviewAtTheMoment) {
    const ArchiveEntry target = list()[2];
    app->delegate().deepLinks().open("mirvak://meeting/" + target.id() + "?t=20");
    ASSERT_TRUE(serveUntil([&] { return reviewing("Gamma retrospective"); }));
    ASSERT_TRUE(review()->inputs().playbackRequest);
    // The recording is shorter than 20 s: the moment is kept inside it.
    EXPECT_NEAR(review()->inputs().playbackRequest->start, std::min(20.0, target.durationSeconds), 0.01);
    EXPECT_FALSE(review()->previousButton()->isVisible()) << "a link opens no list";
    screenshot(name("link"));
}

TEST_P(ReviewWindowFlowsTest, TheNoteShortcutOpensTheEditorAtThePlayheadAndSavesTheNote) {
    const ArchiveEntry meeting = list()[1];
    store->openReview(meeting);
    ASSERT_TRUE(serveUntil([&] { return reviewing("Beta design review"); }));
    // Refused until the player has loaded the meeting.
    ASSERT_TRUE(serveUntil([&] { return review()->addNoteButton()->isEnabled(); }));
    const double playhead = review()->playback().currentTime().value_or(-1);
    ASSERT_GE(playhead, 0);

    // Ctrl+M while nothing records, in the key window.
    emit app->delegate().reviewNoteAtPlayheadRequested();
    ASSERT_TRUE(serveUntil([&] { return review()->noteEditorPopup() && review()->noteEditorPopup()->isVisible(); }));
    ASSERT_TRUE(review()->noteModel().draft());
    EXPECT_NEAR(review()->noteModel().draft()->offset, playhead, 0.5);
    EXPECT_FALSE(review()->addNoteButton()->isEnabled()) << "one note at a time";
    // The editor's window takes the keyboard once the window manager has
    // shown it.
    ASSERT_TRUE(serveUntil([&] {
        auto* title = review()->noteEditorPopup()->findChild<QLineEdit*>("momentEditorTitle");
        return title && title->hasFocus();
    }));
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "Decision on the launch date"}));
    screenshot(name("note-editor"));
    ASSERT_TRUE(clickOn(review()->noteEditorPopup()->findChild<QPushButton*>("momentEditorSave")));
    ASSERT_TRUE(serveUntil([&] { return !review()->noteEditorPopup(); }));
    ASSERT_TRUE(review()->localMomentReviewRequest()) << "the saved note is revealed";

    std::ifstream file(meeting.directory / "moments.json");
    const nlohmann::json moments = nlohmann::json::parse(file)["moments"];
    ASSERT_EQ(moments.size(), 1u) << moments.dump();
    EXPECT_EQ(moments[0]["title"], "Decision on the launch date");
    EXPECT_NEAR(moments[0]["offset"].get<double>(), playhead, 0.5);
    EXPECT_GE(store->momentsRevision(), 1) << "the window heard of the new note";
}

// A meeting whose microphone (an 880 Hz tone) was recorded beside the
// window's 440 Hz, made once for every case.
fs::path microphoneMeeting() {
    static TemporaryFolder folder;
    static const fs::path meeting = [] {
        const fs::path tone = folder.path() / "microphone.wav";
        TestProcess make({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "sine=f=880:sample_rate=48000",
                          "-t", "60", "-ac", "1", tone.string()});
        EXPECT_TRUE(make.waitForExit(std::chrono::seconds(60)));
        MeetingSound sound;
        sound.leastSeconds = 10;
        sound.microphoneSoundFile = tone.string();
        return recordMeeting(folder.path() / "recorded", sound);
    }();
    return meeting;
}

TEST_P(ReviewWindowFlowsTest, RemoteAudioOnlyTakesTheMicrophoneOutOfPlayback) {
    const fs::path recorded = microphoneMeeting();
    fs::copy(recorded, library / recorded.filename(), fs::copy_options::recursive);
    const std::optional<ArchiveEntry> listedMeeting = listed(recorded.filename());
    ASSERT_TRUE(listedMeeting);
    const ArchiveEntry& meeting = *listedMeeting;
    ASSERT_TRUE(meeting.meeting.primaryMic);

    SoundServer server;
    TestMicrophone sink(server); // a null sink whose monitor the test records
    ScopedEnvironment environment;
    environment.set("PULSE_SINK", sink.sinkName());
    store->openReview(meeting);
    ASSERT_TRUE(serveUntil([&] { return review() && review()->addNoteButton()->isEnabled(); }));
    QComboBox* picker = review()->microphonePicker();
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->currentIndex(), 1) << "the recorded microphone plays at first";

    SinkRecorder recorder(sink.sinkName(), folder.path() / "heard.raw");
    ASSERT_TRUE(serveUntil([&] { return recorder.has(0.2); }));
    review()->playback().handle(PlaybackRequest::make(meeting.id(), *meeting.meeting.primaryMic, 1), true);
    // The last second the sink played, once it sounds as `expected` says
    // (playback starts sounding on its own time on a busy machine), or
    // when the bound has passed; looked at ten times a second.
    std::vector<float> heard;
    const auto listen = [&](const std::function<bool(double remote, double microphone)>& expected) {
        auto next = std::chrono::steady_clock::now();
        serveUntil(
            [&] {
                if (std::chrono::steady_clock::now() < next) {
                    return false;
                }
                next += std::chrono::milliseconds(100);
                heard = recorder.last(1.0);
                return expected(SinkRecorder::amplitude(heard, 440), SinkRecorder::amplitude(heard, 880));
            },
            std::chrono::seconds(30));
    };
    listen([](double remote, double microphone) { return remote > 0.02 && microphone > 0.02; });
    EXPECT_GT(SinkRecorder::amplitude(heard, 440), 0.02);
    EXPECT_GT(SinkRecorder::amplitude(heard, 880), 0.02);

    // The picker as a user works it: open it, go to the first choice, take it.
    ASSERT_TRUE(clickOn(picker));
    ASSERT_TRUE(serveUntil([&] { return picker->view()->isVisible(); }));
    ASSERT_TRUE(runXdotool({"key", "Home", "Return"}));
    ASSERT_TRUE(serveUntil([&] { return review()->playback().microphone().empty(); }));
    EXPECT_EQ(picker->currentText(), "Remote audio only");
    ASSERT_TRUE(serveUntil([&] { return !review()->playback().isLoading(); }));
    screenshot(name("remote-audio-only"));
    // From the same early point, so that a slow switch cannot run the short
    // recording out.
    review()->playback().handle(PlaybackRequest::make(meeting.id(), "", 1), true);
    ASSERT_TRUE(serveUntil([&] { return !review()->playback().isLoading(); }));
    EXPECT_TRUE(review()->playback().microphone().empty());
    listen([](double remote, double microphone) { return remote > 0.02 && microphone < 0.005; });
    EXPECT_GT(SinkRecorder::amplitude(heard, 440), 0.02) << "the meeting's sound plays on";
    EXPECT_LT(SinkRecorder::amplitude(heard, 880), 0.005) << "the microphone is gone";
}

// A meeting of spoken English (flite) of at least 14 s, with two revisions
// of its meeting audio's transcript: an earlier one and the latest, whose
// six passages mention the budget three times. Made once for every case.
struct SpokenMeeting {
    fs::path folder;
    std::string earlierID;
    std::string latestID;
};

const SpokenMeeting& spokenMeeting() {
    static TemporaryFolder folder;
    static const SpokenMeeting meeting = [] {
        const fs::path speech = folder.path() / "speech.wav";
        const std::string said = "Good morning. Let us look at the budget. The design is almost done. We need more "
                                 "budget for testing. Marketing wants a new campaign. Then the budget is settled. "
                                 "Thank you.";
        EXPECT_TRUE(mirvak::test::speak("slt", said, speech));
        MeetingSound sound;
        sound.soundFile = speech.string();
        sound.leastSeconds = 14;
        SpokenMeeting made;
        made.folder = recordMeeting(folder.path() / "recorded", sound);
        const Meeting recorded = Meeting::fromJSON(manifestOf(made.folder));
        std::string source = "application_audio";
        for (const Source& candidate : recorded.sources) {
            if (candidate.kind == "audio") {
                source = candidate.id;
            }
        }
        const auto passages = [](const std::vector<std::string>& lines) {
            std::vector<TranscriptUtterance> utterances;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                TranscriptUtterance passage;
                passage.id = "passage-" + std::to_string(i);
                passage.start = 2.0 * static_cast<double>(i);
                passage.end = passage.start + 1.9;
                passage.text = lines[i];
                utterances.push_back(passage);
            }
            return utterances;
        };
        TranscriptDocument earlier(Uuid::random().text(), recorded.id(), source, "pocketsphinx", "en",
                                   passages({"Good morning, let us look at the budge it.", "The design is all most done.",
                                             "We need more budget for testing.", "Marketing once a new campaign.",
                                             "Then the budget is settled.", "Thank you."}));
        earlier.createdAt = Date{recorded.startedAt.secondsSince1970 + 600};
        TranscriptDocument latest(Uuid::random().text(), recorded.id(), source, "pocketsphinx", "en",
                                  passages({"Good morning, let us look at the budget.", "The design is almost done.",
                                            "We need more budget for testing.", "Marketing wants a new campaign.",
                                            "Then the budget is settled.", "Thank you."}));
        latest.createdAt = Date{recorded.startedAt.secondsSince1970 + 1200};
        latest.parentVersionID = earlier.id;
        TranscriptArtifacts::save(earlier, made.folder);
        TranscriptArtifacts::save(latest, made.folder);
        made.earlierID = earlier.id;
        made.latestID = latest.id;
        return made;
    }();
    return meeting;
}

// Whether the list shows the passage of `selection` whole.
bool showsPassage(TranscriptPassageList* list, const std::optional<TranscriptFindSelection>& selection) {
    if (!selection) {
        return false;
    }
    const int row = list->listModel()->rowOf(*selection);
    const QRect rect = list->visualRect(list->listModel()->index(row));
    return row >= 0 && list->viewport()->rect().contains(rect);
}

TEST_P(ReviewWindowFlowsTest, TheTranscriptPaneFindsFollowsPlaybackAndShowsEarlierRevisions) {
    const SpokenMeeting& spoken = spokenMeeting();
    fs::copy(spoken.folder, library / spoken.folder.filename(), fs::copy_options::recursive);
    const std::optional<ArchiveEntry> meeting = listed(spoken.folder.filename());
    ASSERT_TRUE(meeting);
    TranscriptPanel* panel = openTranscript(*meeting);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(serveUntil([&] { return panel->findArea()->isVisible() && panel->reading().has_value(); }));
    EXPECT_EQ(panel->inputs().selectedTranscriptID, spoken.latestID) << "the latest revision shows first";
    EXPECT_EQ(panel->revisionPicker()->count(), 2);
    std::string sourceName;
    for (const Source& source : meeting->meeting.sources) {
        if (source.kind == "audio") {
            sourceName = source.name;
        }
    }
    EXPECT_EQ(panel->revisionPicker()->currentText().toStdString().rfind(sourceName + " · ", 0), 0u)
        << panel->revisionPicker()->currentText().toStdString();
    screenshot(name("transcript-panel"));

    // Edit → Find in Transcript, then the word, then Next Matching Passage.
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+f"}));
    ASSERT_TRUE(serveUntil([&] { return panel->findField()->hasFocus(); }));
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "budget"}));
    ASSERT_TRUE(serveUntil([&] { return panel->findStatus()->text() == "1 of 3 matching passages"; }))
        << panel->findStatus()->text().toStdString();
    screenshot(name("transcript-find"));
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+g"}));
    ASSERT_TRUE(serveUntil([&] { return panel->findStatus()->text() == "2 of 3 matching passages"; }))
        << panel->findStatus()->text().toStdString();
    EXPECT_EQ(panel->find().selection(), (TranscriptFindSelection{spoken.latestID, "passage-2"}));
    screenshot(name("transcript-find-next"));

    // Follow playback while it plays: the lit passage moves on, in view.
    review()->playback().handle(PlaybackRequest::make(meeting->id(), "", 0), true);
    ASSERT_TRUE(serveUntil([&] { return panel->followToggle()->isEnabled(); }));
    ASSERT_TRUE(clickOn(panel->followToggle()));
    ASSERT_TRUE(serveUntil([&] { return panel->follow().isFollowing() && panel->follow().currentSelection(); }));
    EXPECT_FALSE(panel->findField()->hasFocus()) << "following takes the focus out of the find field";
    // The list scrolls after the lit passage moves on, a turn or more of
    // the loop later on a loaded machine: the passage playing is awaited in
    // view, not read at one instant.
    const auto playingInView = [&](std::optional<TranscriptFindSelection>& playing) {
        return serveUntil([&] {
            playing = panel->follow().currentSelection();
            return !panel->passageList()->isScrollAnimating() && showsPassage(panel->passageList(), playing);
        });
    };
    std::optional<TranscriptFindSelection> first;
    EXPECT_TRUE(playingInView(first));
    screenshot(name("transcript-following-1"));
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    serveUntil([&] { return std::chrono::steady_clock::now() >= later; });
    std::optional<TranscriptFindSelection> second;
    EXPECT_TRUE(playingInView(second));
    EXPECT_TRUE(panel->follow().isFollowing());
    EXPECT_NE(first, second) << "another passage plays five seconds later";
    screenshot(name("transcript-following-2"));

    // The earlier revision, picked as a user picks it.
    QComboBox* picker = panel->revisionPicker();
    ASSERT_TRUE(clickOn(picker));
    ASSERT_TRUE(serveUntil([&] { return picker->view()->isVisible(); }));
    ASSERT_TRUE(runXdotool({"key", "Home", "Return"}));
    ASSERT_TRUE(serveUntil([&] { return review()->documents().selectedTranscriptID == spoken.earlierID; }));
    ASSERT_TRUE(serveUntil([&] {
        TranscriptPassageListModel* rows = panel->passageList()->listModel();
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->item(row).text == TranscriptPassageListRules::earlierRevisionText) {
                return true;
            }
        }
        return false;
    }));
    EXPECT_EQ(TranscriptPassageListRules::earlierRevisionText,
              std::string("Viewing an earlier revision. Select the latest revision to make corrections."));
    ASSERT_TRUE(serveUntil([&] { return panel->follow().revisionID() == spoken.earlierID; }));
    screenshot(name("transcript-earlier-revision"));

    // Hidden, the transcript comes back for Find in Transcript with its
    // field taking the keys.
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+shift+t"}));
    ASSERT_TRUE(serveUntil([&] { return !panel->isVisible(); }));
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+f"}));
    ASSERT_TRUE(serveUntil([&] { return panel->isVisible() && panel->findField()->hasFocus(); }));
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "campaign"}));
    ASSERT_TRUE(serveUntil([&] { return panel->find().query() == "campaign"; })) << panel->find().query();
}

TEST_P(ReviewWindowFlowsTest, TheClosedPickerShowsTheTimeOfEachNamesCopyAndTheExportNamesItSo) {
    const SpokenMeeting& spoken = spokenMeeting();
    const fs::path copied = library / spoken.folder.filename();
    fs::copy(spoken.folder, copied, fs::copy_options::recursive);
    // Each revision followed, a second later, by the copy that wrote into it
    // the names read in the meeting's other tracks, as processing writes
    // them: two copies that differ by their time.
    std::vector<std::string> copies;
    for (const std::string& parentID : {spoken.earlierID, spoken.latestID}) {
        TranscriptDocument names = *TranscriptArtifacts::loadRevision(parentID, copied);
        names.id = namesRevisionID(parentID);
        names.parentVersionID = parentID;
        names.createdAt = Date{names.createdAt.secondsSince1970 + 1};
        TranscriptArtifacts::save(names, copied);
        copies.push_back(names.id);
    }
    const std::optional<ArchiveEntry> meeting = listed(spoken.folder.filename());
    ASSERT_TRUE(meeting);
    TranscriptPanel* panel = openTranscript(*meeting);
    ASSERT_NE(panel, nullptr);
    auto* picker = dynamic_cast<TranscriptRevisionPicker*>(panel->revisionPicker());
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(serveUntil([&] { return picker->count() == 4 && panel->reading().has_value(); }));
    EXPECT_EQ(panel->inputs().selectedTranscriptID, copies.back()) << "the newest copy shows first";

    // Closed, at the pane's own width, the picker ends with the time.
    const auto shownWithItsTime = [&](const std::string& id) {
        const QString label = picker->itemText(picker->findData(QString::fromStdString(id)));
        const QString shown = picker->shownText();
        EXPECT_TRUE(label.contains("Names from other tracks")) << label.toStdString();
        EXPECT_EQ(picker->currentText(), label);
        EXPECT_TRUE(shown.endsWith(label.section(", ", -1))) << shown.toStdString() << " | " << label.toStdString();
        EXPECT_EQ(picker->toolTip(), label);
        return shown;
    };
    const QString latest = shownWithItsTime(copies.back());
    screenshot(name("picker-latest-names-copy"));

    // The other copy, picked as a user picks it: second in the list.
    ASSERT_TRUE(clickOn(picker));
    ASSERT_TRUE(serveUntil([&] { return picker->view()->isVisible(); }));
    screenshot(name("picker-open"));
    ASSERT_TRUE(runXdotool({"key", "Home", "Down", "Return"}));
    ASSERT_TRUE(serveUntil([&] { return review()->documents().selectedTranscriptID == copies.front(); }));
    ASSERT_TRUE(serveUntil([&] { return !picker->view()->isVisible(); }));
    const QString earlier = shownWithItsTime(copies.front());
    EXPECT_NE(earlier, latest) << "the closed picker tells the two copies apart";
    screenshot(name("picker-earlier-names-copy"));

    // The Markdown of the meeting's transcripts names the copy as the
    // picker does, and its sentences end in bare full stops.
    const MeetingNotesExportSnapshot snapshot = store->catalogService().notesExportSnapshot(*meeting).get();
    const fs::path exported = folder.path() / "notes.md";
    store->catalogService().exportNotes(snapshot, {false, false, true, false}, exported).get();
    const std::string text = test::readFile(exported);
    const std::string shot = name("notes-export");
    fs::copy_file(exported, test::testArtifact(shot.substr(0, shot.size() - 4) + ".md"),
                  fs::copy_options::overwrite_existing);
    EXPECT_NE(text.find("Latest saved revision \u00B7 Names from other tracks\n"), std::string::npos) << text;
    EXPECT_NE(text.find("> The design is almost done.\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\\."), std::string::npos) << text;
}

// The seconds the player's time label shows ("m:ss / m:ss").
std::optional<double> shownSeconds(QWidget* review) {
    auto* label = review->findChild<QLabel*>("playerTime");
    if (!label) {
        return std::nullopt;
    }
    const QString position = label->text().section(" / ", 0, 0);
    const QStringList parts = position.split(':');
    if (parts.size() != 2) {
        return std::nullopt;
    }
    return parts[0].toDouble() * 60 + parts[1].toDouble();
}

TEST_P(ReviewWindowFlowsTest, PicksInTheColumnMoveThePlayerAndTheCitationSelectsItsRevision) {
    const SpokenMeeting& spoken = spokenMeeting();
    fs::copy(spoken.folder, library / spoken.folder.filename(), fs::copy_options::recursive);
    const std::optional<ArchiveEntry> meeting = listed(spoken.folder.filename());
    ASSERT_TRUE(meeting);
    // A note at 12 s, written by the catalog as the moments section writes.
    const MomentMarker note =
        store->catalogService().addNote(MomentMarker{Uuid::random().text(), 12, "Budget settled", ""}, *meeting).get();
    std::string source;
    for (const Source& candidate : meeting->meeting.sources) {
        if (candidate.kind == "audio") {
            source = candidate.id;
        }
    }
    // A summary of the earlier revision, made as the summary job makes it:
    // its inputs queued in the catalog, then generated from an answer whose
    // overview cites "Then the budget is settled." (evidence e4, at 8 s).
    const TranscriptDocument earlier = *TranscriptArtifacts::loadRevision(spoken.earlierID, meeting->directory);
    {
        Catalog catalog(folder.path() / "catalog.sqlite");
        SummaryPlanner::enqueue({earlier}, meeting->directory, "model", "model-fp", catalog);
    }
    const std::string answer = R"({"title": "Budget", "overview": {"text": "The budget is settled.",
        "evidence": [{"id": "e4", "quote": "budget is settled"}], "owner": null, "deadline": null},
        "topics": [], "decisions": [], "actions": [], "questions": []})";
    SummaryDocument summary =
        SummaryDocument::generate("S1", answer, SummaryEvidence::transcripts({earlier}), meeting->id(), "model",
                                  "model-fp", SummaryPlanner::fingerprint({earlier}, "summary/4"));
    SummaryArtifacts::save(summary, meeting->directory);

    store->openReview(*meeting);
    ASSERT_TRUE(serveUntil([&] { return review() && review()->addNoteButton()->isEnabled(); }));
    ReviewView* shown = review();
    ASSERT_TRUE(serveUntil([&] { return shown->documents().artifactsLoaded; }));
    ASSERT_EQ(shown->documents().summaries.size(), 1u) << shown->documents().summaryError.value_or("");
    const std::vector<ReviewColumnRow>& rows = shown->visibleRows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), ReviewColumnRow::summaries), rows.end());
    EXPECT_EQ(std::find(rows.begin(), rows.end(), ReviewColumnRow::processingOffer), rows.end())
        << "the meeting has its notes";
    ASSERT_TRUE(serveUntil([&] { return shown->momentsPanel() && shown->momentsPanel()->markers().size() == 1; }));
    EXPECT_EQ(shown->documents().selectedTranscriptID, spoken.latestID);
    // Where the player is, by its model and by the label the user reads.
    const auto at = [&](double seconds) {
        return serveUntil([&] {
            const std::optional<double> time = shown->playback().currentTime();
            const std::optional<double> label = shownSeconds(shown);
            return time && std::abs(*time - seconds) <= 0.5 && label && std::abs(*label - std::floor(seconds)) <= 1;
        });
    };

    // An action item at 12 s plays its source from 10 s, keeping the pause.
    ActionItem item;
    item.offset = 12;
    item.sourceID = source;
    shown->seekActionItem(item);
    ASSERT_TRUE(at(10)) << shown->playback().currentTime().value_or(-1);
    screenshot(name("column-action-item"));

    // The note's play button: its 10-second lead-in, from 2 s.
    QWidget* row = shown->momentsPanel()->row(MomentReviewAnchor{meeting->id(), note.id});
    ASSERT_TRUE(row);
    shown->column()->ensureWidgetVisible(row);
    ASSERT_TRUE(clickOn(row->findChild<QWidget*>("markedMomentPlay")));
    ASSERT_TRUE(at(2)) << shown->playback().currentTime().value_or(-1);
    screenshot(name("column-moment"));

    // A citation of the earlier revision selects it in the pane and plays
    // 3 s early.
    ASSERT_EQ(shown->documents().summaries[0].overview.evidence.size(), 1u);
    const SummaryCitation cited = shown->documents().summaries[0].overview.evidence[0];
    EXPECT_EQ(cited.transcriptID, spoken.earlierID);
    EXPECT_EQ(cited.start, 8);
    shown->followSummaryCitation(cited);
    ASSERT_TRUE(at(5)) << shown->playback().currentTime().value_or(-1);
    ASSERT_TRUE(serveUntil([&] { return shown->transcriptPanel()->inputs().selectedTranscriptID == spoken.earlierID; }));
    EXPECT_FALSE(shown->documents().citationNotice);
    screenshot(name("column-citation"));

    // A chat line plays its own offset.
    shown->playChatMessage(7);
    ASSERT_TRUE(at(7)) << shown->playback().currentTime().value_or(-1);
}

INSTANTIATE_TEST_SUITE_P(Schemes, ReviewWindowFlowsTest, testing::Values(Theme::Scheme::light, Theme::Scheme::dark),
                         [](const testing::TestParamInfo<Theme::Scheme>& info) {
                             return std::string(info.param == Theme::Scheme::light ? "light" : "dark");
                         });

} // namespace
} // namespace mirvak::test
