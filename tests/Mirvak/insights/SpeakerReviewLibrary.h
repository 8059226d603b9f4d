#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/insights/SpeakerReviewModel.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/processing/SpeakerReview.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A real library with one finished meeting of three sources (window
// video, meeting audio, one microphone), a minute of media on each audio
// source, and a catalog service over it. The meeting audio holds Ana and
// Bruno, the microphone an unattributed voice.
class SpeakerReviewLibrary : public testing::Test {
protected:
    SpeakerReviewLibrary() {
        std::filesystem::create_directories(root());
        folder = addMeeting({Source{"mic/main", "Built-in microphone", "microphone"}});
        const std::string meetingID = Archive::read(folder).id();
        app = TranscriptDocument("APP", meetingID, "application_audio", "model", "en",
                                 {{"u1", 0, 5, "Let's look at the rollout.", std::string("Ana"), std::nullopt},
                                  {"u2", 5, 10, "Region by region.", std::string("Bruno"), std::nullopt},
                                  {"u3", 10, 15, "Then the budget.", std::string("Ana"), std::nullopt}});
        mic = TranscriptDocument("MIC", meetingID, "mic/main", "model", "en",
                                 {{"m1", 20, 25, "Sounds right to me.", std::nullopt, std::nullopt}});
        TranscriptArtifacts::save(app, folder);
        TranscriptArtifacts::save(mic, folder);
        ana = SpeakerReview::key(app.utterances[0], app);
        bruno = SpeakerReview::key(app.utterances[1], app);
    }

    std::filesystem::path root() const { return home.path() / "Library"; }

    // A finished meeting with the window video, the meeting audio and
    // `microphones`, each audio source recorded from 0 to 60 s.
    std::filesystem::path addMeeting(const std::vector<Source>& microphones) const {
        std::vector<Source> sources{Source{"meeting_view", "Meeting window", "video"},
                                    Source{"application_audio", "Meeting audio", "audio"}};
        sources.insert(sources.end(), microphones.begin(), microphones.end());
        Meeting meeting("Rollout review", 100.0, sources,
                        microphones.empty() ? std::nullopt : std::optional<std::string>(microphones.front().id));
        meeting.state = SessionState::finalized;
        int index = 0;
        for (const Source& source : sources) {
            if (source.kind != "video") {
                meeting.segments.push_back(Segment{"7E57A1D0-0000-4000-8000-00000000000" + std::to_string(++index),
                                                   source.id, source.id + ".mov", 0, 60, 4096,
                                                   std::string(64, 'a')});
            }
        }
        return Archive(root()).create(meeting);
    }

    ArchiveEntry entry() const { return ArchiveEntry(folder, Archive::read(folder)); }

    // One load of `model` as the review screen runs it: reset, the
    // computation, its result, then the stored names and avatars.
    void load(const ArchiveEntry& meeting, const std::vector<TranscriptDocument>& documents,
              const std::vector<SummaryDocument>& summaries, const std::optional<std::string>& profileID) {
        const Uuid token = model.begin(profileID.has_value());
        ReviewSpeakers result;
        try {
            result = SpeakerReviewModel::compute(meeting.meeting, documents, summaries, profileID);
        } catch (...) {
            model.fail(token, describe(std::current_exception()));
            return;
        }
        if (!model.apply(token, std::move(result))) {
            return;
        }
        try {
            model.applyAppearances(token, service.speakerProfiles(meeting).get());
        } catch (...) {
            model.appearancesFailed(token, describe(std::current_exception()));
        }
    }
    void load(const std::optional<std::string>& profileID, const std::vector<SummaryDocument>& summaries = {}) {
        load(entry(), {app, mic}, summaries, profileID);
    }

    TemporaryFolder home;
    CatalogService service{Archive(root())};
    std::filesystem::path folder;
    TranscriptDocument app{"APP", "M", "application_audio", "model", "en", {}};
    TranscriptDocument mic{"MIC", "M", "mic/main", "model", "en", {}};
    std::string ana;
    std::string bruno;
    SpeakerReviewModel model;
};

} // namespace mirvak::test
