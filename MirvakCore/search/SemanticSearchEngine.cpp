/*
 * Answers meaning searches over the indexed meetings and keeps that index up to date. Public calls
 * return futures and hand their work to one executor, whose tasks share a State without locks. An
 * update is a chain of short tasks over an UpdateRun: startUpdate, then checkCandidate for each
 * meeting, which leads on to rebuildMeeting, embedPassage and finishMeeting when the stored index
 * is out of date. Because each link queues its successor, searches can run in between. The files
 * are read by the first call that needs them; a read-only engine then follows changes in the
 * folder and refuses updates.
 */
#include "MirvakCore/search/SemanticSearchEngine.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/search/SemanticCalibration.h"
#include "MirvakCore/search/SemanticIndex.h"
#include "MirvakCore/search/SemanticIndexFolderWatch.h"
#include "MirvakCore/search/SemanticLanguageDetector.h"
#include "MirvakCore/search/SemanticText.h"
#include "MirvakCore/search/SemanticVector.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace mirvak {

SemanticSearchError::SemanticSearchError(Kind kind, std::string description)
    : Error(std::move(description)), kind_(kind) {}

SemanticSearchError SemanticSearchError::unavailable() {
    return SemanticSearchError(Kind::unavailable,
                               "On-device sentence embeddings for English or Portuguese are not available on this computer.");
}

SemanticSearchError SemanticSearchError::readOnly() {
    return SemanticSearchError(Kind::readOnly, "This meaning index is read-only; Mirvak rebuilds it.");
}

// Joins the embedder's identity and the chunking version, so a change of either makes a stored
// index differ from the current identity and its meeting is rebuilt. With version 1 the text ends
// in ";chunker=1".
std::string SemanticSearchEngine::modelIdentity(const SentenceEmbedder& embedder) {
    return embedder.identity() + ";chunker=" + std::to_string(SemanticPassageChunker::version);
}

namespace {

constexpr std::int32_t maximumQueryCharacters = 500;
constexpr std::size_t languageSamplePassages = 40;
// With two languages the larger probability is at least one half, so at this level the hint acts
// through its 0.6 prior, or as the answer when the text gives no hypotheses.
constexpr double meetingLanguageConfidence = 0.5;
// Stricter than for a whole meeting: a passage leaves the meeting's language only when another one
// reaches three quarters.
constexpr double passageLanguageConfidence = 0.75;

// Stands in when the factory gives no embedder: nothing can be embedded.
class NoEmbedder final : public SentenceEmbedder {
public:
    std::string identity() const override { return {}; }
    // An empty list makes a search throw `unavailable` and an update settle at once with a report
    // that names no languages.
    std::vector<SemanticLanguage> availableLanguages() const override { return {}; }
    std::optional<std::vector<float>> embed(std::string_view, SemanticLanguage) const override { return std::nullopt; }
};

} // namespace

// What the engine's tasks share. The fields carry no lock: the store, the index and the caches are
// touched from tasks on `executor`, and code that used them from another thread would race with
// those tasks.
struct SemanticSearchEngine::State {
    struct KnownFile {
        SemanticIndexStore::FileStamp stamp;
        std::optional<std::string> meetingID; // when the file was usable
    };

    SemanticIndexStore store;
    SemanticPassageChunker chunker;
    bool readOnly;
    EmbedderFactory makeEmbedder;
    std::shared_ptr<const SentenceEmbedder> embedderStorage;
    SemanticIndex index;
    bool loaded = false;
    // The embedded reference sentences of each language, filled by referenceVectors() at first
    // need and kept as long as the engine.
    std::map<SemanticLanguage, std::vector<std::vector<float>>> references;
    // A read-only engine's view of the folder, to reread only what changed.
    std::unique_ptr<SemanticIndexFolderWatch> watch;
    std::map<std::string, KnownFile> files;
    // Set by the engine's constructor. It lets a thread waiting for a progress report find out
    // whether the engine still exists, without keeping it alive.
    std::weak_ptr<State> self;
    // Last, so that it is destroyed first: its worker is joined before the
    // state its tasks touch goes away.
    SerialExecutor executor;

    State(SemanticIndexStore store, SemanticPassageChunker chunker, bool readOnly, EmbedderFactory makeEmbedder)
        : store(std::move(store)), chunker(chunker), readOnly(readOnly), makeEmbedder(std::move(makeEmbedder)) {}

