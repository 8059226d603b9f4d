#include "MirvakCore/surfaces/DesktopSearchIndexer.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/surfaces/DesktopSearchRecordBuilder.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::TemporaryFolder;

// A run's clock: 2026-03-01T09:30:00Z.
const Date runStart = Date::parseISO8601("2026-03-01T09:30:00Z");

// Zero-padding makes text order equal number order, so the sorted keys of the cache come out as 0,
// 1, 2 and so on.
std::string uuid(int n) { return fmt::format("6F1D2C3B-0000-4A5B-9C8D-{:012d}", n); }

// Everything the indexer asks of the index and of its cache file, in order:
// "index <ids…>", "delete <ids…>", "deleteAll <domain>", "save".
struct CallLog {
    std::vector<std::string> calls;
    // Full copies of the records, in the order sent and across requests, for tests that look at
    // the contents. calls holds the identifiers only.
    std::vector<DesktopSearchRecord> records;
    // Fails the n-th index request (1-based), 0: never.
    int failIndexCall = 0;
    // Counts failed requests as well as successful ones, and goes on counting across the indexers
    // that share the log.
    int indexCalls = 0;
    // Called once a request has been logged, which lets a test act at the moment a batch has gone
    // in.
    std::function<void()> afterIndex;
};

// Gives the log's line format: the verb delete with the identifiers a and b becomes "delete a b".
// The expected calls are built with it too, so both sides change together.
std::string joinedIDs(const std::string& verb, const std::vector<std::string>& ids) {
    std::string text = verb;
    for (const std::string& id : ids) {
        text += " " + id;
    }
    return text;
}

class RecordingIndex final : public DesktopSearchIndexing {
public:
    explicit RecordingIndex(CallLog& log) : log_(log) {}
    void index(const std::vector<DesktopSearchRecord>& records) override {
        // Counting starts at 1, so a failIndexCall of 0 is never met. The throw comes before any
        // logging, so a failed request leaves nothing in calls or records.
        if (++log_.indexCalls == log_.failIndexCall) {
            throw Error("The index is full.");
        }
        std::vector<std::string> ids;
        for (const DesktopSearchRecord& record : records) {
            ids.push_back(record.uniqueIdentifier);
            log_.records.push_back(record);
        }
        log_.calls.push_back(joinedIDs("index", ids));
        if (log_.afterIndex) {
            log_.afterIndex();
        }
    }
    void deleteIdentifiers(const std::vector<std::string>& identifiers) override {
        log_.calls.push_back(joinedIDs("delete", identifiers));
    }
    void deleteAll(const std::string& domainIdentifier) override {
        log_.calls.push_back("deleteAll " + domainIdentifier);
    }

private:
    // A reference to the test's own log, which must therefore be declared before the indexer and
    // destroyed after it.
    CallLog& log_;
};

// The real indexer, its cache writes logged among the index calls.
class LoggingIndexer final : public DesktopSearchIndexer {
public:
    // Locale and time zone are fixed, so the dates written into records do not depend on the
    // machine. The reading-ahead test repeats both values when it builds its expected records.
    LoggingIndexer(CallLog& log, std::filesystem::path cacheFile)
        : DesktopSearchIndexer(std::make_shared<RecordingIndex>(log), std::move(cacheFile), "en_US", "UTC"), log_(log) {}
    // Logs first and then lets the real method write the file. Runs save through this override, so
    // the save entries stand in order among the index and delete entries.
    void saveCache(const DesktopSearchIndexCache& cache) override {
        log_.calls.push_back("save");
        DesktopSearchIndexer::saveCache(cache);
    }

private:
    CallLog& log_;
};

// A library of meeting folders made with the real writers.
class Library {
public:
    Library() { std::filesystem::create_directories(root()); }
    std::filesystem::path root() const { return folder_.path() / "Library"; }
    // Beside the library folder and not in it, so the cache is never among the meeting folders.
    std::filesystem::path cacheFile() const { return folder_.path() / "spotlight-index.json"; }

    // The reference points into entries and may dangle once another meeting is added, since the
    // vector can move its elements. Finish with one meeting before making the next.
    DesktopSearchIndexEntry& meeting(const std::string& id, const std::string& title = "Weekly sync",
                                 SessionState state = SessionState::finalized) {
        // The identifier goes in by way of the manifest, which lets a test use the same one twice
        // or pass a text that is not a UUID.
        nlohmann::json manifest = Meeting(title, 0, {}).toJSON();
        manifest["id"] = id;
        Meeting meeting = Meeting::fromJSON(manifest);
        meeting.state = state;
        meeting.startedAt = Date::parseISO8601("2026-02-27T14:05:00Z");
        // Named by position and not by identifier, so two meetings with the same identifier still
        // get folders of their own: m0 and m1.
        const auto directory = root() / fmt::format("m{}", entries.size());
        std::filesystem::create_directories(directory);
        entries.push_back({directory, meeting, 1800});
        return entries.back();
    }

