// The speaking statistics: the calculation for a two-hour meeting of two
// sources (an utterance every few seconds on each), a repeated request for
// an unchanged meeting (the cache), the habits of a 10,000-meeting library
// with 300 meetings in the last 30 days read from their folders (cold: a
// new service each time; warm: every folder already cached), and the
// layout and paint of the "Insights" section for 12 participants and 8
// filler chips. For the dashboard's speaking-habits card: handing the
// 10,000 entries over by value against sharing the listing, one refresh of
// the card on the GUI thread (new entries and revision in, the result
// applied), and the first layout and paint of its figures with five chips.
// Each reports the process's peak RSS in megabytes. The
// habits run on the service's executor: its wall time is the time a
// panel's request waits behind it.
#include "Mirvak/insights/SpeakingHabitsContent.h"
#include "Mirvak/insights/SpeakingHabitsSummary.h"
#include "Mirvak/meeting/MeetingInsightsContent.h"
#include "Mirvak/meeting/MeetingInsightsService.h"
#include "MirvakCore/analytics/MeetingInsightsCalculator.h"
#include "MirvakCore/analytics/MeetingInsightsInput.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "bench/OffscreenApplication.h"
#include "bench/support/ProcessFigures.h"

#include <QCoreApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

constexpr double day = 86'400;
constexpr double now = 2'000'000'000;

Meeting twoSourceMeeting() {
    Meeting meeting("Two hours", 0,
                    {{"application_audio", "Meeting audio", "audio"}, {"mic", "Headset", "microphone"}},
                    std::string("mic"));
    meeting.state = SessionState::finalized;
    meeting.startedAt = Date{now - day};
    for (int i = 0; i < 1'440; ++i) {
        for (const char* source : {"application_audio", "mic"}) {
            Segment segment;
            segment.id = std::string(source) + std::to_string(i);
            segment.sourceID = source;
            segment.file = segment.id + ".mov";
            segment.start = i * 5.0;
            segment.duration = 5;
            segment.sha256 = std::string(64, '0');
            meeting.segments.push_back(segment);
        }
    }
    return meeting;
}

// Both sides of a two-hour call: a line every 4 seconds on the meeting
// audio from three colleagues, a reply every 9 seconds on the microphone.
std::vector<TranscriptDocument> twoHourTranscripts(const Meeting& meeting) {
    std::vector<TranscriptUtterance> theirs;
    std::vector<TranscriptUtterance> mine;
    const char* names[] = {"Ana", "Bea", "Carlos"};
    for (int i = 0; i * 4 < 7'200; ++i) {
        theirs.push_back({"a" + std::to_string(i), i * 4.0, i * 4.0 + 3.5,
                          "So the rollout goes region by region, and we wait a day before the next one?",
                          std::string(names[i % 3]), std::nullopt});
    }
    for (int i = 0; i * 9 < 7'200; ++i) {
        mine.push_back({"m" + std::to_string(i), i * 9.0 + 1, i * 9.0 + 5,
                        "Um, like, I think that works, you know, if the error rate settles.", std::nullopt,
                        std::nullopt});
    }
    return {TranscriptDocument("APP", meeting.id(), "application_audio", "model", "en", theirs),
            TranscriptDocument("MIC", meeting.id(), "mic", "model", "en", mine)};
}

void BM_CalculateTwoHourMeeting(benchmark::State& state) {
    const Meeting meeting = twoSourceMeeting();
    const MeetingInsightsInput input = MeetingInsightsInput::of(meeting, twoHourTranscripts(meeting));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MeetingInsightsCalculator::calculate(input));
    }
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_CalculateTwoHourMeeting)->Unit(benchmark::kMillisecond);

void BM_RepeatedRequestFromTheCache(benchmark::State& state) {
    const Meeting meeting = twoSourceMeeting();
    const std::vector<TranscriptDocument> transcripts = twoHourTranscripts(meeting);
    MeetingInsightsService service;
    service.insights(meeting, transcripts).get();
    for (auto _ : state) {
        // The key and the lookup: a hit copies nothing of what it is given.
        benchmark::DoNotOptimize(service.insights(meeting, transcripts).get());
    }
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_RepeatedRequestFromTheCache)->Unit(benchmark::kMicrosecond);

