/*
 * Writes a folder of made-up meetings to disk, reads it back and builds an Explore corpus from it.
 * What a meeting contains follows from remainders of its index, so the kinds of content overlap in
 * a fixed pattern. exploreCorpus() drives the whole path: it takes the count from the environment,
 * has exploreLibrary() generate the folders or find them kept, reads them with exploreSessions()
 * and hands the sessions to the corpus loader. Library, corpus and calendar are function statics,
 * made on first use, so a benchmark should ask for them before it starts timing.
 */
#pragma once

// A library for the benchmarks of Explore: meeting folders with
// transcripts of both sides in English and Portuguese, calendar events with
// attendees for most of them (weekly series among them), and summaries,
// marked moments and action items for some. Deterministic: the same count
// gives the same library.

#include "BenchLibrary.h"
#include "ProcessFigures.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace mirvak::bench {

// exploreTranscript() picks by a remainder of 10, so this array and the Portuguese one both need
// ten entries; an eleventh would never be picked.
inline constexpr std::array<const char*, 10> exploreEnglishLines{
    "Can we ship the billing API before the Q3 review?",
    "We decided to move the launch to March and Maria Silva will own the rollout.",
    "Churn means the share of customers who cancel in a month.",
    "Let's go with the quarterly budget that Anna proposed for the marketing team.",
    "The 2FA change needs a security review from the platform group.",
    "I think the onboarding flow is too long for new customers.",
    "Who is going to send the revised pricing proposal to Microsoft?",
    "We agreed that the support backlog comes first this sprint.",
    "The dashboard shows revenue per region, and Lisbon is growing fast.",
    "Okay, thanks everyone, let's wrap up and follow up by email.",
};

inline constexpr std::array<const char*, 10> explorePortugueseLines{
    "Podemos lançar a API de pagamentos antes da revisão do Q3?",
    "Decidimos mudar o lançamento para março e a Maria Silva cuida da implantação.",
    "Churn significa a parcela de clientes que cancelam num mês.",
    "Vamos seguir com o orçamento de marketing que a Ana propôs para a equipe.",
    "A mudança de 2FA precisa de uma revisão de segurança do time de plataforma.",
    "Acho que o fluxo de cadastro está longo demais para clientes novos.",
    "Quem vai enviar a proposta de preços revisada para a Microsoft?",
    "Combinamos que o atendimento vem primeiro nesta sprint.",
    "O painel mostra a receita por região, e Lisboa cresce rápido.",
    "Beleza, obrigado a todos, vamos encerrar e seguir por email.",
};

inline constexpr std::array<const char*, 6> exploreSeriesTitles{
    "Weekly sync", "Pricing review", "Platform standup", "Reunião de planejamento", "Customer council", "Retro"};

inline Meeting exploreMeeting(int index) {
    Meeting meeting(std::string(exploreSeriesTitles[static_cast<std::size_t>(index) % exploreSeriesTitles.size()]) +
                        " - Google Chrome",
                    0,
                    {{"meeting_view", "Meeting window", "video"},
                     {"application_audio", "Application audio", "audio"},
                     {"microphone", "Microphone", "microphone"}},
                    "microphone");
    meeting.state = SessionState::finalized;
    // A week of 604,800 s divided by 50 gives 12,096 s between starts, so meeting 50 begins
    // exactly one week after meeting 0 and 10,000 meetings span 200 weeks.
    meeting.startedAt = Date{1'700'000'000.0 + static_cast<double>(index) * 7 * 86'400 / 50};
    // Only the manifest names this segment; writeExploreMeeting() makes no media file. Its 1,800 s
    // are the length that the 100 utterances of a transcript fill.
    meeting.segments.push_back(Segment{.id = "S0", .sourceID = "microphone", .file = "segment-0.mov", .start = 0, .duration = 1800, .bytes = 1, .sha256 = std::string(64, 'a')});
    // Indexes ending in 0 to 5 get an event, 6 of every 10.
    if (index % 10 < 6) {
        CalendarEvent event;
        event.id = "event-" + std::to_string(index);
        event.calendarID = "work";
        event.title = exploreSeriesTitles[static_cast<std::size_t>(index) % exploreSeriesTitles.size()];
        event.start = meeting.startedAt;
        event.end = Date{meeting.startedAt.secondsSince1970 + 1800};
        event.attendees = {{"Me", "me@example.com", true},
                           {"Ana", "ana@example.com", false},
                           {"Maria Silva", "maria@example.com", false}};
        meeting.calendarEvent = event;
    }
    return meeting;
}

