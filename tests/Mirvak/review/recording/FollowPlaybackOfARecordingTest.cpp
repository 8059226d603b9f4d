// Following the playhead on a meeting that the real capture worker
// recorded, played by libmpv at twice the speed: the follow model walks the
// passages of a transcript of the meeting's audio in order, holds the time
// playback paused at, and the passage list lights the words of the playing
// passage, plays from 3 s before a clicked passage and copies its exact
// text to the X clipboard.

#include "Mirvak/catalog/MpvMediaPlayer.h"
#include "Mirvak/catalog/PlayerItemAssembly.h"
#include "Mirvak/catalog/PlaybackFillers.h"
#include "Mirvak/catalog/PlaybackRequest.h"
#include "Mirvak/review/ReviewPlaybackModel.h"
#include "Mirvak/review/transcript/TranscriptFindModel.h"
#include "Mirvak/review/transcript/TranscriptFollowModel.h"
#include "Mirvak/review/transcript/TranscriptPassageList.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptReadingLayout.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/support/app/SoundServer.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Passages of 1.2 s with 0.3-s gaps over the first `seconds` of `source`.
TranscriptDocument transcriptOf(const ArchiveEntry& entry, const std::string& source, double seconds) {
    std::vector<TranscriptUtterance> utterances;
    int i = 0;
    for (double start = 0.3; start + 1.2 < seconds; start += 1.5, ++i) {
        TranscriptUtterance passage;
        passage.id = fmt::format("p{}", i);
        passage.start = start;
        passage.end = start + 1.2;
        passage.text = fmt::format("Passage number {} says a few words about the plan for the launch.", i);
        passage.speaker = i % 2 == 0 ? "Ada Lovelace" : "Grace Hopper";
        utterances.push_back(passage);
    }
    return TranscriptDocument("imported", entry.id(), source, "imported", "en", utterances);
}