    // Writes one revision with a single line to disk. The entry itself does not change, so the
    // indexer has to notice the new revision in the folder.
    static void transcript(const DesktopSearchIndexEntry& entry, const std::string& revision, const std::string& text) {
        TranscriptUtterance line;
        line.id = "u1";
        line.start = 1;
        line.end = 3;
        line.text = text;
        line.speaker = "Ana";
        TranscriptArtifacts::save(TranscriptDocument(revision, entry.meeting.id(), "app", "m", "en", {line}),
                                  entry.directory);
    }

    // The caller gives the creation time and so decides which summary is the newest. Without a
    // speaker the summary is one of the whole meeting.
    static void summary(const DesktopSearchIndexEntry& entry, const std::string& id, const std::string& overview,
                        const std::string& createdAt, std::optional<std::string> speaker = std::nullopt) {
        SummaryDocument document;
        document.id = id;
        document.meetingID = entry.meeting.id();
        document.createdAt = Date::parseISO8601(createdAt);
        document.title = "Notes";
        document.overview.text = overview;
        document.speakerProfileID = std::move(speaker);
        SummaryArtifacts::save(document, entry.directory);
    }

    // Goes past the indexer, so a test can plant any JSON, such as a cache with another version
    // number.
    void writeCache(const nlohmann::json& json) const { test::writeFile(cacheFile(), json.dump()); }

    nlohmann::json cache() const { return json::parse(test::readFile(cacheFile())); }

    std::vector<DesktopSearchIndexEntry> entries;

private:
    TemporaryFolder folder_;
};

nlohmann::json cacheOf(const std::vector<std::string>& ids, std::int64_t version = 1) {
    nlohmann::json items = nlohmann::json::object();
    for (const std::string& id : ids) {
        // These texts stand for an outdated state: a planted meeting that is still in the library
        // counts as changed and is indexed again.
        items[id] = {{"signature", "old"}, {"fingerprint", "old"}};
    }
    // There is no lastIndexedAt here, so a date found in the file afterwards was written by the
    // run.
    return {{"version", version}, {"items", items}};
}

// The second argument is a count and not an end: ids(50, 10) gives 50 to 59.
std::vector<std::string> ids(int from, int count) {
    std::vector<std::string> result;
    for (int n = from; n < from + count; ++n) {
        result.push_back(uuid(n));
    }
    return result;
}

// nlohmann::json keeps object keys sorted, so the result is in identifier order, however the items
// were added.
std::vector<std::string> itemKeys(const nlohmann::json& cache) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : cache.at("items").items()) {
        keys.push_back(key);
    }
    return keys;
}

// Uses the fixed clock for every run. A default stop token can never be asked to stop, so a run
// without one is not cancelled.
DesktopSearchIndexRun run(DesktopSearchIndexer& indexer, const std::vector<DesktopSearchIndexEntry>& entries,
                      bool includeTranscript = true, std::stop_token stop = {}) {
    return indexer.synchronize(entries, includeTranscript, runStart, stop);
}

// One run of the indexer. Columns: case name; the library and the cache
// file before the run (returns the rows to hand in); expected index and
// cache calls; the check of the cache file and the run result afterwards.
struct RunCase {
    const char* name;
    // Returns a copy of the rows. An empty list beside a planted cache stands for a library whose
    // meetings are all gone.
    std::function<std::vector<DesktopSearchIndexEntry>(Library&)> fixture;
    std::function<std::vector<std::string>()> calls;
    std::function<void(const Library&, const DesktopSearchIndexRun&)> check;
};

