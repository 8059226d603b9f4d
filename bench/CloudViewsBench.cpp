// The cloud backup views offscreen, over a queue of 20,000 jobs:
// - opening "Uploads (N)": the job list filled and shown (target under
//   100 ms);
// - one snapshot while one job uploads: the list told of the new state and
//   repainted (target under 16 ms);
// - the "Upload copy to…" lines and status lines of 50 visible meetings
//   from the job index (target under 2 ms).
#include "bench/OffscreenApplication.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/cloud-views/CloudJobStatusLabel.h"
#include "Mirvak/cloud-views/CloudUploadJobDelegate.h"
#include "Mirvak/cloud-views/CloudUploadJobListModel.h"
#include "Mirvak/cloud-views/MeetingCloudUploadMenu.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/cloud/CloudUploadJobIndex.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"

#include <QApplication>
#include <QListView>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

QApplication& application() { return bench::offscreenApplication(true); }

constexpr int jobCount = 20000;

// Pads the index to 12 digits, so 97 ends in 000000000097. An int has at most 11 characters, so
// the padding never goes negative. Equal indexes give equal ids, which is how the menu benchmark
// finds its jobs.
std::string meetingID(int index) {
    const std::string digits = std::to_string(index);
    return "7F1A0E52-8C1B-4D8E-9C0F-" + std::string(12 - digits.size(), '0') + digits;
}

// Two jobs per meeting, of every phase; the newest uploads.
std::vector<CloudUploadJob> jobs() {
    std::vector<CloudUploadJob> all;
    all.reserve(jobCount);
    const CloudUploadPhase phases[] = {CloudUploadPhase::uploaded, CloudUploadPhase::failed,
                                       CloudUploadPhase::cancelled, CloudUploadPhase::pending};
    for (int index = 0; index < jobCount; ++index) {
        CloudUploadJob job;
        job.id = "J-" + std::to_string(index);
        job.meetingID = meetingID(index / 2);
        job.meetingTitle = "Meeting " + std::to_string(index / 2);
        job.source = "/library/" + job.meetingID;
        job.destination = index % 2 ? CloudStorageDestination::googleDrive : CloudStorageDestination::iCloudDrive;
        // Four phases over two jobs per meeting: meeting 0 has an uploaded and a failed job,
        // meeting 1 a cancelled and a pending one, and so on. Failed jobs have odd indexes, so
        // they are all Google Drive jobs, as the problem text says.
        job.phase = phases[index % 4];
        if (job.phase == CloudUploadPhase::failed) {
            job.problem = "Google Drive refused the upload.";
        }
        all.push_back(std::move(job));
    }
    CloudPreparedPackage package;
    package.bytes = 1 << 30;
    // Job 19,999 was pending by the cycle above. It becomes the one upload under way, with a 1 GiB
    // package as its total.
    all.back().phase = CloudUploadPhase::uploading;
    all.back().package = package;
    return all;
}

void BM_OpenUploadsList(benchmark::State& state) {
    // Qt needs the application object before any widget is made.
    application();
    const std::vector<CloudUploadJob> all = jobs();
    for (auto _ : state) {
        // Model and delegate are declared before the list, so they outlive it; the view takes
        // ownership of neither.
        CloudUploadJobListModel model;
        CloudUploadJobDelegate delegate;
        QListView list;
        // Lays out 100 rows at a time and returns to the event loop between batches, instead of
        // placing all 20,000 rows in one go.
        list.setLayoutMode(QListView::Batched);
        list.setBatchSize(100);
        list.setItemDelegate(&delegate);
        list.setModel(&model);
        list.resize(560, 360);
        model.setJobs(all);
        list.show();
        // Showing only queues events; handling them here brings the first layout and painting into
        // the measured time.
        QApplication::processEvents();
        benchmark::DoNotOptimize(list.visualRect(model.index(0)));
    }
}
BENCHMARK(BM_OpenUploadsList)->Unit(benchmark::kMillisecond);

void BM_SnapshotWhileOneUploads(benchmark::State& state) {
    application();
    std::vector<CloudUploadJob> all = jobs();
    CloudUploadJobListModel model;
    CloudUploadJobDelegate delegate;
    QListView list;
    list.setLayoutMode(QListView::Batched);
    list.setItemDelegate(&delegate);
    list.setModel(&model);
    list.resize(560, 360);
    model.setJobs(all);
    list.show();
    // Handles the first showing before the loop, so the iterations time updates of a list already
    // on screen.
    QApplication::processEvents();
    std::int64_t sent = 0;
    for (auto _ : state) {
        // Each turn adds 4 MiB, so no snapshot equals the one before. Only the last job differs,
        // yet the model is given the full list.
        sent += 4 << 20;
        all.back().checkpoint.uploadedBytes = sent;
        model.setJobs(all);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SnapshotWhileOneUploads)->Unit(benchmark::kMillisecond);

void BM_MenuAndLabelsOfFiftyMeetings(benchmark::State& state) {
    auto queue = std::make_shared<CloudUploadState>();
    queue->jobs = jobs();
    // Built once outside the loop, so only lookups and the making of lines are timed.
    const CloudUploadJobIndex index(queue);
    std::vector<ArchiveEntry> entries;
    for (int meeting = 0; meeting < 50; ++meeting) {
        Meeting value("Meeting", 0, {{"S1", "Microphone", "microphone"}});
        value.state = SessionState::finalized;
        nlohmann::json json = value.toJSON();
        // The id is replaced by way of JSON so that it matches the jobs' ids. Steps of 97 spread
        // the 50 meetings up to 4753, whose jobs are 9506 and 9507; as 97 is odd, both pairs of
        // phases occur.
        json["id"] = meetingID(meeting * 97);
        entries.emplace_back("/library/" + std::to_string(meeting), Meeting::fromJSON(json));
    }
    for (auto _ : state) {
        // Adds up menu entries and text lengths merely to keep the results in use; the sum itself
        // is no figure.
        std::size_t lines = 0;
        for (const ArchiveEntry& entry : entries) {
            const CloudUploadJobIndex::Jobs latest = index.jobs(entry.id());
            lines += MeetingCloudUploadMenu::entries(entry, latest, nullptr).size();
            for (const CloudUploadJob& job : latest) {
                lines += CloudJobStatusLabel::lineText(job).size();
            }
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_MenuAndLabelsOfFiftyMeetings)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace mirvak
