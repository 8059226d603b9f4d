/*
 * Walks the passages once in document order, comparing each speaker key with the one before it and
 * each start with the last time shown. The outcome is stored by utterance id for passage() to look
 * up.
 */
#include "MirvakCore/archive/transcripts/TranscriptReadingLayout.h"

#include "MirvakCore/platform/Text.h"

#include <limits>

namespace mirvak {

std::optional<std::string> TranscriptReadingLayout::speakerKey(const TranscriptUtterance& utterance) {
    if (utterance.speakerID) {
        // A blank id falls through to the name. The prefixes keep an id and a name with the same
        // text from being taken for one speaker.
        if (auto identity = text::trimmed(*utterance.speakerID); !identity.empty()) {
            return "id:" + identity;
        }
    }
    if (utterance.speaker) {
        if (auto name = text::trimmed(*utterance.speaker); !name.empty()) {
            return "name:" + name;
        }
    }
    return std::nullopt;
}

TranscriptReadingLayout::TranscriptReadingLayout(const TranscriptDocument& document, double timestampInterval)
    : revisionID(document.id) {
    passages.reserve(document.utterances.size());
    std::optional<std::string> previousKey;
    double lastShownTimestamp = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < document.utterances.size(); ++i) {
        const auto& utterance = document.utterances[i];
        auto key = speakerKey(utterance);
        Passage passage{static_cast<std::int64_t>(i), false, false};
        // The index test is needed because a first passage without a key would equal the empty
        // previousKey.
        if (i == 0 || key != previousKey) {
            passage.startsRun = true;
            passage.showsTimestamp = true;
            lastShownTimestamp = utterance.start;
        } else if (timestampInterval <= utterance.start - lastShownTimestamp) {
            passage.showsTimestamp = true;
            lastShownTimestamp = utterance.start;
        }
        passages.try_emplace(utterance.id, passage);
        previousKey = std::move(key);
    }
}

std::optional<TranscriptReadingLayout::Passage> TranscriptReadingLayout::passage(const std::string& utteranceID) const {
    if (auto found = passages.find(utteranceID); found != passages.end()) {
        return found->second;
    }
    return std::nullopt;
}

} // namespace mirvak
