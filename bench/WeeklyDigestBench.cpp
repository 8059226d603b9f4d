// The weekly digest of a 10,000-meeting library (a meeting every three
// hours, so 56 in the measured week; moments in one meeting of ten, a
// whole-meeting summary in every other one, a transcript in each): reading
// the week's records and building the digest from the listed entries, cold
// (the week's files dropped from the page cache before each run) and warm,
// and the Markdown of the result. Each reports the process's peak RSS in
// megabytes.
#include "MirvakCore/analytics/MeetingDigestBuilder.h"
#include "MirvakCore/analytics/MeetingDigestLoader.h"
#include "MirvakCore/analytics/MeetingDigestMarkdownRenderer.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Measures building a weekly digest from files on disk and rendering it as Markdown.
// generateLibrary() fills the library, a single shared Library lists its sessions and picks the
// week, and digestOf() reads that week's records anew on each call. The cold bench empties the
// page cache before every run, the warm one fills it first, and the Markdown bench builds its
// digest once and times only the rendering. All three finish in report(), which adds the counters.
constexpr int meetingCount = 10'000;
// Eight meetings a day: 10,000 of them span 1,250 days.
constexpr double spacing = 3 * 3600.0;
const Date firstStart{1'700'000'000};

// Picking the week, building the digest and rendering it all use this one zone, so they agree on
// where a day begins and ends.
ZonedCalendar calendar() {
    return ZonedCalendar::gregorian("America/New_York");
}

// Contents follow from the index, which spreads the cases evenly over any week. Only records are
// written: the segments name .mov files, but no audio is made.
void generateLibrary(const fs::path& root) {
    const Archive archive(root);
    for (int index = 0; index < meetingCount; ++index) {
        Meeting meeting("Weekly sync " + std::to_string(index), 0,
                        {{"application_audio", "Meeting audio", "audio"}, {"mic", "Microphone", "microphone"}},
                        std::string("mic"));
        // Replaces the start time of 0 given to the constructor; the week is selected by this
        // value.
        meeting.startedAt = Date{firstStart.secondsSince1970 + index * spacing};
        meeting.state = SessionState::finalized;
        // Both sources get the same length, from 1,800 to 3,600 seconds in steps of 300: meeting 8
        // has 8 % 7 = 1, so 2,100.
        for (const char* source : {"application_audio", "mic"}) {
            meeting.segments.push_back(Segment{.id = std::string(source) + "-1",
                                               .sourceID = source,
                                               .file = std::string(source) + "-1.mov",
                                               .start = 0,
                                               .duration = 1800 + (index % 7) * 300.0,
                                               .bytes = 1'000'000,
                                               .sha256 = std::string(64, 'a')});
        }
        // The meeting is complete before create(), because nothing saves it again afterwards. The
        // artifacts below need the folder this returns.
        const fs::path folder = archive.create(meeting);
        std::vector<TranscriptUtterance> utterances;
        // Line n runs from 3n to 3n + 2 seconds, so the last ends at 119, well within the shortest
        // meeting.
        for (int line = 0; line < 40; ++line) {
            utterances.push_back({"u" + std::to_string(line), line * 3.0, line * 3.0 + 2,
                                  "We talked about item " + std::to_string(line) + " of the roadmap", std::nullopt,
                                  std::nullopt});
        }
        TranscriptArtifacts::save(
            TranscriptDocument("R" + std::to_string(index), meeting.id(), "application_audio", "bench", "en", utterances),
            folder);
        if (index % 2 == 0) {
            SummaryDocument summary;
            summary.id = "S1";
            summary.meetingID = meeting.id();
            summary.createdAt = meeting.startedAt;
            summary.model = "bench";
            summary.promptVersion = "summary/4";
            summary.title = meeting.title();
            summary.overview.text = "The team went through the roadmap, agreed on the next release and on who "
                                    "follows up with the customers before the review on Friday.";
            SummaryArtifacts::save(summary, folder);
        }
        // Multiples of ten are even, so every meeting with moments has a summary too. Both
        // moments, at 120 and 900 seconds, fit in the shortest meeting of 1,800.
        if (index % 10 == 0) {
            MomentArtifacts::save({MomentMarker{"M1", 120, "Decision", "Ship the release on Friday"},
                                   MomentMarker{"M2", 900, "Follow-up", ""}},
                                  folder, meeting.id());
        }
    }
}

struct Library {
    // Initialised before the constructor body, which lists the sessions under its root. The count
    // in `completeMarker` is written out by hand and does not follow `meetingCount`.
    bench::BenchLibrary files{{.keptName = "weekly-digest-bench",
                               .temporaryPrefix = "mirvak-weekly-digest-bench",
                               .completeMarker = "complete-10000-meetings"},
                              generateLibrary};
    std::vector<MeetingDigestLoader::Session> sessions;
    // The week around meeting 9,800, which starts 1,225 days after the first. The 200 meetings
    // from there on cover 25 days, so the week is full on both sides.
    MeetingDigestPeriod week;

    Library() {
        for (auto& [folder, meeting] : Archive(files.root()).sessions()) {
            sessions.push_back({folder, meeting});
        }
        // A week well inside the library.
        week = MeetingDigestPeriod::week(Date{firstStart.secondsSince1970 + (meetingCount - 200) * spacing},
                                         calendar());
    }

    // Drops the files of the measured week's folders from the page cache
    // (written back first, so the pages are clean and can go), so that the
    // next read goes to the disk.
    void evictWeek() const {
        // Folders outside the week are left alone, which keeps this short next to syncing all
        // 10,000.
        for (const auto& session : sessions) {
            if (!week.contains(session.meeting.startedAt)) {
                continue;
            }
            // Recursive, so that files in subfolders of a meeting are dropped as well.
            for (const auto& entry : fs::recursive_directory_iterator(session.directory)) {
                if (!entry.is_regular_file()) {
                    continue;
                }
                // Read access is enough for both the sync and the cache advice. A file that cannot
                // be opened is skipped and stays cached.
                const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) {
                    ::fdatasync(fd);
                    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                    ::close(fd);
                }
            }
        }
    }
};

