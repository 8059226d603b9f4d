// The corpus cache on disk over meetings the loader read from real meeting
// folders in a temporary library.
#include "MirvakCore/explore/ExploreCorpusCacheFile.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/FileContents.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TranscriptLine.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;
using Outcome = ExploreCorpusCacheFile::Outcome;

using test::line;

SummaryClaim claim(std::string text, const std::string& transcript, const std::string& utterance, double start,
                   double end, std::string quote) {
    SummaryClaim result;
    result.text = std::move(text);
    result.evidence.push_back(SummaryCitation{transcript, "app", utterance, start, end, std::move(quote)});
    return result;
}

// Three finished meetings that between them fill every part of a loaded
// meeting: both tracks, a sentence said twice in one utterance, a question
// and its answer, names and places, Portuguese, a linked event with
// attendees, a summary with decisions, questions and topics, a marked
// moment, action items, and a document that cannot be read.
class ExploreCorpusCacheFileTest : public ::testing::Test {
protected:
    ExploreCorpusCacheFileTest() {
        sessions.push_back(pricingReview());
        sessions.push_back(planning());
        sessions.push_back(retro());
        key = {library.path().string(), "analysis 1", true};
        file = cacheFolder.path() / "Explore" / "library.corpus";
    }

    ExploreCorpusLoader::Session finished(const std::string& title, double startedAt) {
        Meeting meeting(title, 0, {{"mic", "Desk", "microphone"}, {"app", "Zoom", "application"}}, "mic");
        meeting.state = SessionState::finalized;
        meeting.startedAt = Date{startedAt};
        const fs::path folder = library.path() / title;
        fs::create_directories(folder);
        return {folder, std::move(meeting)};
    }