// A transcript of 100 utterances of one side from the templates.
inline TranscriptDocument exploreTranscript(const Meeting& meeting, int index, const std::string& source, bool mine) {
    // Indexes 2, 5, 8 and so on are Portuguese on both sides, a third of the library. Action items
    // go to indexes divisible by 3, so they fall only on English meetings.
    const bool portuguese = index % 3 == 2;
    std::vector<TranscriptUtterance> lines;
    for (int u = 0; u < 100; ++u) {
        const std::size_t pick = static_cast<std::size_t>(index * 7 + u * 3 + (mine ? 1 : 0)) % 10;
        TranscriptUtterance line;
        line.id = source + "-" + std::to_string(u);
        // The sides take turns in slots of 18 s: the other side speaks from 0 to 8, mine from 9 to
        // 17. The last line ends at 99 * 18 + 9 + 8 = 1,799 s, just inside the segment.
        line.start = u * 18.0 + (mine ? 9 : 0);
        line.end = line.start + 8;
        line.text = portuguese ? explorePortugueseLines[pick] : exploreEnglishLines[pick];
        if (!mine) {
            line.speaker = u % 2 == 0 ? "Ana" : "Speaker 2";
        }
        lines.push_back(std::move(line));
    }
    return TranscriptDocument("rev-" + source + "-" + std::to_string(index), meeting.id(), source, "bench",
                              portuguese ? "pt" : "en", std::move(lines));
}

// One Meeting value supplies the id for every artifact, so they all point to the meeting saved in
// the folder. Both transcripts are always written; index 0 and every 30th after it get a summary,
// a moment and an action item together.
inline void writeExploreMeeting(const std::filesystem::path& folder, int index) {
    const Meeting meeting = exploreMeeting(index);
    std::filesystem::create_directories(folder);
    Archive::save(meeting, folder);
    TranscriptArtifacts::save(exploreTranscript(meeting, index, "microphone", true), folder);
    TranscriptArtifacts::save(exploreTranscript(meeting, index, "application_audio", false), folder);
    if (index % 2 == 0) {
        SummaryDocument summary;
        summary.id = "summary-" + std::to_string(index);
        summary.meetingID = meeting.id();
        summary.createdAt = Date{meeting.startedAt.secondsSince1970 + 3600};
        summary.title = "Notes";
        summary.overview.text = "We agreed on the budget and the launch date.";
        SummaryArtifacts::save(summary, folder);
    }
    if (index % 5 == 0) {
        MomentMarker marker;
        marker.id = "moment-" + std::to_string(index);
        marker.offset = 120;
        marker.title = "Launch date";
        MomentArtifacts::save({marker}, folder, meeting.id());
    }
    if (index % 3 == 0) {
        ActionItem item;
        item.id = "item-" + std::to_string(index);
        item.text = "Send the revised pricing proposal";
        item.createdAt = meeting.startedAt;
        ActionItemArtifacts::save(ActionItemsDocument(meeting.id(), 1, std::nullopt, {}, {item}), folder);
    }
}

inline std::filesystem::path exploreMeetingFolder(const std::filesystem::path& root, int index) {
    char name[32];
    // Padding to five digits makes the names sort by index (m00009 before m00010), which holds up
    // to m99999.
    std::snprintf(name, sizeof name, "m%05d", index);
    return root / name;
}

// The sessions of the first `count` meeting folders, in folder order.
inline std::vector<ExploreCorpusLoader::Session> exploreSessions(const std::filesystem::path& root, int count) {
    std::vector<ExploreCorpusLoader::Session> sessions;
    sessions.reserve(static_cast<std::size_t>(count));
    // Folders are addressed by index, not listed, so count must not exceed what was generated.
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path folder = exploreMeetingFolder(root, i);
        sessions.push_back({folder, Archive::read(folder)});
    }
    return sessions;
}

// `count` meeting folders, kept under MIRVAK_BENCH_FOLDER between runs.
inline BenchLibrary& exploreLibrary(int count) {
    // The static is built with the count of the first call; later calls get that same library
    // whatever they pass, so a process should stay with one count. The marker names only the
    // count: after a change to the generated content, a kept folder has to be deleted to be made
    // again.
    static BenchLibrary library(
        BenchLibrary::Layout{"explore-" + std::to_string(count), "explore-library", true,
                             "complete-" + std::to_string(count)},
        [count](const std::filesystem::path& root) {
            for (int i = 0; i < count; ++i) {
                writeExploreMeeting(exploreMeetingFolder(root, i), i);
            }
        });
    return library;
}

// How many meetings the Explore boards are measured over:
// MIRVAK_EXPLORE_MEETINGS, 10,000 unless set.
inline int exploreMeetingCount() { return static_cast<int>(environmentNumber("MIRVAK_EXPLORE_MEETINGS", 10'000)); }

// The corpus of that many meetings of the library, built once as the
// Explore service builds it: language analysis on, one thread per
// hardware thread.
inline const ExploreCorpus& exploreCorpus() {
    static const ExploreCorpus built = [] {
        const int count = exploreMeetingCount();
        ExploreCorpusLoader::Cache cache;
        // hardware_concurrency() may return 0 when the number is unknown; the maximum turns that
        // into one thread.
        return ExploreCorpusLoader::corpus(exploreSessions(exploreLibrary(count).root(), count), cache, true, {},
                                           std::max(1u, std::thread::hardware_concurrency()));
    }();
    return built;
}

// The calendar the boards count weeks and days in: Lisbon, British English.
inline const ZonedCalendar& exploreCalendar() {
    static const ZonedCalendar lisbon = ZonedCalendar::make("Europe/Lisbon", "en_GB");
    return lisbon;
}

} // namespace mirvak::bench
