// The review's speaker load over a generated meeting: three sources (the
// meeting audio and two microphones), 4 hours, 8 diarized speakers, 5,000
// utterances and 6 speaker summaries. Goals: one load with a selected
// speaker (profiles, scope, 3 plans, fingerprint), off the GUI thread,
// < 300 ms; the GUI thread's share of it (reset, assigning the result and
// the names, handing the plans on) < 5 ms. The counter "bytesHashed"
// reports what the fingerprint digests.
#include "bench/OffscreenApplication.h"
#include "Mirvak/insights/SpeakerReviewModel.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/SpeakerReview.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace mirvak;

constexpr double meetingSeconds = 4 * 3600;
constexpr int utteranceCount = 5000;
constexpr int speakerCount = 8;

struct GeneratedMeeting {
    Meeting meeting{"Quarterly planning", 0,
                    {Source{"meeting_view", "Meeting window", "video"},
                     Source{"application_audio", "Meeting audio", "audio"},
                     Source{"mic/desk", "Desk microphone", "microphone"},
                     Source{"mic/headset", "Headset", "microphone"}},
                    std::string("mic/desk")};
    std::vector<TranscriptDocument> documents;
    std::vector<SummaryDocument> summaries;
    std::string selected;
};

// The speakers talk in turn, mostly on the meeting audio; two passages
// in ten are the microphones'. A speaker's profile is per source, so the
// meeting lists 24. Media covers the whole meeting in 10-minute
// segments.
const GeneratedMeeting& generated() {
    static const GeneratedMeeting made = [] {
        GeneratedMeeting meeting;
        meeting.meeting.state = SessionState::finalized;
        int segment = 0;
        for (const Source& source : meeting.meeting.sources) {
            if (source.kind == "video") {
                continue;
            }
            for (double start = 0; start < meetingSeconds; start += 600) {
                char id[37];
                std::snprintf(id, sizeof id, "7E57A1D0-0000-4000-8000-%012d", ++segment);
                meeting.meeting.segments.push_back(
                    Segment{id, source.id, source.id + std::to_string(segment) + ".mov", start, 600, 4096,
                            std::string(64, 'a')});
            }
        }
        std::vector<TranscriptUtterance> app;
        std::vector<TranscriptUtterance> desk;
        std::vector<TranscriptUtterance> headset;
        const double step = meetingSeconds / utteranceCount;
        for (int i = 0; i < utteranceCount; ++i) {
            const int speaker = (i / 3) % speakerCount;
            TranscriptUtterance utterance{"u" + std::to_string(i),
                                          i * step,
                                          i * step + step * 0.8,
                                          "We went through item " + std::to_string(i) +
                                              " of the plan and agreed on the next step for the rollout.",
                                          "Speaker " + std::to_string(speaker + 1),
                                          "spk-" + std::to_string(speaker)};
            (i % 10 == 3 ? desk : i % 10 == 7 ? headset : app).push_back(std::move(utterance));
        }
        const std::string meetingID = meeting.meeting.id();
        meeting.documents = {TranscriptDocument("APP", meetingID, "application_audio", "model", "en", app),
                             TranscriptDocument("DESK", meetingID, "mic/desk", "model", "en", desk),
                             TranscriptDocument("HEADSET", meetingID, "mic/headset", "model", "en", headset)};
        const auto profiles = SpeakerReview::profiles(meeting.documents);
        // The speaker with the most passages: the largest scope to hash.
        meeting.selected = std::max_element(profiles.begin(), profiles.end(), [](const auto& a, const auto& b) {
                               return a.passageCount < b.passageCount;
                           })->id;
        for (int s = 0; s < 6; ++s) {
            SummaryDocument summary;
            summary.id = "S" + std::to_string(s);
            summary.meetingID = meetingID;
            summary.speakerProfileID = profiles[static_cast<std::size_t>(s) % profiles.size()].id;
            summary.transcriptIDs = {"APP"};
            summary.overview.text = "Notes.";
            meeting.summaries.push_back(summary);
        }
        return meeting;
    }();
    return made;
}

void BM_SpeakerLoadOffTheGuiThread(benchmark::State& state) {
    const GeneratedMeeting& meeting = generated();
    ReviewSpeakers result;
    for (auto _ : state) {
        result = SpeakerReviewModel::compute(meeting.meeting, meeting.documents, meeting.summaries, meeting.selected);
        benchmark::DoNotOptimize(result);
    }
    nlohmann::json scoped = nlohmann::json::array();
    for (const TranscriptDocument& document : result.documents) {
        scoped.push_back(document);
    }
    state.counters["bytesHashed"] = static_cast<double>(json::compact(scoped).size());
    state.counters["plans"] = static_cast<double>(result.plans ? result.plans->size() : 0);
    state.counters["profiles"] = static_cast<double>(result.profiles.size());
}
BENCHMARK(BM_SpeakerLoadOffTheGuiThread)->Unit(benchmark::kMillisecond);

// What the GUI thread does of one load: the reset, assigning the
// computed result, the names read, and reading the plan the player takes.
void BM_SpeakerLoadGuiThreadShare(benchmark::State& state) {
    bench::offscreenApplication(true);
    const GeneratedMeeting& meeting = generated();
    const ReviewSpeakers computed =
        SpeakerReviewModel::compute(meeting.meeting, meeting.documents, meeting.summaries, meeting.selected);
    SpeakerReviewModel::Appearances names;
    for (const MeetingSpeakerProfile& profile : computed.profiles) {
        names[profile.id] = SpeakerProfileAppearance{"Person " + profile.name, "star.fill"};
    }
    SpeakerReviewModel model;
    std::size_t intervals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReviewSpeakers copy = computed;
        state.ResumeTiming();
        const Uuid token = model.begin(true);
        model.apply(token, std::move(copy));
        model.applyAppearances(token, names);
        intervals += model.plans()->at("mic/desk").intervals().size();
    }
    benchmark::DoNotOptimize(intervals);
}
BENCHMARK(BM_SpeakerLoadGuiThreadShare)->Unit(benchmark::kMillisecond);

} // namespace