TEST(DesktopSearchIndexerTest, RunsAgainstTheCache) {
    // In the expected calls the last save ends the run and goes with lastIndexedAt. Each save
    // before it follows the batch it records.
    const RunCase cases[] = {
        {"no rows: every cached item is stale",
         [](Library& library) {
             // Planted as 3, 1, 2 and expected as 1, 2, 3: stale items are removed in identifier
             // order, not in the order of the file.
             library.writeCache(cacheOf({uuid(3), uuid(1), uuid(2)}));
             return std::vector<DesktopSearchIndexEntry>{};
         },
         [] { return std::vector<std::string>{joinedIDs("delete", ids(1, 3)), "save", "save"}; },
         [](const Library& library, const DesktopSearchIndexRun& result) {
             // The four parts are the indexed identifiers, the removed ones, the number of
             // unchanged meetings and the problems.
             EXPECT_EQ(result, (DesktopSearchIndexRun{{}, ids(1, 3), 0, {}}));
             EXPECT_TRUE(library.cache().at("items").empty());
             EXPECT_EQ(library.cache().at("lastIndexedAt"), "2026-03-01T09:30:00Z");
         }},
        {"duplicate rows: only the first counts",
         [](Library& library) {
             library.meeting(uuid(1), "First title");
             // Lies in a folder of its own but repeats the identifier. Sending both would make the
             // index hold whichever came last.
             library.meeting(uuid(1), "Second title");
             return library.entries;
         },
         [] { return std::vector<std::string>{joinedIDs("index", {uuid(1)}), "save", "save"}; },
         [](const Library& library, const DesktopSearchIndexRun& result) {
             EXPECT_EQ(result.indexedIDs, std::vector<std::string>{uuid(1)});
             EXPECT_EQ(itemKeys(library.cache()), std::vector<std::string>{uuid(1)});
         }},
        {"unfinished and non-UUID meetings are stale",
         [](Library& library) {
             library.meeting(uuid(1), "Live", SessionState::recording);
             library.meeting(uuid(2), "Paused", SessionState::paused);
             library.meeting("not-a-uuid", "Odd");
             // An incomplete meeting counts as finished and is indexed, unlike one that is
             // recording or paused.
             library.meeting(uuid(3), "Done", SessionState::incomplete);
             library.writeCache(cacheOf({uuid(1), uuid(2), "not-a-uuid"}));
             return library.entries;
         },
         [] {
             return std::vector<std::string>{joinedIDs("delete", {uuid(1), uuid(2), "not-a-uuid"}), "save",
                                             joinedIDs("index", {uuid(3)}), "save", "save"};
         },
         [](const Library& library, const DesktopSearchIndexRun& result) {
             // The odd identifier comes last because the letter n sorts after the digit 6 with
             // which the others begin.
             EXPECT_EQ(result.removedIDs, (std::vector<std::string>{uuid(1), uuid(2), "not-a-uuid"}));
             EXPECT_EQ(itemKeys(library.cache()), std::vector<std::string>{uuid(3)});
         }},
        {"51 changed meetings: batches of 50 and 1",
         [](Library& library) {
             // One meeting more than a batch holds, so a second request with a single record has
             // to follow.
             for (int n = 0; n < 51; ++n) {
                 library.meeting(uuid(n));
             }
             return library.entries;
         },
         [] {
             return std::vector<std::string>{joinedIDs("index", ids(0, 50)), "save", joinedIDs("index", {uuid(50)}),
                                             "save", "save"};
         },
         [](const Library& library, const DesktopSearchIndexRun& result) {
             EXPECT_EQ(result.indexedIDs, ids(0, 51));
             EXPECT_EQ(library.cache().at("items").size(), 51u);
         }},
        {"120 stale items: 50, 50 and 20",
         [](Library& library) {
             library.writeCache(cacheOf(ids(0, 120)));
             return std::vector<DesktopSearchIndexEntry>{};
         },
         [] {
             // Deletions are split like index requests: 120 is 50 + 50 + 20. The save after each
             // part keeps the file level with what the index has been told.
             return std::vector<std::string>{joinedIDs("delete", ids(0, 50)),  "save",
                                             joinedIDs("delete", ids(50, 50)), "save",
                                             joinedIDs("delete", ids(100, 20)), "save", "save"};
         },
         [](const Library&, const DesktopSearchIndexRun& result) { EXPECT_EQ(result.removedIDs, ids(0, 120)); }},
        {"a cache of version 2 keeps its identifiers",
         [](Library& library) {
             library.meeting(uuid(1));
             // The identifiers have to survive the change of version. Without them item 9, which
             // is no longer in the library, would be unknown to the run and stay in the index.
             library.writeCache(cacheOf({uuid(1), uuid(9)}, 2));
             return library.entries;
         },
         [] {
             return std::vector<std::string>{joinedIDs("delete", {uuid(9)}), "save", joinedIDs("index", {uuid(1)}),
                                             "save", "save"};
         },
         [](const Library& library, const DesktopSearchIndexRun&) {
             EXPECT_EQ(library.cache().at("version"), 1);
             EXPECT_EQ(itemKeys(library.cache()), std::vector<std::string>{uuid(1)});
         }},
        {"an unreadable cache is the empty cache",
         [](Library& library) {
             library.meeting(uuid(1));
             // Valid JSON, but without items it is no usable cache. It counts as empty, so nothing
             // is deleted and the run goes on.
             test::writeFile(library.cacheFile(), "{\"version\": 1}");
             return library.entries;
         },
         [] { return std::vector<std::string>{joinedIDs("index", {uuid(1)}), "save", "save"}; },
         [](const Library&, const DesktopSearchIndexRun& result) { EXPECT_TRUE(result.removedIDs.empty()); }},
        {"unreadable documents: the meeting is indexed from the rest",
         [](Library& library) {
             DesktopSearchIndexEntry& broken = library.meeting(uuid(1), "Broken notes");
             std::filesystem::create_directories(broken.directory / "transcripts" / "r1");
             // The two documents are broken in different ways: this one is JSON cut short, the
             // summary below is valid JSON of the wrong type. Each gives one problem, the
             // transcript's first, and neither keeps the meeting out of the index.
             test::writeFile(broken.directory / "transcripts" / "r1" / "transcript.json", "{");
             std::filesystem::create_directories(broken.directory / "summaries" / "s1");
             test::writeFile(broken.directory / "summaries" / "s1" / "summary.json", "[]");
             return library.entries;
         },
         [] { return std::vector<std::string>{joinedIDs("index", {uuid(1)}), "save", "save"}; },
         [](const Library& library, const DesktopSearchIndexRun& result) {
             ASSERT_EQ(result.problems.size(), 2u);
             EXPECT_TRUE(result.problems[0].starts_with("The transcript of \u201cBroken notes\u201d could not be read: "))
                 << result.problems[0];
             EXPECT_TRUE(result.problems[1].starts_with("The summary of \u201cBroken notes\u201d could not be read: "))
                 << result.problems[1];
             EXPECT_EQ(itemKeys(library.cache()), std::vector<std::string>{uuid(1)});
         }},
    };
    for (const RunCase& item : cases) {
        SCOPED_TRACE(item.name);
        // A new library and log for each case, so no files or calls carry over from the one
        // before.
        Library library;
        const auto entries = item.fixture(library);
        CallLog log;
        LoggingIndexer indexer(log, library.cacheFile());
        const DesktopSearchIndexRun result = run(indexer, entries);
        EXPECT_EQ(log.calls, item.calls());
        item.check(library, result);
    }
}

