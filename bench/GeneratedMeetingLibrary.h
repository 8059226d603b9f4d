#pragma once

// A generated library for the meeting query benchmarks: finished meetings
// an hour apart, each with one transcript revision of 20 utterances and
// every other one with a summary folder; titles cycle through five names
// with the meeting's number after them.

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mirvak::bench {

inline const Date generatedLibraryFirstStart{1'700'000'000};

// Fills `root` (made empty first) and answers the meetings' ids in the
// order made, oldest first.
inline std::vector<std::string> generateMeetingLibrary(const std::filesystem::path& root, int meetingCount) {
    static const std::vector<std::string> titles = {"Weekly sync", "Budget review", "Design critique",
                                                    "Customer call", "Hiring panel"};
    std::filesystem::remove_all(root);
    const Archive archive(root);
    std::vector<std::string> ids;
    for (int index = 0; index < meetingCount; ++index) {
        Meeting meeting(titles[index % titles.size()] + " " + std::to_string(index), 0,
                        {Source{"mic", "Microphone", "microphone"}});
        meeting.startedAt = Date{generatedLibraryFirstStart.secondsSince1970 + index * 3600.0};
        meeting.state = SessionState::finalized;
        const std::filesystem::path meetingFolder = archive.create(meeting);
        std::vector<TranscriptUtterance> utterances;
        for (int line = 0; line < 20; ++line) {
            utterances.push_back({"u" + std::to_string(line), line * 3.0, line * 3.0 + 2,
                                  "We talked about item " + std::to_string(line) + " of the roadmap", std::nullopt,
                                  std::nullopt});
        }
        TranscriptArtifacts::save(
            TranscriptDocument("R" + std::to_string(index), meeting.id(), "mic", "bench", "en", utterances),
            meetingFolder);
        if (index % 2 == 0) {
            std::filesystem::create_directories(meetingFolder / "summaries" / "S1");
            std::ofstream(meetingFolder / "summaries" / "S1" / "summary.json") << "{}";
        }
        ids.push_back(meeting.id());
    }
    return ids;
}

} // namespace mirvak::bench