    ExploreCorpusLoader::Session pricingReview() {
        ExploreCorpusLoader::Session session = finished("Pricing review - Google Chrome", 1'780'000'000.5);
        CalendarEvent event;
        event.id = "event-1";
        event.calendarID = "work";
        event.title = "Pricing review";
        event.attendees = {{"Me", "me@example.com", true},
                           {"Ana Souza", "ana@example.com", false},
                           {std::nullopt, "room-4@resource.calendar.example.com", false}};
        session.meeting.calendarEvent = event;
        const std::string id = session.meeting.id();
        TranscriptArtifacts::save(
            TranscriptDocument("r-mic", id, "mic", "m", "en",
                               {line("m1", 1, 6,
                                     "We decided to ship the billing API in March. We decided to ship the billing "
                                     "API in March."),
                                line("m2", 12, 15, "Yes, Maria Silva will send it on Friday from S\xc3\xa3o Paulo.")}),
            session.directory);
        TranscriptArtifacts::save(
            TranscriptDocument("r-app", id, "app", "m", "en",
                               {line("a1", 7, 11, "Can Maria send the revised pricing proposal to Microsoft?", "Ana"),
                                line("a2", 16, 20, "I think the onboarding flow is too long for new customers.",
                                     "Speaker 2")}),
            session.directory);
        SummaryDocument summary;
        summary.id = "s1";
        summary.meetingID = id;
        summary.createdAt = Date::parseISO8601("2026-05-01T10:00:00Z");
        summary.model = "local";
        summary.promptVersion = "summary/4";
        summary.transcriptIDs = {"r-app", "r-mic"};
        summary.title = "Pricing";
        summary.overview.text = "Pricing and billing";
        summary.decisions = {claim("Ship the billing API in March", "r-mic", "m1", 1, 6, "ship the billing API")};
        summary.decisions.back().owner = "Maria";
        summary.questions = {claim("Who sends the proposal?", "r-app", "a1", 7, 11, "revised pricing proposal")};
        summary.topics = {claim("Onboarding", "r-app", "a2", 16, 20, "onboarding flow")};
        SummaryArtifacts::save(summary, session.directory);
        MomentMarker marker;
        marker.id = "k1";
        marker.offset = 8;
        marker.title = "Proposal";
        marker.note = "Check the numbers";
        MomentArtifacts::save({marker}, session.directory, id);
        ActionItem item;
        item.id = "i1";
        item.origin = ActionItem::Origin::extracted;
        item.text = "Send the revised pricing proposal";
        item.owner = "Maria";
        item.sourceID = "app";
        item.offset = 7;
        item.matchKey = "send proposal";
        item.dueDate = Date::parseISO8601("2026-05-08T17:00:00Z");
        item.createdAt = Date::parseISO8601("2026-05-01T10:00:00Z");
        item.priority = ActionItemPriority::high;
        item.notes = "Before the board meeting";
        ActionItemArtifacts::save(ActionItemsDocument(id, 1, std::nullopt, {}, {item}), session.directory);
        return session;
    }

    ExploreCorpusLoader::Session planning() {
        ExploreCorpusLoader::Session session = finished("Reunião de planejamento", 1'780'086'400);
        const std::string id = session.meeting.id();
        TranscriptArtifacts::save(
            TranscriptDocument(
                "r-app-2", id, "app", "m", "pt",
                {line("p1", 0, 4, "Decidimos mudar o lançamento para março e a Maria Silva cuida da implantação.",
                      "Bruno"),
                 line("p2", 4, 9, "Quem vai enviar a proposta de preços revisada para a Microsoft?", "Bruno")}),
            session.directory);
        test::writeFile(session.directory / "summaries" / "broken" / "summary.json", "{");
        return session;
    }

    ExploreCorpusLoader::Session retro() {
        ExploreCorpusLoader::Session session = finished("Retro", 1'780'172'800);
        TranscriptArtifacts::save(TranscriptDocument("r-mic-3", session.meeting.id(), "mic", "m", "en",
                                                     {line("t1", 2, 3, "Okay, thanks everyone.")}),
                                  session.directory);
        return session;
    }

    ExploreCorpusLoader::Cache loaded() {
        ExploreCorpusLoader::Cache cache;
        ExploreCorpusLoader::corpus(sessions, cache, true, {}, 1);
        return cache;
    }

    TemporaryFolder library;
    TemporaryFolder cacheFolder;
    std::vector<ExploreCorpusLoader::Session> sessions;
    ExploreCorpusCacheFile::Key key;
    fs::path file;
};

// Which of the meeting's shared values are one and the same: each pointer,
// in a fixed walk, as the number of the first one it equals (0 for null).
std::vector<std::size_t> sharing(const ExploreMeeting& meeting) {
    std::map<const void*, std::size_t> numbers;
    std::vector<std::size_t> result;
    const auto add = [&](const void* pointer) {
        result.push_back(pointer ? numbers.try_emplace(pointer, numbers.size() + 1).first->second : 0);
    };
    for (const auto& decision : meeting.prepared.decisions) {
        add(decision.words.get());
        add(decision.moment.get());
    }
    for (const auto& decision : meeting.prepared.summaryDecisions) {
        add(decision.words.get());
        add(decision.moment.get());
    }
    for (const auto& question : meeting.prepared.boards.questions) {
        add(question.words.get());
        add(question.moment.get());
        add(question.replyMoment.get());
    }
    for (const auto& lineMoment : meeting.prepared.boards.lineMoments) {
        add(lineMoment.moment.get());
    }
    return result;
}

// The kept moments and lines of a meeting that hold a copy of the
// meeting's id, its display title, a source's id or a speaker's label, but
// not the meeting's or its lines' one buffer, and the moments whose text is
// (part of) a line's but not in the lines' block, and the lines whose id
// or text is not in it: each names its kind and field. Titles are checked with `titles`
// only: a meeting just made holds one title per builder, its reading from
// the file one in all.
std::vector<std::string> unsharedTexts(const ExploreMeeting& meeting, bool titles) {
    std::vector<std::string> result;
    const auto check = [&](const char* kind, const ExploreMoment* moment) {
        if (moment == nullptr) {
            return;
        }
        if (moment->meetingID == meeting.id && !moment->meetingID.sharesWith(meeting.id)) {
            result.push_back(std::string(kind) + " meetingID");
        }
        if (titles && moment->meetingTitle == meeting.prepared.boards.displayTitle &&
            !moment->meetingTitle.sharesWith(meeting.prepared.boards.displayTitle)) {
            result.push_back(std::string(kind) + " meetingTitle");
        }
        const auto line = std::find_if(meeting.utterances.begin(), meeting.utterances.end(),
                                       [&](const ExploreUtterance& u) { return u.sourceID == moment->sourceID; });
        if (line != meeting.utterances.end() && !moment->sourceID.sharesWith(line->sourceID)) {
            result.push_back(std::string(kind) + " sourceID");
        }
        const auto said = std::find_if(meeting.utterances.begin(), meeting.utterances.end(), [&](const ExploreUtterance& u) {
            return moment->speaker && u.speaker == *moment->speaker;
        });
        if (said != meeting.utterances.end() && !moment->speaker->sharesWith(said->speaker)) {
            result.push_back(std::string(kind) + " speaker");
        }
        const auto holder = std::find_if(meeting.utterances.begin(), meeting.utterances.end(), [&](const ExploreUtterance& u) {
            return u.text.find(moment->text) != std::string_view::npos;
        });
        if (holder != meeting.utterances.end() && !moment->text.empty() && !moment->text.sameBlockAs(holder->text)) {
            result.push_back(std::string(kind) + " text");
        }
    };
    for (const auto& decision : meeting.prepared.decisions) {
        check("decision", decision.moment.get());
    }
    for (const auto& decision : meeting.prepared.summaryDecisions) {
        check("summary decision", decision.moment.get());
    }
    for (const auto& question : meeting.prepared.boards.questions) {
        check("question", question.moment.get());
        check("reply", question.replyMoment.get());
    }
    for (const auto& lineMoment : meeting.prepared.boards.lineMoments) {
        check("line", lineMoment.moment.get());
    }
    for (const ExploreUtterance& utterance : meeting.utterances) {
        if (!utterance.id.sameBlockAs(meeting.utterances.front().text)) {
            result.push_back("utterance " + utterance.id + " id");
        }
        if (!utterance.text.sameBlockAs(meeting.utterances.front().text)) {
            result.push_back("utterance " + utterance.id + " text");
        }
        const auto first = std::find_if(meeting.utterances.begin(), meeting.utterances.end(),
                                        [&](const ExploreUtterance& u) { return u.sourceID == utterance.sourceID; });
        if (!utterance.sourceID.sharesWith(first->sourceID)) {
            result.push_back("utterance " + utterance.id + " sourceID");
        }
        const auto firstSaid = std::find_if(meeting.utterances.begin(), meeting.utterances.end(),
                                            [&](const ExploreUtterance& u) { return u.speaker == utterance.speaker; });
        if (!utterance.speaker.sharesWith(firstSaid->speaker)) {
            result.push_back("utterance " + utterance.id + " speaker");
        }
    }
    return result;
}

// Files made byte by byte, for entries no loader would make: the layout
// the reader expects, with checksums that match, so that only the values
// inside are at fault. The encoding and the checksum are written again
// here, not taken from the writer: they are the file's format, and a
// writer that strays from it must fail these tests rather than agree with
// a reader that strays the same way.
class CraftedBytes {
public:
    std::string bytes;

    CraftedBytes& u8(std::uint8_t value) {
        bytes.push_back(static_cast<char>(value));
        return *this;
    }
    CraftedBytes& flag(bool value) { return u8(value ? 1 : 0); }
    CraftedBytes& count(std::uint64_t value) {
        while (value >= 0x80) {
            u8(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        return u8(static_cast<std::uint8_t>(value));
    }
    CraftedBytes& number(double value) {
        char raw[8];
        std::memcpy(raw, &value, 8);
        bytes.append(raw, 8);
        return *this;
    }
    CraftedBytes& text(std::string_view value) {
        count(value.size());
        bytes.append(value);
        return *this;
    }
};

// The file's checksum of a block's payload, as the format defines it.
std::uint64_t blockChecksum(std::string_view bytes) {
    const auto mix = [](std::uint64_t word) {
        word ^= word >> 33;
        word *= 0xff51afd7ed558ccdull;
        word ^= word >> 33;
        return word;
    };
    std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ bytes.size();
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        hash = (std::rotl(hash ^ mix(word), 27) * 5) + 0x52dce729;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    hash = (std::rotl(hash ^ mix(tail ^ 0xa5), 27) * 5) + 0x52dce729;
    return mix(hash);
}

std::string blockHead(std::uint32_t length, std::uint64_t sum) {
    std::string head(12, '\0');
    std::memcpy(head.data(), &length, 4);
    std::memcpy(head.data() + 4, &sum, 8);
    return head;
}

// The format mark and the header of `entries` entries under `key`.
std::string craftedStart(const ExploreCorpusCacheFile::Key& key, std::uint64_t entries) {
    std::string file = "MirvakEC";
    const std::uint32_t version = ExploreCorpusCacheFile::formatVersion;
    file.append(reinterpret_cast<const char*>(&version), 4);
    CraftedBytes header;
    header.text(key.library).text(key.analysis).flag(key.analyzesLanguage).count(entries);
    file += blockHead(static_cast<std::uint32_t>(header.bytes.size()), blockChecksum(header.bytes));
    return file + header.bytes;
}

std::string craftedFile(const ExploreCorpusCacheFile::Key& key, const std::vector<std::string>& entries) {
    std::string file = craftedStart(key, entries.size());
    for (const std::string& entry : entries) {
        file += blockHead(static_cast<std::uint32_t>(entry.size()), blockChecksum(entry));
        file += entry;
    }
    return file;
}

// One meeting "M" with `lines` (one second each from 0, said by
// `speakers` from source "mic": each by "Speaker 1" when none are given),
// `moments` (texts at offset 0, each the moment of line 0 on the board),
// `entities` and `quotes` (texts said to be in line 0), and nothing else.
std::string craftedEntry(const std::vector<std::string>& lines, const std::vector<std::string>& moments,
                         const std::vector<std::string>& entities, const std::vector<std::string>& quotes,
                         const std::vector<std::string>& speakers = {}) {
    CraftedBytes entry;
    entry.text("M").text("fingerprint");
    entry.text("M").text("Title").number(1'780'000'000);
    entry.count(0); // word sets
    entry.count(moments.size());
    for (const std::string& moment : moments) {
        // The meeting's id, title and start; source, offset, text; no
        // speaker, no end.
        entry.u8(7).text("mic").number(0).text(moment).flag(false).flag(false);
    }
    entry.text("Title").number(60).flag(false).count(0);
    entry.count(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        entry.text("u" + std::to_string(k)).text("mic").number(static_cast<double>(k));
        entry.number(static_cast<double>(k + 1)).text(lines[k]);
        entry.text(speakers.empty() ? std::string("Speaker 1") : speakers[k]).flag(false);
    }
    entry.flag(false).count(0).count(0).count(0);      // summary, markers, problems, action items
    entry.flag(false).count(0).count(entities.size()); // language, terms, entities
    for (const std::string& entity : entities) {
        entry.text(entity).u8(0).count(0);
    }
    entry.count(0);                            // people by the tagger's reading alone
    entry.count(0).count(0).count(0).count(0); // folds, sentences, decisions, summary decisions
    entry.flag(true).count(quotes.size());
    for (const std::string& quote : quotes) {
        entry.count(0).text(quote).number(1);
    }
    entry.flag(false); // topics
    entry.flag(false).text("Title").number(0).text("");
    entry.count(0).count(0).count(moments.size()); // questions, speakers, line moments
    for (std::size_t k = 0; k < moments.size(); ++k) {
        entry.count(0).number(0).count(k + 1);
    }
    entry.count(0).count(0).count(0); // attendees, term starts and positions
    entry.flag(true).count(0);        // term hashes made again, participants
    return entry.bytes;
}

// `file` read under `key`; expects the read to take under five seconds,
// far more than a read in time of the file's size needs, even on a loaded
// machine.
ExploreCorpusCacheFile::Reading readInFiveSeconds(const fs::path& file, const ExploreCorpusCacheFile::Key& key) {
    const auto start = std::chrono::steady_clock::now();
    ExploreCorpusCacheFile::Reading reading = ExploreCorpusCacheFile::read(file, key);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(5))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    return reading;
}

// This process's resident bytes now.
std::int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Runs `body` in a child process: its exit status (-1 when it did not
// exit), and how far its peak resident memory rose above what this process
// held when it began.
std::pair<int, std::int64_t> inChildProcess(const std::function<int()>& body) {
    const std::int64_t before = residentBytes();
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 100;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) {
        return {-1, 0};
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, static_cast<std::int64_t>(usage.ru_maxrss) * 1024 - before};
}

TEST_F(ExploreCorpusCacheFileTest, WrittenEntriesReadBackEqualAndSharedAsTheyWere) {
    const ExploreCorpusLoader::Cache cache = loaded();
    ASSERT_EQ(cache.size(), 3u);
    const ExploreMeeting& pricing = *cache.at(sessions[0].meeting.id()).meeting;
    // The fixture must reach the parts it is meant to fill.
    ASSERT_TRUE(pricing.summary && pricing.features.language && !pricing.features.entities.empty());
    ASSERT_EQ(pricing.prepared.decisions.size(), 2u);
    ASSERT_EQ(pricing.prepared.decisions[0].words, pricing.prepared.decisions[1].words) << "a sentence said twice";
    ASSERT_FALSE(pricing.prepared.summaryDecisions.empty());
    ASSERT_FALSE(pricing.prepared.boards.questions.empty());
    ASSERT_FALSE(pricing.prepared.boards.lineMoments.empty());
    ASSERT_FALSE(pricing.actionItems.empty());
    ASSERT_FALSE(pricing.moments.empty());
    ASSERT_EQ(pricing.prepared.folded.kept().size(), 1u) << "the one line that is not ASCII";
    ASSERT_FALSE(cache.at(sessions[1].meeting.id()).meeting->problems.empty());

    ExploreCorpusCacheFile::write(file, key, cache);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the file holds transcripts";
    ASSERT_EQ(::stat(file.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    const ExploreCorpusCacheFile::Reading reading = ExploreCorpusCacheFile::read(file, key);
    ASSERT_EQ(reading.outcome, Outcome::loaded) << reading.detail;
    ASSERT_EQ(reading.cache.size(), cache.size());
    for (const auto& [id, entry] : cache) {
        SCOPED_TRACE(entry.meeting->title);
        const ExploreCorpusLoader::CacheEntry& read = reading.cache.at(id);
        EXPECT_EQ(read.fingerprint, entry.fingerprint);
        ASSERT_TRUE(read.meeting);
        EXPECT_EQ(*read.meeting, *entry.meeting);
        EXPECT_EQ(sharing(*read.meeting), sharing(*entry.meeting));
        EXPECT_EQ(unsharedTexts(*entry.meeting, false), std::vector<std::string>());
        EXPECT_EQ(unsharedTexts(*read.meeting, true), std::vector<std::string>());
    }

    // An entry without a meeting is left out; an empty cache is a file too.
    ExploreCorpusLoader::Cache partial = cache;
    partial.at(sessions[2].meeting.id()).meeting = nullptr;
    ExploreCorpusCacheFile::write(file, key, partial);
    EXPECT_EQ(ExploreCorpusCacheFile::read(file, key).cache.size(), 2u);
    ExploreCorpusCacheFile::write(file, key, {});
    const ExploreCorpusCacheFile::Reading empty = ExploreCorpusCacheFile::read(file, key);
    EXPECT_EQ(empty.outcome, Outcome::loaded);
    EXPECT_TRUE(empty.cache.empty());
}

// Entries read back from the file serve a build as the loader's own do:
// what is unchanged is taken as read, a changed folder is read again.
TEST_F(ExploreCorpusCacheFileTest, AFolderChangedSinceTheFileWasWrittenIsReadAgain) {
    ExploreCorpusCacheFile::write(file, key, loaded());
    TranscriptArtifacts::save(TranscriptDocument("r-mic-4", sessions[2].meeting.id(), "mic", "m", "en",
                                                 {line("t2", 5, 6, "The budget ships in May.")}),
                              sessions[2].directory);

    ExploreCorpusLoader::Cache cache = ExploreCorpusCacheFile::read(file, key).cache;
    const auto before = cache;
    const ExploreCorpus corpus = ExploreCorpusLoader::corpus(sessions, cache, true, {}, 1);
    ExploreCorpusLoader::Cache fresh;
    EXPECT_EQ(corpus, ExploreCorpusLoader::corpus(sessions, fresh, true, {}, 1)) << "as a build without the file";
    const std::string changed = sessions[2].meeting.id();
    EXPECT_NE(cache.at(changed).meeting, before.at(changed).meeting);
    ASSERT_EQ(cache.at(changed).meeting->utterances.size(), 1u);
    EXPECT_EQ(cache.at(changed).meeting->utterances[0].text, "The budget ships in May.") << "the newest revision";
    for (const std::size_t unchanged : {0u, 1u}) {
        const std::string id = sessions[unchanged].meeting.id();
        EXPECT_EQ(cache.at(id).meeting, before.at(id).meeting) << "taken from the file, not read again";
    }
}

TEST_F(ExploreCorpusCacheFileTest, AFileOfAnotherKindOrKeyIsNotRead) {
    ExploreCorpusCacheFile::write(file, key, loaded());
    const std::string written = test::readFile(file);
    EXPECT_EQ(ExploreCorpusCacheFile::read(cacheFolder.path() / "none.corpus", key).outcome, Outcome::missing);

    // Columns: what differs, the file's bytes, the key it is read under.
    const auto withKey = [&](std::function<void(ExploreCorpusCacheFile::Key&)> change) {
        ExploreCorpusCacheFile::Key other = key;
        change(other);
        return other;
    };
    std::string otherVersion = written;
    otherVersion[8] = static_cast<char>(otherVersion[8] + 1);
    const struct {
        const char* name;
        std::string bytes;
        ExploreCorpusCacheFile::Key key;
        Outcome outcome;
    } rows[] = {
        {"another library", written, withKey([](auto& k) { k.library += "-other"; }), Outcome::foreign},
        {"another analysis", written, withKey([](auto& k) { k.analysis = "analysis 2"; }), Outcome::foreign},
        {"language not analysed", written, withKey([](auto& k) { k.analyzesLanguage = false; }), Outcome::foreign},
        {"another format version", otherVersion, key, Outcome::foreign},
        {"not a cache file", "{\"meetings\": []}", key, Outcome::foreign},
        {"an empty file", "", key, Outcome::foreign},
        {"bytes after the last entry", written + "x", key, Outcome::damaged},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::writeFile(file, row.bytes);
        const ExploreCorpusCacheFile::Reading reading = ExploreCorpusCacheFile::read(file, row.key);
        EXPECT_EQ(reading.outcome, row.outcome) << reading.detail;
        EXPECT_TRUE(reading.cache.empty());
        EXPECT_FALSE(reading.detail.empty());
    }
}

// However the file was cut short or changed, the read never yields a
// meeting, let alone a wrong one, and never fails.
TEST_F(ExploreCorpusCacheFileTest, EveryCutAndEveryChangedByteIsDetected) {
    ExploreCorpusCacheFile::write(file, key, loaded());
    const std::string written = test::readFile(file);
    ASSERT_GT(written.size(), 1000u);
    const fs::path damaged = cacheFolder.path() / "damaged.corpus";
    const auto expectRefused = [&](const std::string& bytes, const std::string& what) {
        test::writeFile(damaged, bytes);
        const ExploreCorpusCacheFile::Reading reading = ExploreCorpusCacheFile::read(damaged, key);
        EXPECT_NE(reading.outcome, Outcome::loaded) << what;
        EXPECT_TRUE(reading.cache.empty()) << what;
    };
    // Every byte of the format mark and the first block's head, then a few
    // hundred places spread over the rest.
    const std::size_t step = std::max<std::size_t>(1, written.size() / 300);
    for (std::size_t size = 0; size < written.size(); size += (size < 64 ? 1 : step)) {
        expectRefused(written.substr(0, size), "cut to " + std::to_string(size) + " bytes");
    }
    expectRefused(written.substr(0, written.size() - 1), "the last byte cut");
    for (std::size_t at = 0; at < written.size(); at += (at < 64 ? 1 : step)) {
        std::string changed = written;
        changed[at] = static_cast<char>(changed[at] ^ 0x20);
        expectRefused(changed, "byte " + std::to_string(at) + " changed");
    }
}

// A FIFO, a link or a folder where the file belongs is never read, let
// alone waited on: the read reports it unreadable at once and the meetings
// are read again.
TEST_F(ExploreCorpusCacheFileTest, OnlyARegularFileIsRead) {
    ExploreCorpusCacheFile::write(file, key, loaded());
    const fs::path real = cacheFolder.path() / "real.corpus";
    fs::rename(file, real);
    const struct {
        const char* name;
        std::function<void(const fs::path&)> plant;
    } rows[] = {
        {"a FIFO", [](const fs::path& at) { test::makeNamedPipe(at); }},
        {"a link to a cache file", [&](const fs::path& at) { fs::create_symlink(real, at); }},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(file);
        row.plant(file);
        ExploreCorpusCacheFile::Reading reading;
        EXPECT_TRUE(test::returnsWithoutWaitingOnPipe(file, [&] { reading = ExploreCorpusCacheFile::read(file, key); }));
        EXPECT_EQ(reading.outcome, Outcome::unreadable) << reading.detail;
        EXPECT_TRUE(reading.cache.empty());
        EXPECT_FALSE(reading.detail.empty());
    }
    // The next write replaces what was there.
    fs::remove_all(file);
    test::makeNamedPipe(file);
    ExploreCorpusCacheFile::write(file, key, loaded());
    EXPECT_EQ(ExploreCorpusCacheFile::read(file, key).outcome, Outcome::loaded);
}

// A count or a length that the file's bytes cannot hold is refused before
// room is made for it: reading such a file takes little memory beside the
// file itself. Each read runs in a child process whose peak is measured.
TEST_F(ExploreCorpusCacheFileTest, ACountOrLengthBeyondTheFileIsRefusedWithoutRoomForIt) {
    constexpr std::size_t padding = 16u << 20;
    // A meeting whose line count is the entry's length: every byte a line.
    CraftedBytes lines;
    lines.text("M").text("fingerprint").text("M").text("Title").number(0).count(0).count(0);
    lines.text("Title").number(60).flag(false).count(0).count(padding);
    lines.bytes.append(padding, '\0');
    // A block just under 1 GiB long in a file of 1 MiB.
    std::string shortBlock = craftedStart(key, 1) + blockHead((1u << 30) - 1, 0);
    shortBlock.append(1u << 20, '\0');
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"more lines than the entry's bytes hold", craftedFile(key, {lines.bytes})},
        {"a block longer than the rest of the file", shortBlock},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::writeFile(file, row.bytes);
        const auto [status, peakGrowth] = inChildProcess([&] {
            const ExploreCorpusCacheFile::Reading reading = ExploreCorpusCacheFile::read(file, key, {}, 1);
            return reading.cache.empty() ? static_cast<int>(reading.outcome) : 50;
        });
        EXPECT_EQ(status, static_cast<int>(Outcome::damaged));
        // The file's bytes are held twice while a block is read; anything
        // near the room the counts claim (a gigabyte) is far above this.
        EXPECT_LT(peakGrowth, std::int64_t{256} << 20) << "the read's memory rose by " << (peakGrowth >> 20) << " MiB";
    }
}

// Texts written as a line's bytes are looked for in the line again, in time
// bounded by the entry's size: a long text that almost occurs in a long
// line, or many short ones against it, read as fast as their bytes allow,
// and every text reads as written.
TEST_F(ExploreCorpusCacheFileTest, TextsLookedForInLongLinesCostNoMoreThanTheirSize) {
    const std::string longLine = std::string(1u << 20, 'a') + "c";
    const std::string nearMiss = std::string((512u << 10) - 1, 'a') + "b";
    const std::string foundLate = std::string(1000, 'a') + "c";
    // The first is found at the line's end; the others occur nowhere.
    std::vector<std::string> many(20'000, "ab");
    many.front() = "ac";
    const struct {
        const char* name;
        std::vector<std::string> moments;
        std::vector<std::string> entities;
        std::vector<std::string> quotes;
    } rows[] = {
        {"long moments that almost occur", {nearMiss, nearMiss, nearMiss, nearMiss, foundLate}, {}, {}},
        {"many short entities", {}, many, {}},
        {"many short quotes", {}, {}, many},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::writeFile(file, craftedFile(key, {craftedEntry({longLine}, row.moments, row.entities, row.quotes)}));
        // Milliseconds are needed; a search that compared each text at
        // every place of the line takes minutes.
        const ExploreCorpusCacheFile::Reading reading = readInFiveSeconds(file, key);
        ASSERT_EQ(reading.outcome, Outcome::loaded) << reading.detail;
        const ExploreMeeting& meeting = *reading.cache.at("M").meeting;
        ASSERT_EQ(meeting.utterances.size(), 1u);
        const SharedTextSlice& line = meeting.utterances.front().text;
        EXPECT_EQ(line, longLine);
        // What occurs in the line is its bytes where it first occurs.
        const auto isLineBytes = [&](const SharedTextSlice& text) {
            return text.sameBlockAs(line) && text.data() == line.data() + (longLine.size() - text.size());
        };
        const auto& lineMoments = meeting.prepared.boards.lineMoments;
        ASSERT_EQ(lineMoments.size(), row.moments.size());
        for (std::size_t k = 0; k < lineMoments.size(); ++k) {
            EXPECT_EQ(lineMoments[k].moment->text, row.moments[k]) << k;
            EXPECT_EQ(isLineBytes(lineMoments[k].moment->text), row.moments[k] == foundLate) << k;
        }
        const auto& entities = meeting.features.entities;
        ASSERT_EQ(entities.size(), row.entities.size());
        for (std::size_t k = 0; k < entities.size(); ++k) {
            ASSERT_EQ(entities[k].text, row.entities[k]) << k;
        }
        if (!entities.empty()) {
            EXPECT_TRUE(isLineBytes(entities.front().text));
        }
        ASSERT_TRUE(meeting.prepared.quotes);
        const std::vector<ExploreQuoteSentence>& quotes = *meeting.prepared.quotes;
        ASSERT_EQ(quotes.size(), row.quotes.size());
        for (std::size_t k = 0; k < quotes.size(); ++k) {
            ASSERT_EQ(quotes[k].sentence, row.quotes[k]) << k;
        }
        if (!quotes.empty()) {
            EXPECT_TRUE(isLineBytes(quotes.front().sentence));
        }
    }
}

// A meeting's lines share one copy of each speaker's label: however many
// speakers an entry names, each line finds its own at once.
TEST_F(ExploreCorpusCacheFileTest, ManySpeakersAreFoundInTimeOfTheirNumber) {
    constexpr std::size_t count = 150'000;
    std::vector<std::string> speakers;
    for (std::size_t k = 0; k < count; ++k) {
        speakers.push_back(fmt::format("{:07}", k));
    }
    // The last line is said by the first line's speaker again.
    speakers.push_back(speakers.front());
    test::writeFile(file, craftedFile(key, {craftedEntry(std::vector<std::string>(count + 1, "Yes."), {}, {}, {},
                                                         speakers)}));
    // A fraction of a second is needed; comparing each label with every
    // one met before takes many seconds.
    const ExploreCorpusCacheFile::Reading reading = readInFiveSeconds(file, key);
    ASSERT_EQ(reading.outcome, Outcome::loaded) << reading.detail;
    const std::vector<ExploreUtterance>& lines = reading.cache.at("M").meeting->utterances;
    ASSERT_EQ(lines.size(), count + 1);
    for (std::size_t k = 0; k < lines.size(); k += 997) {
        ASSERT_EQ(lines[k].speaker, speakers[k]) << k;
    }
    EXPECT_TRUE(lines.back().speaker.sharesWith(lines.front().speaker));
    EXPECT_FALSE(lines[1].speaker.sharesWith(lines.front().speaker));
    EXPECT_TRUE(lines.back().sourceID.sharesWith(lines.front().sourceID));
}

// A write that cannot finish leaves the file as it was and no temporary
// file beside it.
TEST_F(ExploreCorpusCacheFileTest, AWriteThatFailsOrIsStoppedLeavesTheOldFile) {
    const ExploreCorpusLoader::Cache cache = loaded();
    ExploreCorpusLoader::Cache one{*cache.begin()};
    ExploreCorpusCacheFile::write(file, key, one);
    const std::string before = test::readFile(file);

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(ExploreCorpusCacheFile::write(file, key, cache, stopped.get_token()), CancellationError);
    EXPECT_EQ(test::readFile(file), before);

    const fs::path folderInTheWay = file.parent_path() / "taken.corpus";
    fs::create_directories(folderInTheWay / "inside");
    EXPECT_THROW(ExploreCorpusCacheFile::write(folderInTheWay, key, cache), Error);
    test::writeFile(cacheFolder.path() / "a-file", "x");
    EXPECT_THROW(ExploreCorpusCacheFile::write(cacheFolder.path() / "a-file" / "x.corpus", key, cache), Error)
        << "a folder that cannot be made";

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"library.corpus", "taken.corpus"}));
}

} // namespace
} // namespace mirvak
