#include "MirvakCore/llm/LiveInsightsCues.h"

#include "MirvakCore/llm/ActionItemText.h"
#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"

namespace mirvak {

namespace {

// The source id of the meeting application's sound; every other source is
// one of the user's microphones.
constexpr std::string_view applicationAudio = "application_audio";

} // namespace

LiveInsightsDraft LiveInsightsCues::draft(const std::vector<LiveTranscriptUpdate>& rows) {
    LiveInsightsDraft draft;
    for (const LiveTranscriptUpdate& row : rows) {
        if (!row.isValid()) {
            continue;
        }
        for (const ActionItemSentence& sentence : ActionItemText::sentences(row.text)) {
            auto candidate = ActionItemText::candidate(sentence.text);
            if (!candidate) {
                continue;
            }
            LiveInsightsDraft::Item item;
            item.text = std::move(*candidate);
            if (row.sourceID != applicationAudio) {
                item.owner = "Me";
            }
            item.citations = {LiveAssistantTranscriptWindow::timestamp(row.start)};
            draft.followUps.push_back(std::move(item));
        }
    }
    return draft;
}

} // namespace mirvak
