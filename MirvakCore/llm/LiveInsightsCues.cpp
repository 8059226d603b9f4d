#include "MirvakCore/llm/LiveInsightsCues.h"

#include "MirvakCore/llm/ActionItemText.h"
#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"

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

LiveInsightsDraft LiveInsightsCues::draft(const std::vector<LiveTranscriptUpdate>& rows) {
    return draftJudging(rows, [](const std::string& text) { return judged(text); });
}

LiveInsightsDraft LiveInsightsCues::draft(const std::vector<LiveTranscriptUpdate>& rows, Memo& memo) {
    LiveInsightsDraft draft = draftJudging(rows, [&memo](const std::string& text) { return memo.candidates(text); });
    memo.keepOnlyRead();
    return draft;
}

} // namespace mirvak