TEST(FollowPlaybackOfARecordingTest, WalksThePassagesInOrderAtTwiceTheSpeedThenSeeksAndCopies) {
    TemporaryFolder temporary;
    ScopedEnvironment environment;
    environment.set("XDG_CACHE_HOME", (temporary.path() / "cache").string());
    MeetingSound sound;
    sound.leastSeconds = 10;
    const fs::path folder = recordMeeting(temporary.path() / "Library", sound);
    const ArchiveEntry entry(folder, Archive::read(folder));
    std::string audio;
    for (const Source& source : entry.meeting.sources) {
        if (source.kind == "audio") {
            audio = source.id;
        }
    }
    ASSERT_FALSE(audio.empty());

    SoundServer server;
    TestMicrophone sink(server);
    environment.set("PULSE_SINK", sink.sinkName());

    PlayerItemAssembly assembly(PlaybackFillers::defaultFolder());
    ReviewPlaybackModel playback(std::make_unique<MpvMediaPlayer>());
    playback.activate(entry, nullptr, std::nullopt, std::nullopt,
                      [&](const ArchiveEntry& meeting, const std::optional<std::string>& microphone) {
                          return assembly.make(meeting, microphone);
                      });
    ASSERT_TRUE(processEventsUntil([&] { return !playback.isLoading(); }, 60s));
    ASSERT_EQ(playback.error(), std::nullopt);

    const TranscriptDocument transcript = transcriptOf(entry, audio, 9.5);
    TranscriptFollowModel follow;
    follow.setActive(true);
    follow.setPlayer(&playback.player().media());
    follow.setSources(entry.meeting.sources);
    follow.setPlaybackAvailable(true);
    follow.load(&transcript);
    ASSERT_TRUE(processEventsUntil([&] { return follow.hasIndex(); }));
    follow.refresh();
    ASSERT_TRUE(follow.isAvailable()) << follow.problem().value_or("");

    TranscriptFindModel find;
    TranscriptPassageList list(&find, &follow);
    TranscriptPassageListInputs inputs;
    inputs.transcripts = {transcript};
    inputs.displayedDocument = transcript;
    inputs.selectedTranscriptID = transcript.id;
    inputs.playbackAvailable = true;
    inputs.reading = TranscriptReadingLayout(transcript, TranscriptReadingLayout::defaultTimestampInterval);
    list.setInputs(inputs);
    list.setPlaybackClock([&] { return playback.player().currentTime(); });
    TranscriptPassageList::Commands commands;
    std::vector<double> requested;
    commands.seek = [&](const PlaybackRequest& request) {
        requested.push_back(request.start);
        playback.handle(request, false);
    };
    // The X clipboard took the text when this application owns it after.
    commands.copyPassage = [](const std::string& text) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        return QGuiApplication::clipboard()->ownsClipboard();
    };
    list.setCommands(commands);
    list.resize(420, 520);
    list.show();

    std::vector<std::string> walked;
    QObject::connect(&follow, &TranscriptFollowModel::changed, &follow, [&] {
        if (follow.currentSelection() && (walked.empty() || walked.back() != follow.currentSelection()->passageID)) {
            walked.push_back(follow.currentSelection()->passageID);
        }
    });
    playback.setSpeed(2);
    playback.handle(PlaybackRequest::make(entry.id(), audio, 0), true);
    ASSERT_TRUE(processEventsUntil([&] { return playback.isPlaying(); }, 30s));
    follow.setFollowing(true);

    // Mid-passage: some words lit, some not.
    const TranscriptUtterance& third = transcript.utterances[3];
    ASSERT_TRUE(processEventsUntil(
        [&] { return playback.player().currentTime() > third.start + (third.end - third.start) * 0.4; }, 20s));
    const QImage picture = list.grab().toImage();
    ASSERT_TRUE(picture.save(QString::fromStdString(testArtifact("follow-playback-of-a-recording.png").string())));

    ASSERT_TRUE(processEventsUntil([&] { return playback.player().currentTime() > 8.5; }, 20s));
    playback.togglePlayback();
    ASSERT_TRUE(processEventsUntil([&] { return !follow.isPlaying() && follow.pausedTime().has_value(); }, 10s));
    EXPECT_NEAR(*follow.pausedTime(), playback.player().currentTime(), 0.3);

    // In order, none skipped twice, most of them seen at four samples a
    // second of playback.
    ASSERT_GE(walked.size(), 4u);
    for (std::size_t i = 1; i < walked.size(); ++i) {
        EXPECT_LT(std::stoi(walked[i - 1].substr(1)), std::stoi(walked[i].substr(1))) << walked[i];
    }

    // A click plays from 3 s before the passage.
    const int row = list.listModel()->rowOf({transcript.id, "p5"});
    list.scrollTo(list.listModel()->index(row));
    const QPoint inside = list.visualRect(list.listModel()->index(row)).center();
    QMouseEvent press(QEvent::MouseButtonPress, inside, list.viewport()->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, list.viewport()->mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &press);
    QApplication::sendEvent(list.viewport(), &release);
    const double expected = transcript.utterances[5].start - 3;
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_DOUBLE_EQ(requested[0], expected);
    // libmpv reads the time of the sound heard, behind the seek's target by
    // what the sound server still holds: more than 0.3 s on a busy machine.
    EXPECT_TRUE(processEventsUntil(
        [&] { return !playback.isLoading() && std::abs(playback.player().currentTime() - expected) < 0.5; }, 20s))
        << playback.player().currentTime();

    // Copy Passage puts the exact text on the clipboard, as another
    // program reads it.
    QMenu* menu = list.makeContextMenu(row);
    ASSERT_NE(menu, nullptr);
    menu->actions().front()->trigger();
    delete menu;
    EXPECT_FALSE(list.rowInputs(row)->copyFailed);
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    ASSERT_TRUE(processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(xclip.readAllStandardOutput().toStdString(), transcript.utterances[5].text);
    playback.deactivate();
}

} // namespace
} // namespace mirvak::test
