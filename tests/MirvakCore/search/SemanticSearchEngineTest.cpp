/*
 * Runs the meaning search engine against real files: meetings are created in a temporary library,
 * their transcripts saved, and the index built, reused, searched and removed. The fixture's
 * engines share one index store, so a second engine can play a later run or a read-only reader
 * beside the writer. Engine calls return futures; most tests wait for each one before the next
 * step, while the concurrency tests hold an update open with a progress handler or an embedding
 * hook. The last test measures retrieval over thirty meetings in two languages.
 */
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/search/HashedSentenceEmbedder.h"
#include "MirvakCore/search/SemanticCalibration.h"
#include "MirvakCore/search/SemanticSearchEngine.h"
#include "MirvakCore/search/SemanticVector.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace mirvak {
namespace {

constexpr auto en = SemanticLanguage::english;
constexpr auto pt = SemanticLanguage::portuguese;
const SemanticSearchOptions searchOptions(30, 0.12f, 3, 5);

// The real embedder, with an identity suffix a test may change and a hook
// that sees every text embedded (on the engine's thread).
class ObservedEmbedder final : public SentenceEmbedder {
public:
    explicit ObservedEmbedder(std::string suffix = {}, std::vector<SemanticLanguage> languages = {en, pt})
        : real_(languages), suffix_(std::move(suffix)) {}

    // Only the identity changes with the suffix; the vectors stay those of the real embedder. A
    // rebuild after a change of suffix is therefore caused by the identity alone.
    std::string identity() const override { return real_.identity() + suffix_; }
    std::vector<SemanticLanguage> availableLanguages() const override { return real_.availableLanguages(); }
    std::optional<std::vector<float>> embed(std::string_view text, SemanticLanguage language) const override {
        {
            // Embedding happens on the engine's thread while a test reads calls() on its own, so
            // both take the mutex. It is mutable because embed is const.
            std::lock_guard lock(mutex_);
            calls_.emplace_back(std::string(text), language);
        }
        // Called after the lock is released: a hook that asked for calls() while embed still held
        // this non-recursive mutex would deadlock.
        if (onEmbed) {
            onEmbed(text);
        }
        return real_.embed(text, language);
    }
    // Returns a copy made under the lock, so the caller can walk it while the engine goes on
    // embedding. Two calls may return lists of different length.
    std::vector<std::pair<std::string, SemanticLanguage>> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // Not covered by the mutex. Set it before an update starts and clear it only after that
    // update's future has been waited for.
    std::function<void(std::string_view)> onEmbed;

private:
    HashedSentenceEmbedder real_;
    std::string suffix_;
    mutable std::mutex mutex_;
    mutable std::vector<std::pair<std::string, SemanticLanguage>> calls_;
};

class SemanticSearchEngineTest : public ::testing::Test {
protected:
    // The order of these members matters: library is built from temporary and store from library,
    // and members are initialised in the order they are declared.
    test::TemporaryFolder temporary;
    fs::path library = temporary.path() / "Library";
    SemanticIndexStore store{SemanticIndexStore::defaultDirectory(library)};
    std::shared_ptr<ObservedEmbedder> embedder = std::make_shared<ObservedEmbedder>();

    // Without an embedder of its own, the engine gets the fixture's, whose calls and hook the test
    // can reach. The factory lambda holds a shared pointer, so a replacement passed as a temporary
    // stays alive as long as the factory does.
    std::unique_ptr<SemanticSearchEngine> engine(bool readOnly = false,
                                                 std::shared_ptr<const SentenceEmbedder> use = nullptr) {
        if (!use) {
            use = embedder;
        }
        return std::make_unique<SemanticSearchEngine>(store, SemanticPassageChunker(25, 60, 20), readOnly,
                                                      [use] { return use; });
    }

    // A new meeting with one revision holding the utterances.
    SemanticIndexCandidate addMeeting(const std::vector<std::string>& utterances, const std::string& language = "en") {
        const Meeting meeting("Meeting", 0, {});
        const fs::path folder = Archive(library).create(meeting);
        addRevision({meeting.id(), folder}, utterances, language);
        return {meeting.id(), folder};
    }