    const SentenceEmbedder& embedder() {
        if (!embedderStorage) {
            embedderStorage = makeEmbedder ? makeEmbedder() : nullptr;
            if (!embedderStorage) {
                embedderStorage = std::make_shared<NoEmbedder>();
            }
        }
        return *embedderStorage;
    }

    // Reads the files once; a read-only engine afterwards rereads what
    // changed each time it is asked.
    void loadIfNeeded() {
        if (loaded) {
            if (readOnly) {
                refresh();
            }
            return;
        }
        loaded = true;
        index = SemanticIndex();
        files.clear();
        if (readOnly) {
            // Watch first, so that nothing written during the read is missed.
            watch = std::make_unique<SemanticIndexFolderWatch>(store.directory());
            (void)watch->poll();
            rescan();
            return;
        }
        // A writing engine reads the folder just this once. Its own updates then change store and
        // index together, so it needs neither `watch` nor `files`.
        store.loadEach(true, [this](const std::string&, const SemanticIndexStore::FileStamp&,
                                    SemanticMeetingIndex&& meeting) { index.replace(std::move(meeting)); });
    }

    // Needs the watch that the first load of a read-only engine makes. When the watch asks for a
    // rescan its names are not used and the whole folder is compared instead.
    void refresh() {
        const SemanticIndexFolderWatch::Changes changes = watch->poll();
        if (changes.rescan) {
            rescan();
            return;
        }
        for (const std::string& name : changes.names) {
            if (SemanticIndexStore::isIndexFileName(name)) {
                reread(name);
            }
        }
    }