TEST(DesktopSearchIndexerTest, ASecondRunWithNothingChangedCallsNothing) {
    Library library;
    for (int n = 0; n < 3; ++n) {
        Library::transcript(library.meeting(uuid(n)), "r1", "we agreed on the budget");
    }
    CallLog log;
    LoggingIndexer indexer(log, library.cacheFile());
    run(indexer, library.entries);
    log.calls.clear();

    // A fresh indexer reads the cache file the first one wrote.
    LoggingIndexer again(log, library.cacheFile());
    const DesktopSearchIndexRun result = run(again, library.entries);
    // All three count as unchanged although the indexer is new, so the signatures must come out
    // the same when computed again from the same folders.
    EXPECT_EQ(result, (DesktopSearchIndexRun{{}, {}, 3, {}}));
    // One save is made even when nothing changed, since a finished run still records its date.
    EXPECT_EQ(log.calls, std::vector<std::string>{"save"});
}

TEST(DesktopSearchIndexerTest, NewRevisionNamesChangeTheSignatureHiddenOnesDoNot) {
    Library library;
    // No other meeting is added in this test, so the reference stays valid to the end.
    DesktopSearchIndexEntry& meeting = library.meeting(uuid(1));
    Library::transcript(meeting, "r1", "first words");
    CallLog log;
    LoggingIndexer indexer(log, library.cacheFile());
    run(indexer, library.entries);

    // Folder names with a leading dot are no revisions. They must leave the signature as it was,
    // so the meeting counts as unchanged.
    std::filesystem::create_directories(meeting.directory / "transcripts" / ".staging-1");
    std::filesystem::create_directories(meeting.directory / "summaries" / ".staging-2");
    EXPECT_EQ(run(indexer, library.entries).unchangedCount, 1);

    // The new visible name changes the signature, so the meeting is read again. Its words differ
    // too, so the record is sent.
    Library::transcript(meeting, "r2", "second words");
    log.records.clear();
    const DesktopSearchIndexRun result = run(indexer, library.entries);
    EXPECT_EQ(result.indexedIDs, std::vector<std::string>{uuid(1)});
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_NE(log.records[0].textContent.find("second words"), std::string::npos);

    // The hidden folder is still on disk and has to be left out here as well.
    EXPECT_EQ(DesktopSearchIndexer::revisionNames(meeting.directory / "transcripts"),
              (std::vector<std::string>{"r1", "r2"}));
    // A folder that does not exist gives an empty list and no error, as for a meeting without any
    // transcript.
    EXPECT_EQ(DesktopSearchIndexer::revisionNames(meeting.directory / "missing"), std::vector<std::string>{});
}