Library& library() {
    // Made on the first call and shared by all benches. Each calls library() before its loop, so
    // generating and listing the meetings is never timed.
    static Library made;
    return made;
}

MeetingDigest digestOf(const Library& books) {
    const MeetingDigestBuilder builder(calendar(), 12, 600, 180);
    // The loader gets the builder's own calendar, so records are selected and grouped by the same
    // days.
    return builder.build(books.week, MeetingDigestLoader::records(books.sessions, books.week, builder.calendar));
}

void report(benchmark::State& state, const MeetingDigest& digest) {
    state.counters["meetings"] = static_cast<double>(digest.current.count);
    // Counts the whole library, not the week; `meetings` is the figure for the week.
    state.counters["entries"] = static_cast<double>(library().sessions.size());
    // A peak never falls, so it includes whatever ran earlier in the same process, such as
    // generating the library. Run one bench alone to compare its figure.
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}

void BM_RecordsAndBuildCold(benchmark::State& state) {
    Library& books = library();
    MeetingDigest digest;
    for (auto _ : state) {
        // Syncing and dropping the files is kept out of the time. It must be repeated for each
        // run, because digestOf() brings the files back into the cache.
        state.PauseTiming();
        books.evictWeek();
        state.ResumeTiming();
        digest = digestOf(books);
    }
    report(state, digest);
}
BENCHMARK(BM_RecordsAndBuildCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecordsAndBuildWarm(benchmark::State& state) {
    Library& books = library();
    // This untimed run loads the week's files into the page cache, which the cold bench may have
    // just emptied.
    MeetingDigest digest = digestOf(books);
    for (auto _ : state) {
        digest = digestOf(books);
    }
    report(state, digest);
}
BENCHMARK(BM_RecordsAndBuildWarm)->Unit(benchmark::kMillisecond);

void BM_Markdown(benchmark::State& state) {
    const MeetingDigest digest = digestOf(library());
    // The locale is fixed, so the text does not depend on the machine's settings.
    const MeetingDigestMarkdownRenderer renderer(calendar(), icu::Locale("en_US"));
    for (auto _ : state) {
        // Keeps the compiler from discarding a rendering whose result is otherwise unused.
        benchmark::DoNotOptimize(renderer.markdown(digest));
    }
    report(state, digest);
}
BENCHMARK(BM_Markdown)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