    // Compares every index file's stamp with the one read last and rereads
    // those that differ; forgets files that are gone.
    void rescan() {
        std::set<std::string> present;
        const std::optional<FileDescriptor> folder = store.openFolder();
        if (folder) {
            try {
                for (std::string& name :
                     folderEntryNames(folder->get(), store.directory().string(), "List the meaning index")) {
                    if (SemanticIndexStore::isIndexFileName(name)) {
                        present.insert(std::move(name));
                    }
                }
            } catch (const std::exception&) {
                // A listing that fails is treated like a missing folder: no name is present, so
                // the loop below forgets every known file. A later rescan can bring them back.
                present.clear();
            }
        }
        for (auto known = files.begin(); known != files.end();) {
            // Taken before forget(), which erases the entry and with it the iterator `known`.
            const auto next = std::next(known);
            if (!present.contains(known->first)) {
                forget(known->first);
            }
            known = next;
        }
        // A name in `present` implies that the folder was opened, so `folder` can be dereferenced
        // in this loop.
        for (const std::string& name : present) {
            struct stat status {};
            const auto known = files.find(name);
            // Device, inode, size and both parts of the modification time must all agree. A file
            // replaced by renaming another over it has a different inode and is reread even if its
            // size is the same. Files that were read but unusable have a stamp too, so they are
            // not read again until they change.
            if (known != files.end() && ::fstatat(folder->get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                known->second.stamp ==
                    SemanticIndexStore::FileStamp{status.st_dev, status.st_ino, status.st_size,
                                                  static_cast<std::int64_t>(status.st_mtim.tv_sec),
                                                  static_cast<std::int64_t>(status.st_mtim.tv_nsec)}) {
                continue;
            }
            reread(name);
        }
    }

    void reread(const std::string& name) {
        std::optional<SemanticIndexStore::ReadFile> file = store.readFile(name);
        // The old entry goes first, whatever the read gave, because the file may now hold another
        // meeting or none. A file that could not be read stays unknown, so the next rescan tries
        // it again.
        forget(name);
        if (!file) {
            return;
        }
        KnownFile known{file->stamp, std::nullopt};
        if (file->index) {
            // The id must be copied before the next line moves the index away; forget() needs it
            // later to find the meeting.
            known.meetingID = file->index->meetingID;
            index.replace(std::move(*file->index));
        }
        files[name] = std::move(known);
    }

    // Removes the meeting by the id remembered from the last read, since the file itself may be
    // gone. `name` can be a reference to the key of this very entry, so erasing it comes last.
    void forget(const std::string& name) {
        const auto known = files.find(name);
        if (known == files.end()) {
            return;
        }
        if (known->second.meetingID) {
            index.remove(*known->second.meetingID);
        }
        files.erase(known);
    }

    const std::vector<std::vector<float>>& referenceVectors(SemanticLanguage language) {
        const auto found = references.find(language);
        if (found != references.end()) {
            return found->second;
        }
        std::vector<std::vector<float>> vectors;
        for (const std::string& sentence : SemanticCalibration::referenceSentences(language)) {
            // A sentence without a vector is left out of the average. Even an empty result is
            // cached, so the sentences are embedded once per language.
            if (auto vector = embedder().embed(sentence, language)) {
                vectors.push_back(std::move(*vector));
            }
        }
        return references.emplace(language, std::move(vectors)).first->second;
    }

    std::set<std::string> currentMeetingIDs(const std::map<std::string, std::vector<std::string>>& transcriptIDs) {
        loadIfNeeded();
        const std::string identity = modelIdentity(embedder());
        std::set<std::string> current;
        for (const auto& [meetingID, ids] : transcriptIDs) {
            const auto summary = index.summary(meetingID);
            // All conditions must hold: there are passages, the same model and chunking rules made
            // them, and the transcript ids are the same set. The order of the ids given does not
            // matter, because the key sorts them.
            if (summary && summary->chunkCount > 0 && summary->modelIdentity == identity &&
                summary->revision == SemanticMeetingIndex::revisionKey(ids)) {
                current.insert(meetingID);
            }
        }
        return current;
    }

    std::vector<SemanticSearchResult> search(const std::string& query,
                                             const std::optional<std::set<std::string>>& meetingIDs,
                                             const SemanticSearchOptions& options, const std::stop_token& callerStop,
                                             const std::stop_token& executorStop) {
        // Trimmed before it is cut, so leading blanks do not use up the character limit. A query
        // of nothing but blanks ends with no results, before the embedder is made or any file is
        // read.
        const std::string text = semantic::leadingCharacters(text::trimmed(query), maximumQueryCharacters);
        if (text.empty()) {
            return {};
        }
        const std::vector<SemanticLanguage> available = embedder().availableLanguages();
        if (available.empty()) {
            throw SemanticSearchError::unavailable();
        }
        loadIfNeeded();
        const std::set<SemanticLanguage> occurring = index.languages(meetingIDs);
        std::vector<SemanticLanguage> queryLanguages;
        // Keeps the languages that occur in the selected meetings and that the embedder offers.
        // Embedding the query in another language could match no stored passage, as vectors are
        // kept per language.
        for (SemanticLanguage language : allSemanticLanguages) {
            if (occurring.contains(language) &&
                std::find(available.begin(), available.end(), language) != available.end()) {
                queryLanguages.push_back(language);
            }
        }
        if (queryLanguages.empty()) {
            return {};
        }
        const auto probabilities = SemanticLanguageDetector::hypotheses(text, queryLanguages, std::nullopt);
        std::map<SemanticLanguage, SemanticQueryVector> queries;
        for (SemanticLanguage language : queryLanguages) {
            // Checked before each language because an embedding, once begun, is not interrupted
            // here. Either the caller or the executor can ask for the stop.
            if (callerStop.stop_requested() || executorStop.stop_requested()) {
                throw CancellationError();
            }
            std::optional<std::vector<float>> vector = embedder().embed(text, language);
            if (!vector) {
                // The query goes on without this language; passages in the others can still be
                // found.
                continue;
            }
            const auto& calibration = referenceVectors(language);
            // The mean dot product of the query with the reference vectors of the same language:
            // products of 0.2, 0.3 and 0.4 give a baseline of 0.3. Without reference vectors it
            // stays 0.
            float baseline = 0;
            if (!calibration.empty()) {
                float sum = 0;
                for (const auto& reference : calibration) {
                    sum += SemanticVector::dot(*vector, reference);
                }
                baseline = sum / static_cast<float>(calibration.size());
            }
            float weight = 1;
            if (queryLanguages.size() > 1) {
                const auto probability = probabilities.find(language);
                // Maps a probability to a weight between 0.5 and 1, so an unlikely language is
                // damped and not shut out: 0.9 and 0.1 become 0.95 and 0.55. A language without a
                // probability gets 0.5, and a single query language keeps 1.
                weight = probability == probabilities.end() ? 0.5f
                                                            : static_cast<float>(0.5 + 0.5 * probability->second);
            }
            queries[language] = SemanticQueryVector{std::move(*vector), baseline, weight};
        }
        return index.search(queries, meetingIDs, options);
    }
};

namespace {

using State = SemanticSearchEngine::State;

// One update, carried from link to link of its chain of executor tasks.
// Whoever drops the last reference to an unfinished run (the executor
// cancelling a queued link, or shutting down) ends it as cancelled.
struct UpdateRun {
    using Step = void (*)(const std::shared_ptr<UpdateRun>&, const std::stop_token&);