// Shows the two stages of a run: the signature decides whether a meeting is read again, and the
// fingerprint of the record built from it decides whether that record is sent.
TEST(DesktopSearchIndexerTest, FlippingTranscriptTextRereadsEveryMeetingAndOnlyResignsUnchangedRecords) {
    Library library;
    library.meeting(uuid(1), "No transcript");
    library.meeting(uuid(2), "No transcript either");
    Library::transcript(library.meeting(uuid(3), "Spoken"), "r1", "we agreed on the budget");
    CallLog log;
    LoggingIndexer indexer(log, library.cacheFile());
    run(indexer, library.entries, true);
    const nlohmann::json before = library.cache();
    log.calls.clear();

    // The same indexer, now without transcript text. The setting is part of every signature, so
    // all three meetings are read again.
    const DesktopSearchIndexRun result = run(indexer, library.entries, false);
    EXPECT_EQ(result.indexedIDs, std::vector<std::string>{uuid(3)});
    EXPECT_EQ(result.unchangedCount, 2);
    // The first save belongs to the batch with meeting 3 and the second ends the run. The new
    // signatures of meetings 1 and 2 need no request to the index.
    EXPECT_EQ(log.calls, (std::vector<std::string>{joinedIDs("index", {uuid(3)}), "save", "save"}));
    const nlohmann::json after = library.cache();
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NE(after["items"][uuid(n)]["signature"], before["items"][uuid(n)]["signature"]);
    }
    // Without a transcript the record is the same under both settings, so its fingerprint stays
    // while its signature changes.
    EXPECT_EQ(after["items"][uuid(1)]["fingerprint"], before["items"][uuid(1)]["fingerprint"]);
    // The records were not cleared between the runs, so the last one is meeting 3 as sent by the
    // second run, without its words.
    EXPECT_TRUE(log.records.back().textContent.empty());
}

TEST(DesktopSearchIndexerTest, UsesTheNewestWholeMeetingSummaryNeverASpeakersOne) {
    Library library;
    DesktopSearchIndexEntry& meeting = library.meeting(uuid(1));
    Library::summary(meeting, "older", "Older overview.", "2026-02-27T15:00:00Z");
    Library::summary(meeting, "whole", "The budget was agreed.", "2026-02-27T16:00:00Z");
    // The newest of the three, but made for one speaker. A choice by date alone would take it.
    Library::summary(meeting, "speaker", "Only what Ana said.", "2026-02-27T17:00:00Z", "P1");
    CallLog log;
    LoggingIndexer indexer(log, library.cacheFile());
    run(indexer, library.entries);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_NE(log.records[0].contentDescription.find("The budget was agreed."), std::string::npos)
        << log.records[0].contentDescription;
    // The name occurs only in the speaker's summary, so finding it would mean that this summary
    // was used.
    EXPECT_EQ(log.records[0].contentDescription.find("Ana"), std::string::npos);
}

TEST(DesktopSearchIndexerTest, AFailedBatchIsNotCachedAndTheCommittedOnesStay) {
    Library library;
    // 60 meetings make two batches, of 50 and 10, and the second is the one set to fail.
    for (int n = 0; n < 60; ++n) {
        library.meeting(uuid(n));
    }
    library.writeCache(DesktopSearchIndexCache{1, runStart, {}}.toJSON());
    CallLog log;
    log.failIndexCall = 2;
    LoggingIndexer indexer(log, library.cacheFile());
    try {
        run(indexer, library.entries);
        ADD_FAILURE() << "the run went on after the index failed";
    } catch (const Error& error) {
        // The index's own error has to pass through the run unchanged, so that the caller sees the
        // real cause.
        EXPECT_EQ(error.description(), "The index is full.");
    }
    const nlohmann::json cache = library.cache();
    // The cache lists exactly the first batch. Had the failed ten been written too, later runs
    // would take them for indexed and not send them.
    EXPECT_EQ(itemKeys(cache), ids(0, 50));
    EXPECT_EQ(cache.at("lastIndexedAt"), "2026-03-01T09:30:00Z") << "the last completed run's date stays";

    // The next run sends only what the failed batch held.
    log.failIndexCall = 0;
    log.calls.clear();
    // The same indexer goes on, so the failure must not have left the ten in its copy of the cache
    // in memory either.
    EXPECT_EQ(run(indexer, library.entries).indexedIDs, ids(50, 10));
}

