// What the cloud upload coordinator does for the views.
//
// - MirrorSnapshot: taking one published snapshot of a queue of 20,000
//   jobs (10,000 meetings, one job per destination each): the state is
//   shared with the snapshot, so the work is the rebuild of the index of
//   the latest job per meeting and destination. Goal under 5 ms.
// - JobsForMeeting: `jobs(for:)` of one meeting of that state (two jobs
//   handed out), as the archive views ask it for every visible meeting on
//   every redraw (the jobs are read in place, not copied). Goal under
//   1 µs.
#include "Mirvak/cloud/CloudUploadJobIndex.h"
#include "Mirvak/cloud/CloudUploadSnapshot.h"
#include "MirvakCore/platform/Uuid.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr int kMeetings = 10'000;

struct Library {
    std::shared_ptr<const CloudUploadSnapshot> snapshot;
    std::vector<std::string> meetingIDs;
};

const Library& library() {
    static const Library made = [] {
        Library result;
        auto snapshot = std::make_shared<CloudUploadSnapshot>();
        for (int index = 0; index < kMeetings; ++index) {
            const std::string meetingID = Uuid::random().text();
            result.meetingIDs.push_back(meetingID);
            for (const CloudStorageDestination destination : allCloudStorageDestinations) {
                CloudUploadJob job;
                job.id = Uuid::random().text();
                job.meetingID = meetingID;
                job.meetingTitle = "Weekly planning meeting " + std::to_string(index);
                job.source = "/home/user/Videos/Mirvak/2024/03/05/20240305-101507_" + meetingID;
                job.destination = destination;
                job.phase = CloudUploadPhase::uploaded;
                snapshot->state.jobs.push_back(std::move(job));
            }
        }
        result.snapshot = std::move(snapshot);
        return result;
    }();
    return made;
}

void MirrorSnapshot(benchmark::State& state) {
    const Library& made = library();
    for (auto _ : state) {
        CloudUploadJobIndex index(std::shared_ptr<const CloudUploadState>(made.snapshot, &made.snapshot->state));
        benchmark::DoNotOptimize(index);
    }
    state.counters["jobs"] = static_cast<double>(made.snapshot->state.jobs.size());
}
BENCHMARK(MirrorSnapshot)->Unit(benchmark::kMillisecond);

void JobsForMeeting(benchmark::State& state) {
    const Library& made = library();
    const CloudUploadJobIndex index(std::shared_ptr<const CloudUploadState>(made.snapshot, &made.snapshot->state));
    std::size_t next = 0;
    for (auto _ : state) {
        CloudUploadJobIndex::Jobs jobs = index.jobs(made.meetingIDs[next]);
        benchmark::DoNotOptimize(jobs);
        next = (next + 7919) % made.meetingIDs.size();
    }
}
BENCHMARK(JobsForMeeting)->Unit(benchmark::kNanosecond);

} // namespace
} // namespace mirvak