    // Not owned. The executor that runs the links is a member of this state, and the waiting
    // thread in report() locks a weak pointer before it goes through this one.
    State* state = nullptr;
    std::vector<SemanticIndexCandidate> candidates;
    SemanticSearchEngine::ProgressHandler handler;
    std::stop_token stop;
    std::promise<SemanticIndexReport> promise;
    // Set before the promise is fulfilled. Fulfilling a promise twice throws, which in the
    // destructor would end the program, so the destructor and schedule() look here first.
    bool settled = false;

    std::vector<SemanticLanguage> languages;
    std::string identity;
    std::size_t position = 0;
    std::int64_t reused = 0;
    std::int64_t rebuilt = 0;
    std::vector<std::string> problems;

    // The meeting being rebuilt.
    std::string revision;
    std::vector<SemanticPassage> passages;
    // Index of the next passage to embed. It can run ahead of the size of `chunks`, because
    // passages without a vector add none.
    std::size_t passageIndex = 0;
    SemanticLanguage meetingLanguage = SemanticLanguage::english;
    std::vector<SemanticChunk> chunks;

    // The progress report being waited for, and what follows it.
    std::future<void> pendingReport;
    Step afterReport = nullptr;

    ~UpdateRun() {
        if (!settled) {
            promise.set_exception(std::make_exception_ptr(CancellationError()));
        }
    }

    bool cancelled(const std::stop_token& executorStop) const {
        return stop.stop_requested() || executorStop.stop_requested();
    }

    void settle(SemanticIndexReport report) {
        settled = true;
        promise.set_value(std::move(report));
    }

    void settle(std::exception_ptr error) {
        settled = true;
        promise.set_exception(std::move(error));
    }