// 10,000 entries; the 300 newest lie in the last 30 days and have folders
// with a transcript of each side, the others are older.
struct Library {
    fs::path root = fs::temp_directory_path() / ("mirvak-insights-bench-" + std::to_string(::getpid()));
    std::vector<ArchiveEntry> entries;

    Library() {
        fs::create_directories(root);
        for (int i = 0; i < 10'000; ++i) {
            Meeting meeting("Meeting " + std::to_string(i), 0,
                            {{"application_audio", "Meeting audio", "audio"}, {"mic", "Headset", "microphone"}},
                            std::string("mic"));
            meeting.state = SessionState::finalized;
            const bool recent = i < 300;
            meeting.startedAt = Date{recent ? now - (i + 0.5) * (29.0 * day / 300) : now - 31 * day - i * 600.0};
            const fs::path folder = root / ("m" + std::to_string(i));
            if (recent) {
                fs::create_directories(folder);
                std::vector<TranscriptUtterance> mine;
                std::vector<TranscriptUtterance> theirs;
                for (int u = 0; u < 200; ++u) {
                    mine.push_back({"m" + std::to_string(u), u * 9.0, u * 9.0 + 4, "Um, like, that works for me.",
                                    std::nullopt, std::nullopt});
                    theirs.push_back({"a" + std::to_string(u), u * 9.0 + 4.5, u * 9.0 + 8.5,
                                      "Good, then we ship it on Monday.", std::string("Ana"), std::nullopt});
                }
                TranscriptArtifacts::save(TranscriptDocument("MIC" + std::to_string(i), meeting.id(), "mic", "model",
                                                             "en", mine),
                                          folder);
                TranscriptArtifacts::save(TranscriptDocument("APP" + std::to_string(i), meeting.id(),
                                                             "application_audio", "model", "en", theirs),
                                          folder);
            }
            entries.emplace_back(folder, meeting);
        }
    }
    ~Library() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Library& library() {
    static Library made;
    return made;
}

void BM_SpeakingHabitsCold(benchmark::State& state) {
    Library& books = library();
    for (auto _ : state) {
        MeetingInsightsService service;
        benchmark::DoNotOptimize(service.speakingHabits(books.entries, Date{now}, 30).get());
    }
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_SpeakingHabitsCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SpeakingHabitsWarm(benchmark::State& state) {
    Library& books = library();
    MeetingInsightsService service;
    service.speakingHabits(books.entries, Date{now}, 30).get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(service.speakingHabits(books.entries, Date{now}, 30).get());
    }
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_SpeakingHabitsWarm)->Unit(benchmark::kMillisecond);

// The same library with 250 recent meetings, which the 256 entries of the
// cache hold: a warm run reads only the transcripts folders' listings.
// (With 300, first-in first-out eviction drops the oldest entries on every
// run, so a warm run of 300 computes them all again.)
void BM_SpeakingHabitsWarmWithinTheCache(benchmark::State& state) {
    Library& books = library();
    const std::vector<ArchiveEntry> entries(books.entries.begin() + 50, books.entries.end());
    MeetingInsightsService service;
    service.speakingHabits(entries, Date{now}, 30).get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(service.speakingHabits(entries, Date{now}, 30).get());
    }
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_SpeakingHabitsWarmWithinTheCache)->Unit(benchmark::kMillisecond);

MeetingInsights twelveParticipants() {
    MeetingInsights insights;
    for (int i = 0; i < 12; ++i) {
        MeetingInsights::Participant p;
        p.id = i == 0 ? "you" : "speaker:" + std::to_string(i);
        p.name = i == 0 ? "You" : "Speaker " + std::to_string(i);
        p.role = i == 0 ? MeetingInsights::Role::you : MeetingInsights::Role::others;
        p.talkTime = 100 + i;
        p.passages = 10;
        p.talkShare = 1.0 / 12;
        p.wordsPerMinute = 140 + i;
        insights.participants.push_back(p);
    }
    insights.hasMicrophoneTranscript = true;
    insights.hasOthersTranscript = true;
    insights.yourTalkShare = 1.0 / 12;
    insights.longestMonologue = MeetingInsights::Monologue{"speaker:3", "Speaker 3", "application_audio", 754, 212};
    insights.yourFillers = {{"um", 9}, {"like", 8}, {"uh", 7}, {"you know", 6}, {"actually", 5}, {"basically", 4}, {"kind of", 3}, {"literally", 2}};
    insights.yourWords = 1200;
    insights.recordedDuration = 3600;
    insights.silenceDuration = 400;
    return insights;
}

