/*
 * Builds a small archive on disk for tests and remembers what it wrote. Each call to the meeting
 * function creates one finalized meeting through the archive's writers, adds the optional moments
 * and transcripts to its folder, and records folder and meeting together. The listing is then made
 * from those records without reading the disk, so it holds just the meetings made through this
 * object, in the order they were made.
 */
#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/archive/library/manifest/DetectionMetadata.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/archive/library/manifest/Segment.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// A library in a folder, written with the archive's own writers: finished
// meetings of the application's audio and a microphone, each lasting as
// long as asked, with marked moments and a transcript when asked.
class DigestLibrary {
public:
    // An existing folder is accepted, since create_directories does not fail on one.
    explicit DigestLibrary(std::filesystem::path root) : root_(std::move(root)) {
        std::filesystem::create_directories(root_);
    }

    const std::filesystem::path& root() const { return root_; }

    struct Made {
        std::filesystem::path folder;
        Meeting meeting;
    };

    // Returns a copy of the record, so the caller's value stays valid when later meetings make the
    // vector reallocate. Without a provider the detection data is left as constructed.
    Made meeting(const std::string& title, Date start, double seconds,
                 std::optional<MeetingProvider> provider = std::nullopt, std::vector<MomentMarker> moments = {},
                 bool transcribed = true) {
        Meeting meeting(title, 0, {{"application_audio", "Meeting audio", "audio"}, {"mic", "Microphone", "microphone"}},
                        "mic");
        meeting.startedAt = start;
        meeting.state = SessionState::finalized;
        // Both tracks start at 0 and last equally long, so they run side by side and the meeting
        // lasts `seconds`, not twice that.
        meeting.segments = {segment("application_audio", seconds), segment("mic", seconds)};
        if (provider) {
            MeetingEvidence evidence;
            evidence.provider = *provider;
            meeting.detection = DetectionMetadata("occurrence", evidence, "automatic");
        }
        // Has to come before the saves below, because it returns the folder they write into.
        const std::filesystem::path folder = Archive(root_).create(meeting);
        if (!moments.empty()) {
            MomentArtifacts::save(moments, folder, meeting.id());
        }
        if (transcribed) {
            for (const char* source : {"application_audio", "mic"}) {
                // The ID joins meeting and source, so the two transcripts of a meeting stay
                // distinct.
                TranscriptDocument document("rev-" + meeting.id() + "-" + source, meeting.id(), source, "model",
                                            "en-US",
                                            {TranscriptUtterance{"u1", 0, 1, "Hello there", std::nullopt, std::nullopt}});
                TranscriptArtifacts::save(document, folder);
            }
        }
        made_.push_back({folder, meeting});
        return made_.back();
    }

    // The listing as the recorder would hand it over.
    std::shared_ptr<const std::vector<ArchiveEntry>> entries() const {
        // A new vector on every call: a listing handed out earlier does not gain meetings made
        // afterwards.
        auto listed = std::make_shared<std::vector<ArchiveEntry>>();
        for (const Made& each : made_) {
            listed->emplace_back(each.folder, each.meeting);
        }
        return listed;
    }

private:
    static Segment segment(const std::string& source, double seconds) {
        // Shared by every library in the process, so segment IDs and file names do not repeat
        // between libraries. The number itself depends on what ran before, so a test should not
        // expect a fixed one. The increment is not synchronized.
        static int counter = 0;
        Segment made;
        made.id = "seg-" + std::to_string(++counter);
        made.sourceID = source;
        made.file = made.id + ".mov";
        made.start = 0;
        made.duration = seconds;
        made.bytes = 1000;
        made.sha256 = std::string(64, 'a');
        return made;
    }

    std::filesystem::path root_;
    std::vector<Made> made_;
};

} // namespace mirvak::test