TEST(DesktopSearchIndexerTest, StopsBetweenMeetingsKeepingWhatWasCommitted) {
    Library library;
    // More than one batch, so that work remains when the stop comes.
    for (int n = 0; n < 55; ++n) {
        library.meeting(uuid(n));
    }
    CallLog log;
    std::stop_source stop;
    // The stop is requested inside the first index call, once the batch has gone in and before its
    // save.
    log.afterIndex = [&stop] { stop.request_stop(); };
    LoggingIndexer indexer(log, library.cacheFile());
    EXPECT_THROW(run(indexer, library.entries, true, stop.get_token()), CancellationError);
    // The batch under way is still saved before the run gives up. Otherwise fifty meetings would
    // be in the index but not in the cache.
    EXPECT_EQ(log.calls, (std::vector<std::string>{joinedIDs("index", ids(0, 50)), "save"}));
    EXPECT_EQ(itemKeys(library.cache()), ids(0, 50));
    // The date belongs to finished runs, so a first run that was cancelled leaves none.
    EXPECT_FALSE(library.cache().contains("lastIndexedAt"));

    // Cancelled before it starts: nothing at all.
    log.calls.clear();
    // Item 99 is not in the library, so a run that got going would delete it. The stop source
    // cannot be reset, and the empty log shows that its token is looked at before any request.
    library.writeCache(cacheOf({uuid(99)}));
    LoggingIndexer fresh(log, library.cacheFile());
    EXPECT_THROW(run(fresh, library.entries, true, stop.get_token()), CancellationError);
    EXPECT_TRUE(log.calls.empty());
}

TEST(DesktopSearchIndexerTest, RemovesMeetingsAndEverything) {
    Library library;
    library.meeting(uuid(1));
    library.meeting(uuid(2));
    CallLog log;
    LoggingIndexer indexer(log, library.cacheFile());

    // An empty list does nothing, not even read the cache.
    indexer.remove({});
    EXPECT_TRUE(log.calls.empty());

    run(indexer, library.entries);
    log.calls.clear();
    // Item 7 is not in the cache but is passed to the index all the same, so an item the cache has
    // lost track of can still be removed.
    indexer.remove({uuid(2), uuid(7)});
    EXPECT_EQ(log.calls, (std::vector<std::string>{joinedIDs("delete", {uuid(2), uuid(7)}), "save"}));
    EXPECT_EQ(itemKeys(library.cache()), std::vector<std::string>{uuid(1)});

    log.calls.clear();
    indexer.removeAll();
    // No save follows, because the cache file is deleted and not written out empty.
    EXPECT_EQ(log.calls, std::vector<std::string>{"deleteAll local.mirvak.recorder.meetings"});
    EXPECT_FALSE(std::filesystem::exists(library.cacheFile()));
    // The same indexer must forget its copy in memory too, or the next run would take the removed
    // meetings for unchanged.
    EXPECT_EQ(indexer.loadCache(), DesktopSearchIndexCache{});
    // Without a file it succeeds all the same.
    indexer.removeAll();
}

TEST(DesktopSearchIndexerTest, TheCacheFileReadsBackAsWritten) {
    Library library;
    CallLog log;
    // The support folder does not exist yet, so the save has to create it.
    LoggingIndexer indexer(log, library.cacheFile() / ".." / "support" / "spotlight-index.json");
    const DesktopSearchIndexCache cache{1, runStart, {{uuid(1), {"sig", "fp"}}}};
    indexer.saveCache(cache);
    const std::string text = test::readFile(indexer.cacheFile());
    // Spells the layout out to the byte: keys in alphabetical order, so fingerprint comes before
    // signature, a space on both sides of each colon, and no line break at the end.
    EXPECT_EQ(text, "{\n  \"items\" : {\n    \"" + uuid(1)
                        + "\" : {\n      \"fingerprint\" : \"fp\",\n      \"signature\" : \"sig\"\n    }\n  },\n"
                          "  \"lastIndexedAt\" : \"2026-03-01T09:30:00Z\",\n  \"version\" : 1\n}");
    // A second indexer has nothing in memory, so this load must come from the file.
    LoggingIndexer reader(log, indexer.cacheFile());
    EXPECT_EQ(reader.loadCache(), cache);
}