    // Adds one more transcript to the meeting's folder and returns its random id, which tests look
    // for in the index. Passing meetingID makes the saved document claim another meeting than the
    // one whose folder it lies in.
    std::string addRevision(const SemanticIndexCandidate& candidate, const std::vector<std::string>& texts,
                            const std::string& language = "en", const std::string& source = "microphone",
                            std::optional<std::string> meetingID = std::nullopt) {
        std::vector<TranscriptUtterance> utterances;
        double start = 0;
        for (const auto& text : texts) {
            TranscriptUtterance utterance;
            utterance.id = "u" + std::to_string(utterances.size());
            utterance.start = start;
            utterance.end = start + 5;
            utterance.text = text;
            utterances.push_back(std::move(utterance));
            // Utterances last 5 s, so the first runs from 0 to 5 and the second starts at 30. That
            // pause of 25 s is above the 20 s the chunker in engine() allows within a passage.
            start += 30; // every utterance its own passage
        }
        const std::string id = Uuid::random().text();
        TranscriptArtifacts::save(TranscriptDocument(id, meetingID.value_or(candidate.meetingID), source, "test",
                                                     language, std::move(utterances)),
                                  candidate.directory);
        return id;
    }

    // Waits for the update to end, so an error in it is thrown here and the progress list is
    // complete on return. The handler returns a future without a state, which gives the engine
    // nothing to wait for.
    static SemanticIndexReport update(SemanticSearchEngine& engine, const std::vector<SemanticIndexCandidate>& candidates,
                                      std::vector<SemanticIndexProgress>* progress = nullptr) {
        return engine
            .update(candidates,
                    [progress](const SemanticIndexProgress& p) {
                        if (progress) {
                            progress->push_back(p);
                        }
                        return std::future<void>();
                    })
            .get();
    }