    // Valid only while `position` is below the number of candidates, which checkCandidate makes
    // sure of before a meeting's steps begin. After `position` moves on it names another meeting.
    const SemanticIndexCandidate& candidate() const { return candidates[position]; }
};

// Queues one step as a task. The task holds the run, which keeps it alive between links. The
// future of the task is not used: whatever a step throws, a cancellation included, becomes the
// result of the whole update.
void schedule(const std::shared_ptr<UpdateRun>& run, UpdateRun::Step step) {
    run->state->executor.submit([run, step](std::stop_token executorStop) {
        if (run->settled) {
            return;
        }
        try {
            step(run, executorStop);
        } catch (...) {
            run->settle(std::current_exception());
        }
    });
}

void resumeAfterReport(const std::shared_ptr<UpdateRun>& run, const std::stop_token& executorStop) {
    if (run->pendingReport.valid()) {
        // Moved out first, so the field is free again when the following step makes its own
        // report.
        std::future<void> report = std::move(run->pendingReport);
        report.get(); // passes on what the handler's future failed with
    }
    // Runs in this same task, so the step that follows needs no further trip through the queue.
    run->afterReport(run, executorStop);
}

// Hands the report to the handler and goes on with `next` once its future
// is ready, as a new link of the chain so that queued calls run first.
// While the future is pending a waiting thread holds the run, not the
// executor.
void report(const std::shared_ptr<UpdateRun>& run, SemanticIndexProgress progress, UpdateRun::Step next) {
    // Both fields must be in place before anything is scheduled, because resumeAfterReport reads
    // them.
    run->afterReport = next;
    run->pendingReport = run->handler ? run->handler(progress) : std::future<void>();
    // Without a handler the future is not valid and counts as ready. A deferred future does not
    // count as ready, so its work is done by the waiting thread below.
    if (!run->pendingReport.valid() ||
        run->pendingReport.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        schedule(run, resumeAfterReport);
        return;
    }
    std::weak_ptr<State> weakState = run->state->self;
    std::thread([run, weakState] {
        run->pendingReport.wait();
        // The lock keeps the state, and the executor in it, alive while the next link is queued.
        if (const std::shared_ptr<State> state = weakState.lock()) {
            schedule(run, resumeAfterReport);
        }
        // Otherwise the engine is gone; dropping the run cancels it.
    }).detach();
}

// `embedded` counts the meetings rebuilt. Before a rebuild checkCandidate passes one more, to
// include the one about to start: the third of five meetings, after one rebuilt, reports 2, 5 and
// 2.
SemanticIndexProgress progressAt(const UpdateRun& run, std::size_t completed, std::int64_t embedded) {
    return {static_cast<std::int64_t>(completed), static_cast<std::int64_t>(run.candidates.size()), embedded};
}

void checkCandidate(const std::shared_ptr<UpdateRun>& run, const std::stop_token& executorStop);

void finishUpdate(UpdateRun& run) {
    SemanticIndexReport report;
    report.availableLanguages = run.languages;
    report.meetingCount = static_cast<std::int64_t>(run.candidates.size());
    // Indexed meetings are counted by distinct id, but `meetingCount` counts the candidates as
    // given. For A, A and B, where B has no passages in the index, that is 3 meetings and 1
    // indexed.
    std::set<std::string> distinct;
    for (const auto& candidate : run.candidates) {
        distinct.insert(candidate.meetingID);
    }
    for (const std::string& id : distinct) {
        const auto summary = run.state->index.summary(id);
        if (summary && summary->chunkCount > 0) {
            ++report.indexedMeetingCount;
            report.passageCount += summary->chunkCount;
        }
    }
    report.reusedMeetingCount = run.reused;
    report.rebuiltMeetingCount = run.rebuilt;
    report.problems = std::move(run.problems);
    run.settle(std::move(report));
}

// The meeting could not be indexed: it leaves the index and its file goes.
void failMeeting(const std::shared_ptr<UpdateRun>& run, std::exception_ptr error) {
    // Rethrown only to learn its type. A cancellation passes on and ends the update; it must not
    // cost the meeting its index.
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
    }
    // A reference into the candidate list, so `position` may only move on after its last use.
    const std::string& meetingID = run->candidate().meetingID;
    run->state->index.remove(meetingID);
    try {
        run->state->store.remove(meetingID);
    } catch (...) {
        // The file stays; the next update tries again.
    }
    run->problems.push_back("A transcript could not be indexed for meaning search: " + describe(error));
    run->chunks.clear();
    run->passages.clear();
    // The update goes on with the next meeting. The failed one counts as neither reused nor
    // rebuilt and shows up only among the problems.
    ++run->position;
    report(run, progressAt(*run, run->position, run->rebuilt), checkCandidate);
}

void finishMeeting(const std::shared_ptr<UpdateRun>& run, const std::stop_token& executorStop) {
    // The last check before anything of this meeting changes. A cancelled rebuild leaves the
    // earlier index in memory and on disk as it was.
    if (run->cancelled(executorStop)) {
        throw CancellationError();
    }
    State& state = *run->state;
    SemanticMeetingIndex meeting{run->candidate().meetingID, run->revision, run->identity, std::move(run->chunks)};
    run->chunks.clear();
    run->passages.clear();
    // No passages, or none that could be embedded: an old file must go, or its passages would be
    // loaded again later. The meeting still counts as rebuilt.
    if (meeting.chunks.empty()) {
        try {
            state.store.remove(meeting.meetingID);
        } catch (...) {
        }
    } else {
        try {
            state.store.save(meeting);
        } catch (...) {
            // Memory keeps the new index, so searches use it until the
            // engine ends; the next engine rebuilds the meeting.
            run->problems.push_back("The meaning index could not be saved and will be rebuilt next time: " +
                                    describe(std::current_exception()));
        }
    }
    // Comes after the save, which still needs the content that is moved away here.
    state.index.replace(std::move(meeting));
    ++run->rebuilt;
    ++run->position;
    report(run, progressAt(*run, run->position, run->rebuilt), checkCandidate);
}

void embedPassage(const std::shared_ptr<UpdateRun>& run, const std::stop_token& executorStop) {
    if (run->cancelled(executorStop)) {
        throw CancellationError();
    }
    try {
        const SemanticPassage& passage = run->passages[run->passageIndex];
        // The meeting's language serves as fallback and, through `dominant`, as a 0.6 prior. The
        // list is not empty, since startUpdate settles the run otherwise, so `dominant` has a
        // value to give.
        const SemanticLanguage language =
            SemanticLanguageDetector::dominant(passage.text, run->languages, run->meetingLanguage,
                                               passageLanguageConfidence)
                .value_or(run->languages.front());
        // A passage without a vector is left out and the meeting keeps the others. An exception is
        // treated differently: it fails the whole meeting.
        if (auto vector = run->state->embedder().embed(passage.text, language)) {
            run->chunks.push_back(SemanticChunk{passage, language, std::move(*vector)});
        }
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        failMeeting(run, std::current_exception());
        return;
    }
    ++run->passageIndex;
    // Yield: calls queued meanwhile run before the next passage.
    schedule(run, run->passageIndex < run->passages.size() ? embedPassage : finishMeeting);
}

void rebuildMeeting(const std::shared_ptr<UpdateRun>& run, const std::stop_token&) {
    try {
        const SemanticIndexCandidate& candidate = run->candidate();
        const std::vector<TranscriptDocument> documents = TranscriptArtifacts::loadAll(candidate.directory);
        std::vector<std::string> ids;
        for (const TranscriptDocument& document : documents) {
            // One foreign transcript fails the whole meeting, because its words would otherwise be
            // found under the wrong one.
            if (document.meetingID != candidate.meetingID) {
                throw CatalogError::invalid("A transcript belongs to another meeting");
            }
            ids.push_back(document.id);
        }
        // Taken from the documents just loaded and not from the earlier check, so the key
        // describes what the passages are cut from even if the directory changed in between. It
        // covers all revisions, while the passages come from the latest of each source.
        run->revision = SemanticMeetingIndex::revisionKey(std::move(ids));
        run->passages = run->state->chunker.passagesOfLatest(documents);
        run->passageIndex = 0;
        run->chunks.clear();
        if (run->passages.empty()) {
            // Goes straight to finishMeeting, which removes what was stored; embedPassage needs at
            // least one passage.
            schedule(run, finishMeeting);
            return;
        }
        // The transcript's own language tag tips the balance for the
        // meeting's language.
        std::optional<SemanticLanguage> hint;
        for (const TranscriptDocument& document : SemanticPassageChunker::latestRevisions(documents)) {
            // The assignment is intended. Sources are tried in id order and the first recognised
            // tag wins: "es" is passed over, and "pt-BR" in the next source gives Portuguese.
            // Without any, the first available language takes the prior.
            if ((hint = semanticLanguageFromTag(document.language))) {
                break;
            }
        }
        std::string sample;
        // The opening passages stand for the meeting; the detector shortens the sample further to
        // its own character limit.
        for (std::size_t i = 0; i < run->passages.size() && i < languageSamplePassages; ++i) {
            if (i > 0) {
                sample += ' ';
            }
            sample += run->passages[i].text;
        }
        run->meetingLanguage =
            SemanticLanguageDetector::dominant(sample, run->languages, hint, meetingLanguageConfidence)
                .value_or(run->languages.front());
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        failMeeting(run, std::current_exception());
        return;
    }
    schedule(run, embedPassage);
}

void checkCandidate(const std::shared_ptr<UpdateRun>& run, const std::stop_token& executorStop) {
    // Comes before the test for cancellation, so a stop that arrives after the last meeting still
    // yields the full report.
    if (run->position == run->candidates.size()) {
        finishUpdate(*run);
        return;
    }
    if (run->cancelled(executorStop)) {
        throw CancellationError();
    }
    std::string revision;
    try {
        // Asks for the revision ids alone; the transcripts are loaded in rebuildMeeting, when the
        // key differs.
        revision = SemanticMeetingIndex::revisionKey(TranscriptArtifacts::revisionIDs(run->candidate().directory));
    } catch (...) {
        failMeeting(run, std::current_exception());
        return;
    }
    const auto summary = run->state->index.summary(run->candidate().meetingID);
    // Unlike currentMeetingIDs this does not ask for passages, so a matching summary without any
    // counts as reused.
    if (summary && summary->revision == revision && summary->modelIdentity == run->identity) {
        ++run->reused;
        ++run->position;
        report(run, progressAt(*run, run->position, run->rebuilt), checkCandidate);
        return;
    }
    report(run, progressAt(*run, run->position, run->rebuilt + 1), rebuildMeeting);
}

void startUpdate(const std::shared_ptr<UpdateRun>& run, const std::stop_token&) {
    State& state = *run->state;
    // Comes first, so a read-only engine refuses before it makes an embedder or reads a file.
    if (state.readOnly) {
        throw SemanticSearchError::readOnly();
    }
    run->languages = state.embedder().availableLanguages();
    // Nothing could be rebuilt, so the stored meetings are left alone and the report carries only
    // the number of candidates.
    if (run->languages.empty()) {
        SemanticIndexReport report;
        report.meetingCount = static_cast<std::int64_t>(run->candidates.size());
        run->settle(std::move(report));
        return;
    }
    // Must come before the comparisons below; with an empty index every meeting would look new.
    state.loadIfNeeded();
    run->identity = SemanticSearchEngine::modelIdentity(state.embedder());
    std::set<std::string> wanted;
    for (const auto& candidate : run->candidates) {
        wanted.insert(candidate.meetingID);
    }
    // The candidates are taken as the complete list of meetings: whatever is indexed but not named
    // leaves memory and disk. A caller that passed only the changed meetings would lose the rest.
    for (const std::string& id : state.index.meetingIDs()) {
        if (!wanted.contains(id)) {
            state.index.remove(id);
            try {
                // A file that cannot be removed does not stop the update; it can be removed by a
                // later engine that loads it again.
                state.store.remove(id);
            } catch (...) {
            }
        }
    }
    report(run, progressAt(*run, 0, 0), checkCandidate);
}

} // namespace

