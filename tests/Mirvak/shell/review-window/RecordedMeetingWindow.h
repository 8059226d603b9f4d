#pragma once

#include "Mirvak/review/ReviewView.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/CapturedMeeting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace mirvak::test {

// Carries a recorded meeting on: appends to every audio source one encoded
// segment of a tone that runs from the end of the recorded media to
// `meetingSeconds`, as if the call had gone on that long.
inline void carryOn(const std::filesystem::path& folder, double meetingSeconds) {
    namespace fs = std::filesystem;
    Meeting meeting = Archive::read(folder);
    double recordedEnd = 0;
    for (const Segment& segment : meeting.segments) {
        recordedEnd = std::max(recordedEnd, segment.start + segment.duration);
    }
    const double length = meetingSeconds - recordedEnd;
    for (const Source& source : meeting.sources) {
        if (source.kind == "video") {
            continue;
        }
        const std::string name = Uuid::random().text();
        const fs::path media = folder / (name + ".mov");
        ChildProcess::Options options;
        options.executable = "ffmpeg";
        options.arguments = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "sine=frequency=330:sample_rate=48000:duration=" + std::to_string(length), "-c:a",
                             "aac", "-ac", "2", media.string()};
        const ChildProcess::Output made = ChildProcess::run(options);
        ASSERT_TRUE(made.status.succeeded()) << made.standardError;
        Segment segment{Uuid::random().text(),
                        source.id,
                        media.filename().string(),
                        recordedEnd,
                        length,
                        static_cast<std::int64_t>(fs::file_size(media)),
                        Archive::hash(media)};
        Archive::encode(segment, folder / (name + ".segment.json"));
        meeting.segments.push_back(segment);
    }
    Archive::save(meeting, folder);
}

// One utterance of a transcript the tests write themselves.
inline TranscriptUtterance said(const std::string& id, double start, double end, const std::string& text,
                                std::optional<std::string> speaker = std::nullopt) {
    return TranscriptUtterance{id, start, end, text, std::move(speaker), std::nullopt};
}

// A library in a fresh home with one recorded meeting (`folder`, made by
// the test's SetUp before `launch`), and the application on the test
// display showing it in its main window.
class RecordedMeetingWindow : public testing::Test {
protected:
    void TearDown() override { app.reset(); }

    // Starts the application on the library and waits for its meetings
    // (the recorded one and any the test added).
    void launch(std::size_t meetings = 1) {
        app = std::make_unique<MirvakApp>(libraryApplicationOptions(home, library, defaults));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == meetings; }));
        window->resize(1500, 950);
    }

    // Records the meeting of `folder` with a 3 s voice on the microphone
    // (a 220 Hz tone) and carries it on to `meetingSeconds`; the ids of its
    // meeting-audio and microphone sources go to `audio` and `microphone`.
    void recordWithVoice(double meetingSeconds) {
        namespace fs = std::filesystem;
        fs::create_directories(library);
        const fs::path voice = home.path() / "voice.wav";
        ChildProcess::Options tone;
        tone.executable = "ffmpeg";
        tone.arguments = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "sine=frequency=220:sample_rate=48000:duration=3", voice.string()};
        const ChildProcess::Output made = ChildProcess::run(tone);
        ASSERT_TRUE(made.status.succeeded()) << made.standardError;
        MeetingSound sound;
        sound.microphoneSoundFile = voice.string();
        folder = recordMeeting(library, sound);
        ASSERT_FALSE(HasFatalFailure());
        carryOn(folder, meetingSeconds);
        ASSERT_FALSE(HasFatalFailure());
        for (const Source& source : Archive::read(folder).sources) {
            if (source.kind == "audio") {
                audio = source.id;
            } else if (source.kind == "microphone") {
                microphone = source.id;
            }
        }
        ASSERT_FALSE(audio.empty());
        ASSERT_FALSE(microphone.empty());
    }

    // Saves a transcript of the meeting audio in which Ana and Bo each say
    // one sentence, and returns it.
    TranscriptDocument saveTwoVoices() {
        const Meeting recorded = Archive::read(folder);
        TranscriptDocument transcript(Uuid::random().text(), recorded.id(), audio, "pocketsphinx", "en",
                                      {said("p1", 1, 3, "Good morning, let us look at the budget.", "Ana"),
                                       said("p2", 4, 6, "The lighthouse keeper counts the gulls.", "Bo")});
        TranscriptArtifacts::save(transcript, folder);
        return transcript;
    }

    ReviewView* review() const { return window->findChild<ReviewView*>(); }

    TemporaryFolder home;
    std::filesystem::path library = home.path() / "Library";
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(home.path() / "defaults.json");
    std::filesystem::path folder;
    std::string audio;
    std::string microphone;
    std::unique_ptr<MirvakApp> app;
    RecorderStore* store = nullptr;
    MainWindow* window = nullptr;
};

} // namespace mirvak::test