void BM_SectionLayoutAndPaint(benchmark::State& state) {
    bench::offscreenApplication();
    const MeetingInsights insights = twelveParticipants();
    for (auto _ : state) {
        MeetingInsightsContent content(Theme{}, insights, {});
        content.resize(640, content.heightForWidth(640));
        benchmark::DoNotOptimize(content.grab());
    }
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_SectionLayoutAndPaint)->Unit(benchmark::kMillisecond);

// What the card would pay on the GUI thread at every revision if it handed
// the service a copy of the listing, against the pointer it hands.
void BM_HandOverTheListingByValue(benchmark::State& state) {
    Library& books = library();
    for (auto _ : state) {
        std::vector<ArchiveEntry> copy = books.entries;
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["entries"] = static_cast<double>(books.entries.size());
}
BENCHMARK(BM_HandOverTheListingByValue)->Unit(benchmark::kMillisecond);

void BM_HandOverTheSharedListing(benchmark::State& state) {
    const auto listing = std::make_shared<const std::vector<ArchiveEntry>>(library().entries);
    for (auto _ : state) {
        SpeakingHabitsSummary::Listing handed = listing;
        benchmark::DoNotOptimize(handed.get());
    }
}
BENCHMARK(BM_HandOverTheSharedListing)->Unit(benchmark::kNanosecond);

SpeakingHabits habitsWithFiveFillers(std::int64_t meetings) {
    SpeakingHabits habits;
    habits.meetingCount = meetings;
    habits.averageTalkShare = 0.42;
    habits.averageWordsPerMinute = 149.5;
    habits.topFillers = {{"um", 9}, {"like", 8}, {"uh", 7}, {"you know", 6}, {"actually", 5}};
    habits.fillerCount = 35;
    habits.words = 2'400;
    return habits;
}

// A new revision handed in and its result applied, figures on screen
// throughout; the service is a ready answer, so what is timed is the GUI
// thread's work plus one hop through the waiter thread (an upper bound).
void BM_CardRefreshOnTheGuiThread(benchmark::State& state) {
    bench::offscreenApplication();
    const auto listing = std::make_shared<const std::vector<ArchiveEntry>>(library().entries);
    std::int64_t answered = 0;
    SpeakingHabitsSummary::Load load = [&answered](const SpeakingHabitsSummary::Listing& entries, Date, std::stop_token) {
        std::promise<SpeakingHabits> ready;
        // Alternating values, so that each result replaces the figures.
        ready.set_value(habitsWithFiveFillers(static_cast<std::int64_t>(entries->size() % 7) + 1 + (++answered % 2)));
        return ready.get_future();
    };
    SpeakingHabitsSummary summary(listing, 0, load, Theme{});
    summary.resize(1100, 200);
    summary.show();
    const auto applied = [&summary] { return !summary.loading() && summary.habits(); };
    while (!applied()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::int64_t revision = 0;
    for (auto _ : state) {
        const SpeakingHabits before = *summary.habits();
        summary.setInputs(listing, ++revision);
        while (*summary.habits() == before) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_CardRefreshOnTheGuiThread)->Unit(benchmark::kMillisecond);

void BM_CardFiguresLayoutAndPaint(benchmark::State& state) {
    bench::offscreenApplication();
    const SpeakingHabits habits = habitsWithFiveFillers(12);
    for (auto _ : state) {
        SpeakingHabitsContent content(habits, Theme{});
        content.resize(1100, content.sizeHint().height());
        benchmark::DoNotOptimize(content.grab());
    }
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_CardFiguresLayoutAndPaint)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