// A save keeps the cache in memory by changing only the entries that
// differ from the one kept before; what is kept must equal what was saved.
TEST(DesktopSearchIndexerTest, TheCacheKeptInMemoryIsTheOneLastSaved) {
    // The fingerprint follows from the signature: the pair 1 and "a" gives the signature "a" and
    // the fingerprint "fpa", so another letter changes both.
    const auto items = [](std::initializer_list<std::pair<int, const char*>> entries) {
        std::map<std::string, DesktopSearchIndexCache::Item> result;
        for (const auto& [n, signature] : entries) {
            result[uuid(n)] = {signature, std::string("fp") + signature};
        }
        return result;
    };
    // The pairs put added, removed and changed keys at the start, in the middle and at the end of
    // the sorted items, and also cover an empty side and no shared key.
    const struct {
        const char* name;
        DesktopSearchIndexCache before;
        DesktopSearchIndexCache after;
    } cases[] = {
        {"from empty", {}, {1, runStart, items({{1, "a"}, {2, "b"}})}},
        {"to empty", {1, runStart, items({{1, "a"}, {2, "b"}})}, {}},
        {"entries added between, before and after",
         {1, std::nullopt, items({{3, "c"}, {5, "e"}})},
         {1, runStart, items({{1, "a"}, {3, "c"}, {4, "d"}, {5, "e"}, {9, "i"}})}},
        {"entries removed at both ends and between",
         {1, runStart, items({{1, "a"}, {3, "c"}, {4, "d"}, {5, "e"}, {9, "i"}})},
         {1, runStart, items({{3, "c"}, {5, "e"}})}},
        {"disjoint", {1, runStart, items({{1, "a"}, {3, "c"}})}, {1, runStart, items({{2, "b"}, {4, "d"}})}},
        {"changed entries, another version and no date",
         {1, runStart, items({{1, "a"}, {2, "b"}})},
         {2, std::nullopt, items({{1, "z"}, {2, "b"}})}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        Library library;
        CallLog log;
        LoggingIndexer indexer(log, library.cacheFile());
        // Sets the copy in memory that the next save has to turn into the second cache.
        indexer.saveCache(item.before);
        indexer.saveCache(item.after);
        EXPECT_EQ(indexer.loadCache(), item.after);
        // Saving what was just loaded has no difference to apply and must leave the cache as it
        // is.
        indexer.saveCache(indexer.loadCache());
        EXPECT_EQ(indexer.loadCache(), item.after);
    }
}

// Many changed meetings are read ahead on helper threads, further than
// the reading window and over several batches; the run must send, count
// and report what reading each in turn gives: records in row order, each
// the record of its own documents, and problems in row order.
TEST(DesktopSearchIndexerTest, ReadingAheadKeepsTheRowsOrder) {
    Library library;
    CallLog log;
    for (int n = 0; n < 300; ++n) {
        DesktopSearchIndexEntry& entry = library.meeting(uuid(n), fmt::format("Meeting {}", n));
        // True for 5, 42, 79, 116, 153, 190, 227 and 264: eight meetings whose transcript cannot
        // be parsed.
        if (n % 37 == 5) {
            std::filesystem::create_directories(entry.directory / "transcripts" / "r1");
            test::writeFile(entry.directory / "transcripts" / "r1" / "transcript.json", "{");
        } else {
            Library::transcript(entry, "r1", fmt::format("words of meeting {}", n));
        }
    }
    // The first run indexes every meeting; the second rereads those whose
    // transcript changed, of which the even ones only get a new signature.
    {
        LoggingIndexer indexer(log, library.cacheFile());
        run(indexer, library.entries);
    }
    std::vector<std::string> changed;
    for (int n = 0; n < 300; n += 3) {
        // For meeting 6 the old words are written again under r2, which changes the signature
        // alone. For meeting 9 the words are new, so its record has to be sent.
        const std::string text = n % 2 == 0 ? fmt::format("words of meeting {}", n) : fmt::format("new {}", n);
        // The broken meetings among these, 42, 153 and 264, stay as they are. That leaves 49 of
        // the 50 odd ones as changed.
        if (n % 37 != 5) {
            Library::transcript(library.entries[static_cast<std::size_t>(n)], "r2", text);
            if (n % 2 != 0) {
                changed.push_back(uuid(n));
            }
        }
    }
    // Emptied in place, so the indexer made next refers to this same object and starts from no
    // calls.
    log = CallLog{};
    LoggingIndexer indexer(log, library.cacheFile());
    const DesktopSearchIndexRun result = run(indexer, library.entries);
    EXPECT_EQ(result.indexedIDs, changed);
    // 300 - 49 = 251. Meetings that only got a new signature and meetings that were not read at
    // all are counted together.
    EXPECT_EQ(result.unchangedCount, static_cast<std::int64_t>(300 - changed.size()));
    EXPECT_TRUE(result.problems.empty()) << "unchanged meetings are not read again";

    // From an empty cache: every meeting, in row order, each with its own
    // words, and the problems of the broken ones in row order.
    std::filesystem::remove(library.cacheFile());
    log = CallLog{};
    // A new indexer has no cache in memory, so the removed file really means starting from
    // nothing.
    LoggingIndexer fresh(log, library.cacheFile());
    const DesktopSearchIndexRun rebuilt = run(fresh, library.entries);
    EXPECT_EQ(rebuilt.indexedIDs, ids(0, 300));
    ASSERT_EQ(log.records.size(), 300u);
    std::vector<std::string> expectedProblems;
    for (std::size_t n = 0; n < 300; ++n) {
        SCOPED_TRACE(n);
        std::vector<std::string> problems;
        // Reads the meeting once more, alone and on this thread, with the locale and zone that
        // LoggingIndexer passes. This gives the record and the problems that reading in turn would
        // give.
        const auto expected = DesktopSearchRecordBuilder::record(
            fresh.recordInput(library.entries[n], true, problems), "en_US", "UTC");
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(log.records[n], *expected);
        expectedProblems.insert(expectedProblems.end(), problems.begin(), problems.end());
    }
    // Eight broken transcripts with one problem each. The count keeps the comparison below from
    // passing on two empty lists.
    EXPECT_EQ(expectedProblems.size(), 8u);
    EXPECT_EQ(rebuilt.problems, expectedProblems);
}

// The indexer lays the cache file out itself; it must be what the general
// writer makes of the same cache, whatever the texts hold.
TEST(DesktopSearchIndexerTest, TheCacheTextIsTheGeneralWritersText) {
    // The texts to escape hold quotes, a backslash, a tab, a line feed, a control character and
    // characters of two and four bytes. One of the identifiers is empty.
    const struct {
        const char* name;
        DesktopSearchIndexCache cache;
    } cases[] = {
        {"empty", DesktopSearchIndexCache{}},
        {"no items, a date", DesktopSearchIndexCache{1, runStart, {}}},
        {"another version", DesktopSearchIndexCache{7, std::nullopt, {{uuid(2), {"", ""}}}}},
        {"texts to escape",
         DesktopSearchIndexCache{1,
                             runStart,
                             {{uuid(1), {"a/b \"q\" \\ \t\n\x01", "\u00e7\u00e3o \U0001F600"}},
                              {"\u00c9t\u00e9", {"s", "f"}},
                              {"", {"x", "y"}}}}},
    };
    // Each ASCII character after plain text, in the identifier and both
    // hashes: the plain texts are laid out without the general writer.
    DesktopSearchIndexCache everyCharacter{1, runStart, {}};
    // Code 0 is left out and 0x7F is the last. For the letter c the identifier is "abc", the
    // signature "abcs" and the fingerprint "fabc", so each character stands once inside a text and
    // twice at the end of one.
    for (int code = 1; code < 0x80; ++code) {
        const std::string text = "ab" + std::string(1, static_cast<char>(code));
        everyCharacter.items[text] = {text + "s", "f" + text};
    }
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.cache.encoded(), json::pretty(item.cache.toJSON()));
        // Reading the text back must also give the same cache, with an empty identifier or a
        // missing date kept as such.
        EXPECT_EQ(DesktopSearchIndexCache::fromJSON(json::parse(item.cache.encoded())), item.cache);
    }
    EXPECT_EQ(everyCharacter.encoded(), json::pretty(everyCharacter.toJSON()));
    // The byte 0xFF never occurs in UTF-8, so this signature cannot be written as JSON. The layout
    // must report that with an exception and not return altered text.
    const DesktopSearchIndexCache invalid{1, std::nullopt, {{uuid(1), {"\xff", "f"}}}};
    EXPECT_THROW(invalid.encoded(), json::EncodingError);
}

} // namespace
} // namespace mirvak