SemanticSearchEngine::SemanticSearchEngine(SemanticIndexStore store, SemanticPassageChunker chunker, bool readOnly,
                                           EmbedderFactory makeEmbedder)
    : state_(std::make_shared<State>(std::move(store), chunker, readOnly, std::move(makeEmbedder))) {
    // Possible only now, when the shared pointer exists. Nothing has been read or embedded yet;
    // the first task that needs files or embedder does that.
    state_->self = state_;
}

// Releases the engine's hold on the state. A thread waiting for a progress report has only a weak
// pointer, so the state can go before the report is ready, and that update then ends as cancelled.
SemanticSearchEngine::~SemanticSearchEngine() = default;

std::future<std::vector<SemanticLanguage>> SemanticSearchEngine::availableLanguages() {
    // Tasks capture a plain pointer. The state owns the executor and so the queued tasks; a shared
    // pointer in them would make the state hold itself alive.
    return state_->executor.submit([state = state_.get()] { return state->embedder().availableLanguages(); });
}

std::future<std::set<std::string>> SemanticSearchEngine::indexedMeetingIDs() {
    // Answers from the index in memory as it stands, and unlike currentMeetingIDs does not load
    // the files.
    return state_->executor.submit([state = state_.get()] { return state->index.meetingIDs(); });
}