    // Collects ids into a set: several hits in one meeting count once and the ranking is lost.
    // Tests about order or score call search directly.
    static std::set<std::string> meetingsFound(SemanticSearchEngine& engine, const std::string& query) {
        std::set<std::string> found;
        for (const auto& result : engine.search(query, std::nullopt, searchOptions).get()) {
            found.insert(result.meetingID);
        }
        return found;
    }
};

// Only the first text contains the word budget, so a search for it tells meetings with these texts
// apart. Each is far below the chunker's maximum of 60 words and gives one passage.
const std::string budgetText = "We reviewed the marketing budget for the product launch in detail.";
const std::string hiringText = "The engineering hiring plan needs two more interviews next week.";

// The candidate list is the whole wanted state, not a set of additions: a meeting left out of it
// loses its index in memory and its file. Even an empty update reports progress once, with three
// zeros.
TEST_F(SemanticSearchEngineTest, UpdateWithoutCandidatesEmptiesIndexAndFolder) {
    const auto a = addMeeting({budgetText});
    auto writer = engine();
    update(*writer, {a});
    ASSERT_TRUE(fs::exists(store.fileURL(a.meetingID)));

    std::vector<SemanticIndexProgress> progress;
    const auto report = update(*writer, {}, &progress);
    EXPECT_EQ(progress, (std::vector<SemanticIndexProgress>{{0, 0, 0}}));
    // All counts stay at their defaults; the languages are filled in even when there was nothing
    // to embed.
    SemanticIndexReport expected;
    expected.availableLanguages = {en, pt};
    EXPECT_EQ(report, expected);
    EXPECT_TRUE(writer->indexedMeetingIDs().get().empty());
    EXPECT_FALSE(fs::exists(store.fileURL(a.meetingID)));
}

TEST_F(SemanticSearchEngineTest, SecondUpdateReusesEveryCandidate) {
    const auto a = addMeeting({budgetText});
    const auto b = addMeeting({hiringText, budgetText});
    auto writer = engine();
    const auto first = update(*writer, {a, b});
    EXPECT_EQ(first.rebuiltMeetingCount, 2);
    EXPECT_EQ(first.indexedMeetingCount, 2);
    // One passage from the first meeting and two from the second, whose utterances are too far
    // apart to join.
    EXPECT_EQ(first.passageCount, 3);
    EXPECT_TRUE(first.problems.empty());

    std::vector<SemanticIndexProgress> progress;
    const auto second = update(*writer, {a, b}, &progress);
    EXPECT_EQ(second.reusedMeetingCount, 2);
    EXPECT_EQ(second.rebuiltMeetingCount, 0);
    // The fields are meetings finished, meetings in total and rebuilds begun. Reused meetings
    // advance the first and leave the last at 0.
    EXPECT_EQ(progress, (std::vector<SemanticIndexProgress>{{0, 2, 0}, {1, 2, 0}, {2, 2, 0}}));

    // A new engine over the same folder reuses the files as well.
    auto later = engine();
    EXPECT_EQ(update(*later, {a, b}).reusedMeetingCount, 2);
}

TEST_F(SemanticSearchEngineTest, ProgressWhenTheSecondOfThreeIsRebuilt) {
    const auto a = addMeeting({budgetText});
    const auto b = addMeeting({hiringText});
    const auto c = addMeeting({budgetText});
    auto writer = engine();
    update(*writer, {a, b, c});
    // A transcript from a further source makes b stale, while a and c still match their stored
    // index.
    addRevision(b, {hiringText}, "en", "system");
    std::vector<SemanticIndexProgress> progress;
    update(*writer, {a, b, c}, &progress);
    // A rebuilt meeting reports twice: {1, 3, 1} when b's rebuild begins, with one meeting
    // finished, and {2, 3, 1} when it is done. Reused meetings report only when finished.
    EXPECT_EQ(progress, (std::vector<SemanticIndexProgress>{{0, 3, 0}, {1, 3, 0}, {1, 3, 1}, {2, 3, 1}, {3, 3, 1}}));
}

TEST_F(SemanticSearchEngineTest, MeetingWithoutTranscriptsHasAnEmptyIndexThatIsNeverWritten) {
    const Meeting meeting("Meeting", 0, {});
    const SemanticIndexCandidate empty{meeting.id(), Archive(library).create(meeting)};
    auto writer = engine();
    const auto first = update(*writer, {empty});
    // The meeting counts as rebuilt but not as indexed, since it has no passages. It is still
    // listed among the indexed ids, so the count and the list differ here.
    EXPECT_EQ(first.rebuiltMeetingCount, 1);
    EXPECT_EQ(first.indexedMeetingCount, 0);
    EXPECT_EQ(first.passageCount, 0);
    EXPECT_FALSE(fs::exists(store.fileURL(empty.meetingID)));
    EXPECT_EQ(writer->indexedMeetingIDs().get(), std::set<std::string>{empty.meetingID});
    EXPECT_TRUE(writer->currentMeetingIDs({{empty.meetingID, {}}}).get().empty());
    // No file was written, so this reuse comes from the index the same engine keeps in memory.
    EXPECT_EQ(update(*writer, {empty}).reusedMeetingCount, 1);
}

TEST_F(SemanticSearchEngineTest, NewRevisionsMakeAMeetingStaleButWorkFoldersDoNot) {
    const auto a = addMeeting({budgetText});
    auto writer = engine();
    update(*writer, {a});
    // A folder whose name starts with a dot is unfinished work, not a revision, and must not
    // change what the meeting is compared by.
    fs::create_directories(a.directory / "transcripts" / ".staging-leftover");
    EXPECT_EQ(update(*writer, {a}).reusedMeetingCount, 1);
    addRevision(a, {hiringText});
    EXPECT_EQ(update(*writer, {a}).rebuiltMeetingCount, 1);
}

// A link under transcripts/ is not a revision the full load reads; listing
// it made the revision key differ forever and rebuilt the meeting each time.
TEST_F(SemanticSearchEngineTest, ALinkUnderTranscriptsDoesNotCauseARebuild) {
    const auto a = addMeeting({budgetText});
    const auto revision = TranscriptArtifacts::loadAll(a.directory).at(0).id;
    // The link leads to a real revision folder, so a listing that followed links would count that
    // transcript a second time under the name alias.
    fs::create_directory_symlink(a.directory / "transcripts" / revision, a.directory / "transcripts" / "alias");
    auto writer = engine();
    EXPECT_EQ(update(*writer, {a}).rebuiltMeetingCount, 1);
    EXPECT_EQ(update(*writer, {a}).reusedMeetingCount, 1);
    // Asking with the single real revision must match, which it would not if the link's name had
    // entered the stored revisions.
    EXPECT_EQ(writer->currentMeetingIDs({{a.meetingID, {revision}}}).get(), std::set<std::string>{a.meetingID});
}

TEST_F(SemanticSearchEngineTest, ChangedModelIdentityRebuildsEveryMeetingOnce) {
    const auto a = addMeeting({budgetText});
    const auto b = addMeeting({hiringText});
    // The temporary engine lives until the end of this statement. That is long enough, because
    // update waits for the result before it returns.
    update(*engine(), {a, b});
    auto changed = engine(false, std::make_shared<ObservedEmbedder>("+r2"));
    EXPECT_EQ(update(*changed, {a, b}).rebuiltMeetingCount, 2);
    EXPECT_EQ(update(*changed, {a, b}).reusedMeetingCount, 2);
    // The stored identity joins the embedder's own, including the suffix, with the chunker's
    // version. The second update reuses both meetings because the new identity was saved with
    // them.
    EXPECT_EQ(changed->meetingIndex(a.meetingID).get()->modelIdentity,
              "mirvak-hashed-sentence;en@r1d512,pt@r1d512+r2;chunker=1");
}

TEST_F(SemanticSearchEngineTest, TranscriptOfAnotherMeetingIsAProblem) {
    const auto a = addMeeting({budgetText});
    auto writer = engine();
    update(*writer, {a});
    // The file lies in a's folder but names another meeting. One such transcript is enough to make
    // the whole meeting unusable, although its first transcript is still good.
    addRevision(a, {hiringText}, "en", "system", "SOMEONE-ELSE");
    const auto report = update(*writer, {a});
    EXPECT_EQ(report.problems, std::vector<std::string>{"A transcript could not be indexed for meaning search: "
                                                        "A transcript belongs to another meeting"});
    EXPECT_EQ(report.rebuiltMeetingCount, 0);
    // The earlier index is dropped from memory and from disk, so search does not answer from a
    // state that no longer matches the folder. The update itself ends normally and reports the
    // problem.
    EXPECT_FALSE(writer->meetingIndex(a.meetingID).get());
    EXPECT_FALSE(fs::exists(store.fileURL(a.meetingID)));
}

TEST_F(SemanticSearchEngineTest, SaveFailureIsAProblemAndMemoryKeepsTheIndex) {
    const auto a = addMeeting({budgetText});
    fs::create_directories(store.directory().parent_path());
    // A plain file at the path of the index folder makes saving fail, since no folder can be
    // created there and no file written below it.
    test::writeFile(store.directory(), "a file where the folder belongs");
    auto writer = engine();
    const auto report = update(*writer, {a});
    ASSERT_EQ(report.problems.size(), 1u);
    // rfind with position 0 only tests the beginning of the text. The rest is left open because it
    // describes the underlying error.
    EXPECT_EQ(report.problems[0].rfind("The meaning index could not be saved and will be rebuilt next time: ", 0), 0u);
    EXPECT_EQ(report.indexedMeetingCount, 1);
    EXPECT_EQ(meetingsFound(*writer, "budget"), std::set<std::string>{a.meetingID});
}

TEST_F(SemanticSearchEngineTest, ReadOnlyEngineRefusesToUpdate) {
    auto reader = engine(true);
    try {
        // The refusal comes even with no candidates and no handler, so it does not depend on there
        // being work to do.
        reader->update({}, {}).get();
        FAIL() << "expected readOnly";
    } catch (const SemanticSearchError& error) {
        EXPECT_EQ(error.kind(), SemanticSearchError::Kind::readOnly);
        EXPECT_EQ(error.description(), "This meaning index is read-only; Mirvak rebuilds it.");
    }
}

TEST_F(SemanticSearchEngineTest, WithoutEmbeddingLanguages) {
    const auto a = addMeeting({budgetText});
    auto none = engine(false, std::make_shared<ObservedEmbedder>("", std::vector<SemanticLanguage>{}));
    std::vector<SemanticIndexProgress> progress;
    // The same meeting is passed twice and meetingCount is 2: it counts the entries of the list.
    // Without a language to embed in, nothing is rebuilt and no progress is reported.
    const auto report = update(*none, {a, a}, &progress);
    EXPECT_EQ(report.meetingCount, 2);
    EXPECT_EQ(report.rebuiltMeetingCount, 0);
    EXPECT_TRUE(report.availableLanguages.empty());
    EXPECT_TRUE(progress.empty());
    // A blank query is answered with an empty list before languages are considered; only a query
    // with words fails as unavailable.
    EXPECT_TRUE(none->search(" \n ", std::nullopt, searchOptions).get().empty());
    try {
        none->search("budget", std::nullopt, searchOptions).get();
        FAIL() << "expected unavailable";
    } catch (const SemanticSearchError& error) {
        EXPECT_EQ(error.kind(), SemanticSearchError::Kind::unavailable);
        EXPECT_EQ(error.description(),
                  "On-device sentence embeddings for English or Portuguese are not available on this computer.");
    }
}

TEST_F(SemanticSearchEngineTest, SearchOverPortugueseMeetingsEmbedsInPortugueseWithWeightOne) {
    const auto a = addMeeting({"Precisamos revisar o orçamento de marketing antes do lançamento do produto."}, "pt-BR");
    auto writer = engine();
    update(*writer, {a});
    ASSERT_EQ(writer->meetingIndex(a.meetingID).get()->chunks.at(0).language, pt);
    // Remembers how many texts were embedded by the update, so that only calls made for the search
    // are examined below.
    const std::size_t before = embedder->calls().size();
    const auto results = writer->search("orçamentos", std::set<std::string>{a.meetingID}, searchOptions).get();
    ASSERT_EQ(results.size(), 1u);
    std::vector<std::pair<std::string, SemanticLanguage>> queryCalls;
    for (std::size_t i = before; i < embedder->calls().size(); ++i) {
        // Filters by text because the search may embed other sentences too, such as those used for
        // calibration. The query itself must appear once, in Portuguese, though the embedder also
        // offers English.
        if (embedder->calls()[i].first == "orçamentos") {
            queryCalls.push_back(embedder->calls()[i]);
        }
    }
    EXPECT_EQ(queryCalls, (std::vector<std::pair<std::string, SemanticLanguage>>{{"orçamentos", pt}}));

    // Weight 1: the score is exactly the calibrated similarity.
    const HashedSentenceEmbedder real;
    const auto query = *real.embed("orçamentos", pt);
    float sum = 0;
    int count = 0;
    // Repeats the calibration: the baseline is the query's mean similarity to the reference
    // sentences of its language. The scores are compared exactly, and float sums depend on the
    // order of addition, so the sentences are taken in their given order and summed in single
    // precision.
    for (const auto& sentence : SemanticCalibration::referenceSentences(pt)) {
        sum += SemanticVector::dot(query, *real.embed(sentence, pt));
        ++count;
    }
    const SemanticQueryVector calibrated{query, sum / static_cast<float>(count), 1};
    EXPECT_EQ(results[0].score,
              calibrated.score(SemanticVector::dot(query, writer->meetingIndex(a.meetingID).get()->chunks[0].vector)));
}

TEST_F(SemanticSearchEngineTest, SearchEdges) {
    const auto a = addMeeting({budgetText});
    auto writer = engine();
    update(*writer, {a});
    // An empty set of meetings means search in none of them, while nullopt means search in all.
    EXPECT_TRUE(writer->search("budget", std::set<std::string>{}, searchOptions).get().empty());
    std::string longQuery = "budget";
    // Starts at 6 characters and grows by 2, so it ends at exactly 500. The z's added below lie
    // wholly beyond that length and must not affect the result.
    while (longQuery.size() < 500) {
        longQuery += " x";
    }
    longQuery.resize(500);
    const auto cut = writer->search(longQuery, std::nullopt, searchOptions).get();
    const auto full = writer->search(longQuery + std::string(300, 'z'), std::nullopt, searchOptions).get();
    EXPECT_EQ(cut, full);
}

// The update waits for its progress handler without holding the engine: a
// search then answers with the meetings updated so far.
TEST_F(SemanticSearchEngineTest, SearchRunsWhileTheProgressHandlerIsPending) {
    const auto a = addMeeting({budgetText});
    const auto b = addMeeting({budgetText + " Also budget."});
    auto writer = engine();
    std::promise<void> gate;
    std::shared_future<void> gateFuture = gate.get_future().share();
    std::promise<void> reached;
    auto updating = writer->update({a, b}, [&](const SemanticIndexProgress& progress) {
        // One meeting is finished and the second not yet begun. This state is reported once in the
        // update, which matters because a promise can be set only once.
        if (progress == SemanticIndexProgress{1, 2, 1}) {
            reached.set_value();
            return std::async(std::launch::deferred, [gateFuture] { gateFuture.wait(); });
        }
        return std::future<void>();
    });
    reached.get_future().wait();
    // A deferred future never reports ready by itself; the engine waits on a
    // thread of its own and stays free for this search.
    EXPECT_EQ(meetingsFound(*writer, "budget"), std::set<std::string>{a.meetingID});
    // Must come before updating.get(): the update is waiting for this gate, so the test would
    // otherwise block forever.
    gate.set_value();
    EXPECT_EQ(updating.get().rebuiltMeetingCount, 2);
    EXPECT_EQ(meetingsFound(*writer, "budget"), (std::set<std::string>{a.meetingID, b.meetingID}));
}

TEST_F(SemanticSearchEngineTest, SearchRunsBetweenTwoPassages) {
    const auto a = addMeeting({budgetText});
    const auto b = addMeeting({"First passage about the budget of the marketing team.",
                               "Second passage about the budget of the sales team."});
    auto writer = engine();
    std::future<std::vector<SemanticSearchResult>> between;
    embedder->onEmbed = [&](std::string_view text) {
        // The search embeds its own query through this same hook; the prefix keeps that call out,
        // and valid() keeps the search from being queued twice. The hook must not wait for the
        // result, because it occupies the engine's thread that has to produce it.
        if (text.starts_with("First passage") && !between.valid()) {
            // Queued now, it runs before the next passage is embedded.
            between = writer->search("budget", std::nullopt, searchOptions);
        }
    };
    update(*writer, {a, b});
    // The hook refers to local variables, while the embedder belongs to the fixture and outlives
    // them.
    embedder->onEmbed = nullptr;
    std::set<std::string> found;
    for (const auto& result : between.get()) {
        found.insert(result.meetingID);
    }
    // The search ran while b was half embedded. Its finished first passage must not show up before
    // the whole meeting is done.
    EXPECT_EQ(found, std::set<std::string>{a.meetingID});
}

TEST_F(SemanticSearchEngineTest, CancellingMidUpdateKeepsFinishedMeetingsAndTheOneUnderWay) {
    const auto a = addMeeting({budgetText});
    const auto b = addMeeting({hiringText, budgetText});
    auto writer = engine();
    update(*writer, {a, b});
    // Takes b's file and index before the cancelled update, so both can be compared as a whole
    // afterwards.
    const std::string bFileBefore = test::readFile(store.fileURL(b.meetingID));
    const auto bIndexBefore = writer->meetingIndex(b.meetingID).get();
    const std::string aNewRevision = addRevision(a, {hiringText}, "en", "system");
    // Both meetings get a new revision, so both need a rebuild and the stop can fall between a's
    // end and b's.
    addRevision(b, {budgetText}, "en", "system");

    std::stop_source stop;
    auto updating = writer->update(
        {a, b},
        [&](const SemanticIndexProgress& progress) {
            if (progress == SemanticIndexProgress{1, 2, 2}) {
                stop.request_stop(); // b's rebuild has begun
            }
            return std::future<void>();
        },
        stop.get_token());
    EXPECT_THROW(updating.get(), CancellationError);
    // a was finished before the stop, so its new revision must be in memory and in the file. b
    // must keep its old index in both places, with no half-built state.
    EXPECT_NE(writer->meetingIndex(a.meetingID).get()->revision.find(aNewRevision), std::string::npos);
    EXPECT_NE(test::readFile(store.fileURL(a.meetingID)).find(aNewRevision), std::string::npos);
    EXPECT_EQ(writer->meetingIndex(b.meetingID).get(), bIndexBefore);
    EXPECT_EQ(test::readFile(store.fileURL(b.meetingID)), bFileBefore);
}

TEST_F(SemanticSearchEngineTest, CurrentMeetings) {
    const auto a = addMeeting({budgetText});
    auto writer = engine();
    update(*writer, {a});
    const auto revision = TranscriptArtifacts::loadAll(a.directory).at(0).id;
    // Each meeting is asked about with the set of revisions the caller knows. It is returned only
    // if its index holds exactly those, so an unindexed id is left out and one extra revision is
    // enough to make a meeting not current.
    EXPECT_EQ(writer->currentMeetingIDs({{a.meetingID, {revision}}, {"absent", {}}}).get(),
              std::set<std::string>{a.meetingID});
    EXPECT_TRUE(writer->currentMeetingIDs({{a.meetingID, {revision, "another"}}}).get().empty());
    // A fresh engine reads the files on first use.
    auto reader = engine(true);
    // Listing the ids does not load the files, so a new reader starts empty. The question about
    // current meetings does load them, which is why the same listing is filled two lines later.
    EXPECT_TRUE(reader->indexedMeetingIDs().get().empty());
    EXPECT_EQ(reader->currentMeetingIDs({{a.meetingID, {revision}}}).get(), std::set<std::string>{a.meetingID});
    EXPECT_EQ(reader->indexedMeetingIDs().get(), std::set<std::string>{a.meetingID});
}

TEST_F(SemanticSearchEngineTest, WriterDeletesUnusableFilesAndReaderLeavesThem) {
    fs::create_directories(store.directory());
    const fs::path broken = store.fileURL("broken");
    // A lone brace is not complete JSON, so the file cannot be read as an index. The reader must
    // answer with no results, not with an error.
    test::writeFile(broken, "{");
    auto reader = engine(true);
    EXPECT_TRUE(reader->search("budget", std::nullopt, searchOptions).get().empty());
    EXPECT_TRUE(fs::exists(broken));
    update(*engine(), {});
    EXPECT_FALSE(fs::exists(broken));
}

// A long-running reader sees what the writer indexes later, and forgets
// what it removes, whether it watches the folder from the start or the
// folder appears only later (then it compares file stamps until it can
// watch).
TEST_F(SemanticSearchEngineTest, ReadOnlyEngineFollowsTheWriter) {
    for (bool folderExistsFirst : {true, false}) {
        SCOPED_TRACE(folderExistsFirst ? "folder watched from the start" : "folder created later");
        // Both rounds share the fixture, so the index of the first is removed here. Its meetings
        // stay in the library but are not passed to the second round's updates.
        fs::remove_all(store.directory());
        if (folderExistsFirst) {
            fs::create_directories(store.directory());
        }
        const auto a = addMeeting({budgetText});
        auto reader = engine(true);
        // This first search makes the reader look at the folder before the writer has put anything
        // there, and in the second round before the folder exists.
        EXPECT_TRUE(meetingsFound(*reader, "budget").empty());

        auto writer = engine();
        update(*writer, {a});
        // The search follows the writer's update without a pause, so the reader must have caught
        // up by the time it answers.
        EXPECT_EQ(meetingsFound(*reader, "budget"), std::set<std::string>{a.meetingID});

        const auto b = addMeeting({budgetText});
        update(*writer, {a, b});
        EXPECT_EQ(meetingsFound(*reader, "budget"), (std::set<std::string>{a.meetingID, b.meetingID}));

        // Leaving a out makes the writer delete its file, and the reader must forget the meeting
        // although it had already loaded it.
        update(*writer, {b});
        EXPECT_EQ(meetingsFound(*reader, "budget"), std::set<std::string>{b.meetingID});
        const auto revision = TranscriptArtifacts::loadAll(b.directory).at(0).id;
        EXPECT_EQ(reader->currentMeetingIDs({{b.meetingID, {revision}}, {a.meetingID, {}}}).get(),
                  std::set<std::string>{b.meetingID});
    }
}

// About thirty meetings in two languages, searched by word forms.
class SemanticRetrievalTest : public SemanticSearchEngineTest {};

TEST_F(SemanticRetrievalTest, WordFormsFindTheirMeetingFirst) {
    const std::vector<std::pair<std::string, std::string>> english = {
        {"budget", "We went through the budget line by line and the budget for travel was cut in half."},
        {"hiring", "The hiring committee interviewed four candidates for the backend engineering role."},
        {"outage", "The database outage on Tuesday lasted two hours and affected all customers in Europe."},
        {"launch", "The product launch moves to March because the mobile app still fails review."},
        {"pricing", "Sales asked for a new pricing tier for small teams with monthly billing."},
        {"security", "The security audit found weak passwords on three internal servers."},
        {"roadmap", "The roadmap for next year focuses on offline support and faster sync."},
        {"onboarding", "New employees complained that onboarding takes too long and lacks mentors."},
        {"contract", "Legal reviewed the supplier contract and wants a shorter termination clause."},
        {"design", "The design team presented three mockups for the settings screen."},
        {"invoice", "Finance found duplicate invoice numbers in the October export."},
        {"vacation", "Please enter your vacation days into the shared calendar before June."},
        {"migration", "The cloud migration of the reporting service finished without data loss."},
        {"survey", "The customer survey shows satisfaction dropped after the redesign."},
        {"training", "Support staff need training on the new ticket routing rules."},
    };
    const std::vector<std::pair<std::string, std::string>> portuguese = {
        {"planejar", "Precisamos planejar a viagem da equipe comercial para o congresso em Lisboa."},
        {"contratar", "O gerente quer contratar dois desenvolvedores para o projeto do aplicativo."},
        {"fatura", "A fatura do fornecedor chegou com valores errados e precisa ser corrigida."},
        {"reuniao", "A próxima reunião com o cliente será na quinta-feira pela manhã."},
        {"servidor", "O servidor de produção caiu durante a madrugada e ninguém recebeu alerta."},
        {"treinamento", "O treinamento dos novos atendentes começa na segunda semana de agosto."},
        {"preco", "O cliente reclamou do preço da assinatura anual e pediu desconto."},
        {"entrega", "A entrega do módulo financeiro atrasou por causa dos testes de integração."},
        {"pesquisa", "A pesquisa de satisfação mostrou que os usuários querem modo escuro."},
        {"acordo", "O jurídico revisou o acordo de aluguel do novo escritório."},
        {"ferias", "As férias coletivas serão em dezembro, entre o Natal e o Ano Novo."},
        {"seguranca", "A equipe de segurança trocou todas as senhas dos roteadores."},
        {"vendas", "As vendas do trimestre superaram a meta em quinze por cento."},
        {"marketing", "A campanha de marketing nas redes sociais trouxe muitos contatos novos."},
        {"orcamento", "O orçamento do departamento foi aprovado pela diretoria ontem."},
    };
    // The keys are labels for the table of cases and are not indexed. Both languages share this
    // map, so a key used in both lists would overwrite the first meeting's id.
    std::map<std::string, std::string> meetingOf;
    std::vector<SemanticIndexCandidate> candidates;
    for (const auto& [key, text] : english) {
        candidates.push_back(addMeeting({text}, "en"));
        meetingOf[key] = candidates.back().meetingID;
    }
    for (const auto& [key, text] : portuguese) {
        candidates.push_back(addMeeting({text}, "pt"));
        meetingOf[key] = candidates.back().meetingID;
    }
    auto writer = engine();
    const auto report = update(*writer, candidates);
    EXPECT_EQ(report.indexedMeetingCount, 30);
    EXPECT_TRUE(report.problems.empty());

    struct Case {
        const char* query;
        const char* expected;
    };
    // The queries are other forms of words in the texts, such as "hired" for "hiring" or
    // "contratação" for "contratar". No language is given with a query, and all thirty meetings
    // compete for the first place.
    const std::vector<Case> cases = {
        {"budgets", "budget"},
        {"hired", "hiring"},
        {"outages", "outage"},
        {"launches", "launch"},
        {"invoices", "invoice"},
        {"surveys", "survey"},
        {"planejamento", "planejar"},
        {"contratação", "contratar"},
        {"faturas", "fatura"},
        {"servidores", "servidor"},
        {"treinamentos", "treinamento"},
        {"venda", "vendas"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.query);
        const auto results = writer->search(item.query, std::nullopt, searchOptions).get();
        ASSERT_FALSE(results.empty());
        // Only the first hit is fixed; weaker ones may follow. at() throws if a case names a key
        // that has no meeting.
        EXPECT_EQ(results[0].meetingID, meetingOf.at(item.expected));
    }
    // A search must also be able to find nothing: these words have to give an empty list, not the
    // least distant of the thirty meetings.
    for (const char* madeUp : {"zorblaxian", "quimbrelo", "flarnish vextor"}) {
        SCOPED_TRACE(madeUp);
        EXPECT_TRUE(writer->search(madeUp, std::nullopt, searchOptions).get().empty());
    }
}

} // namespace
} // namespace mirvak
