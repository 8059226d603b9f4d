#include "MirvakCore/llm/LiveInsightsCues.h"

#include "MirvakCore/llm/ActionItemText.h"
#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"
#include "MirvakCore/platform/WorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace mirvak {

namespace {

// The source id of the meeting application's sound; every other source is
// one of the user's microphones.
constexpr std::string_view applicationAudio = "application_audio";

// The candidates of one row's text: each sentence the candidate test
// accepts, cleaned.
std::vector<std::string> judged(const std::string& text) {
    std::vector<std::string> accepted;
    for (const ActionItemSentence& sentence : ActionItemText::sentences(text)) {
        if (auto candidate = ActionItemText::candidate(sentence.text)) {
            accepted.push_back(std::move(*candidate));
        }
    }
    return accepted;
}

// Helpers that judge the rows of a long transcript beside the calling
// thread: the sentence rules cost tens of microseconds a row, and a first
// refresh reads hundreds of rows. Kept for the process, so that their
// regular expressions and break iterators stay made.
constexpr int helperThreads = 3;
// Below this many texts the hand-over costs more than it saves.
constexpr std::size_t textsWorthSharing = 24;

WorkerPool& helpers() {
    // Deliberately never destroyed: a draft still running at exit keeps
    // its threads.
    static WorkerPool* const pool = new WorkerPool(helperThreads);
    return *pool;
}

// One judging of many texts, shared by the calling thread and the helpers.
// Each takes the next text not yet taken, so a helper that a busy machine
// starts late finds the work done instead of holding the caller up; it
// then touches only `next`, which is why the whole state is shared.
struct SharedJudging {
    explicit SharedJudging(const std::vector<const std::string*>& texts) : texts(texts), results(texts.size()) {}

    // Judges texts until none is left untaken.
    void work() {
        for (std::size_t index = next++; index < texts.size(); index = next++) {
            try {
                results[index] = judged(*texts[index]);
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!failure) {
                    failure = std::current_exception();
                }
            }
            if (++finished == texts.size()) {
                const std::lock_guard lock(mutex);
                allFinished.notify_all();
            }
        }
    }

    std::vector<const std::string*> texts;
    std::vector<std::vector<std::string>> results;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::mutex mutex;
    std::condition_variable allFinished;
    std::exception_ptr failure;
};

// The candidates of each text, in order, judged on the helpers and the
// calling thread together.
std::vector<std::vector<std::string>> judgedTogether(const std::vector<const std::string*>& texts) {
    if (texts.size() < textsWorthSharing) {
        std::vector<std::vector<std::string>> results;
        results.reserve(texts.size());
        for (const std::string* text : texts) {
            results.push_back(judged(*text));
        }
        return results;
    }
    const auto shared = std::make_shared<SharedJudging>(texts);
    for (int helper = 0; helper < helperThreads; ++helper) {
        helpers().submit([shared](std::stop_token) { shared->work(); });
    }
    shared->work();
    std::unique_lock lock(shared->mutex);
    shared->allFinished.wait(lock, [&] { return shared->finished == shared->texts.size(); });
    if (shared->failure) {
        std::rethrow_exception(shared->failure);
    }
    return std::move(shared->results);
}

template <typename Judge>
LiveInsightsDraft draftJudging(const std::vector<LiveTranscriptUpdate>& rows, Judge&& judge) {
    LiveInsightsDraft draft;
    for (const LiveTranscriptUpdate& row : rows) {
        if (!row.isValid()) {
            continue;
        }
        for (std::string& text : judge(row.text)) {
            LiveInsightsDraft::Item item;
            item.text = std::move(text);
            if (row.sourceID != applicationAudio) {
                item.owner = "Me";
            }
            item.citations = {LiveAssistantTranscriptWindow::timestamp(row.start)};
            draft.followUps.push_back(std::move(item));
        }
    }
    return draft;
}

} // namespace

std::vector<std::string> LiveInsightsCues::Memo::candidates(const std::string& text) {
    const std::lock_guard guard(lock_);
    if (const auto read = read_.find(text); read != read_.end()) {
        return read->second;
    }
    auto found = judged_.find(text);
    std::vector<std::string> accepted = found != judged_.end() ? std::move(found->second) : judged(text);
    read_.emplace(text, accepted);
    return accepted;
}

void LiveInsightsCues::Memo::keepOnlyRead() {
    const std::lock_guard guard(lock_);
    judged_ = std::move(read_);
    read_.clear();
}

void LiveInsightsCues::Memo::judgeNew(const std::vector<LiveTranscriptUpdate>& rows) {
    const std::lock_guard guard(lock_);
    std::vector<const std::string*> texts;
    for (const LiveTranscriptUpdate& row : rows) {
        if (row.isValid() && !judged_.contains(row.text) && !read_.contains(row.text)) {
            texts.push_back(&row.text);
        }
    }
    std::vector<std::vector<std::string>> results = judgedTogether(texts);
    for (std::size_t index = 0; index < texts.size(); ++index) {
        judged_.emplace(*texts[index], std::move(results[index]));
    }
}

LiveInsightsDraft LiveInsightsCues::draft(const std::vector<LiveTranscriptUpdate>& rows) {
    std::vector<const std::string*> texts;
    for (const LiveTranscriptUpdate& row : rows) {
        if (row.isValid()) {
            texts.push_back(&row.text);
        }
    }
    std::vector<std::vector<std::string>> results = judgedTogether(texts);
    std::size_t next = 0;
    return draftJudging(rows, [&](const std::string&) { return std::move(results[next++]); });
}

LiveInsightsDraft LiveInsightsCues::draft(const std::vector<LiveTranscriptUpdate>& rows, Memo& memo) {
    memo.judgeNew(rows);
    LiveInsightsDraft draft = draftJudging(rows, [&memo](const std::string& text) { return memo.candidates(text); });
    memo.keepOnlyRead();
    return draft;
}

} // namespace mirvak