std::future<std::optional<SemanticMeetingIndex>> SemanticSearchEngine::meetingIndex(std::string meetingID) {
    return state_->executor.submit(
        [state = state_.get(), meetingID = std::move(meetingID)] { return state->index.meeting(meetingID); });
}

std::future<std::set<std::string>> SemanticSearchEngine::currentMeetingIDs(
    std::map<std::string, std::vector<std::string>> transcriptIDs) {
    return state_->executor.submit([state = state_.get(), transcriptIDs = std::move(transcriptIDs)] {
        return state->currentMeetingIDs(transcriptIDs);
    });
}

std::future<SemanticIndexReport> SemanticSearchEngine::update(std::vector<SemanticIndexCandidate> candidates,
                                                              ProgressHandler progress, std::stop_token stop) {
    auto run = std::make_shared<UpdateRun>();
    run->state = state_.get();
    // The arguments move into the run because this call returns before the first link needs them.
    // The caller's stop token is looked at between steps, not during one.
    run->candidates = std::move(candidates);
    run->handler = std::move(progress);
    run->stop = std::move(stop);
    std::future<SemanticIndexReport> result = run->promise.get_future();
    schedule(run, startUpdate);
    return result;
}

std::future<std::vector<SemanticSearchResult>> SemanticSearchEngine::search(
    std::string query, std::optional<std::set<std::string>> meetingIDs, SemanticSearchOptions options,
    std::stop_token stop) {
    // The task gets two stop tokens, the caller's and the one the executor passes in; search()
    // obeys whichever asks first.
    return state_->executor.submit([state = state_.get(), query = std::move(query), meetingIDs = std::move(meetingIDs),
                                    options, stop = std::move(stop)](std::stop_token executorStop) {
        return state->search(query, meetingIDs, options, stop, executorStop);
    });
}

} // namespace mirvak
