/*
 * Walks the transcripts of one meeting sentence by sentence and turns each accepted sentence into
 * an action item with an owner, an offset and perhaps a due date. `latestRevisions` reduces a list
 * of documents to one per source, a suitable input for `extract`, which takes the documents as
 * given. The text rules come from `ActionItemText`, deadlines from one parser shared by the whole
 * run, and the final order from `ActionItemMerge`.
 */
#include "MirvakCore/artifacts/ActionItemExtractor.h"

#include "MirvakCore/artifacts/ActionItemDueDateParser.h"
#include "MirvakCore/artifacts/ActionItemMerge.h"
#include "MirvakCore/llm/ActionItemText.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace mirvak {

namespace {

constexpr const char* microphoneKind = "microphone";

std::string ownerOf(const TranscriptUtterance& utterance, bool fromMicrophone) {
    if (fromMicrophone) {
        return "You";
    }
    if (utterance.speaker) {
        std::string speaker = text::trimmed(*utterance.speaker);
        if (!speaker.empty()) {
            return speaker;
        }
    }
    return "Others";
}

// Compares with every item kept so far, whatever its source, so a remark picked up by two sources
// is held once. The distance is inclusive: equal words at 10.0 and 13.0 seconds are duplicates, at
// 10.0 and 13.5 they are not.
bool isDuplicate(const std::vector<ActionItem>& held, const std::string& matchKey, double offset) {
    const std::string compared = ActionItemText::comparedKey(matchKey);
    return std::any_of(held.begin(), held.end(), [&](const ActionItem& item) {
        return std::fabs(item.offset.value_or(0) - offset) <= ActionItemExtractor::duplicateDistance &&
               ActionItemText::comparedKey(item.matchKey.value_or("")) == compared;
    });
}

// Whole milliseconds, halves away from zero.
double toMilliseconds(double seconds) {
    return std::round(seconds * 1000) / 1000;
}

} // namespace

std::vector<TranscriptDocument> ActionItemExtractor::latestRevisions(const std::vector<TranscriptDocument>& documents,
                                                                     const Meeting& meeting) {
    // Points into `documents`, which outlives the map; a document is copied only once it has been
    // chosen.
    std::map<std::string, const TranscriptDocument*> latest;
    for (const TranscriptDocument& document : documents) {
        const bool known = std::any_of(meeting.sources.begin(), meeting.sources.end(),
                                       [&](const Source& source) { return source.id == document.sourceID; });
        if (document.meetingID != meeting.id() || !known) {
            continue;
        }
        latest[document.sourceID] = &document;
    }
    std::vector<TranscriptDocument> result;
    for (const Source& source : meeting.sources) {
        if (const auto found = latest.find(source.id); found != latest.end()) {
            result.push_back(*found->second);
            // Erasing the entry keeps a source id listed twice in the manifest from yielding its
            // document twice.
            latest.erase(found);
        }
    }
    return result;
}

std::vector<ActionItem> ActionItemExtractor::extract(const std::vector<TranscriptDocument>& documents,
                                                     const Meeting& meeting, Date now) {
    std::set<std::string> microphones;
    for (const Source& source : meeting.sources) {
        if (source.kind == microphoneKind) {
            microphones.insert(source.id);
        }
    }
    // The reference is the meeting's start, not `now`, so a later run reads "tomorrow" as the same
    // day.
    const ActionItemDueDateParser parser(meeting.startedAt, meeting.timezone);
    std::map<std::string, std::int64_t> occurrences;
    std::vector<ActionItem> items;

    for (const TranscriptDocument& document : documents) {
        const bool fromMicrophone = microphones.contains(document.sourceID);
        for (const TranscriptUtterance& utterance : document.utterances) {
            // An utterance whose end lies before its start counts as having no length, so its
            // sentences fall on its start.
            const double duration = std::max(utterance.end - utterance.start, 0.0);
            for (const ActionItemSentence& sentence : ActionItemText::sentences(utterance.text)) {
                // Leaves only the sentence loop. The outer loops run on, but this test precedes
                // any work on a sentence, so nothing more is added.
                if (items.size() >= maximumItems) {
                    break;
                }
                const auto cleaned = ActionItemText::candidate(sentence.text);
                if (!cleaned) {
                    continue;
                }
                // Places the sentence in proportion within its utterance: from 10 to 20 seconds, a
                // fraction of 0.25 gives 12.5.
                const double offset = utterance.start + duration * sentence.fraction;
                std::string matchKey = ActionItemText::normalizedForMatching(*cleaned);
                // Must come before the counter below: a dropped duplicate uses up no occurrence
                // number, which would shift the ids of later repeats.
                if (isDuplicate(items, matchKey, offset)) {
                    continue;
                }
                const std::string key = document.sourceID + "|" + matchKey;
                // Numbers repeats of the same words within one source from 0, so a repeat more
                // than three seconds later gets an id of its own.
                const std::int64_t occurrence = occurrences[key]++;

                ActionItem item;
                item.id = ActionItemText::extractedItemIdentifier(key + "|" + std::to_string(occurrence));
                item.origin = ActionItem::Origin::extracted;
                item.text = *cleaned;
                item.owner = ownerOf(utterance, fromMicrophone);
                item.sourceID = document.sourceID;
                item.offset = toMilliseconds(offset);
                item.dueDate = parser.dueDate(*cleaned);
                // Moved only here, after the duplicate test and `key` have read it.
                item.matchKey = std::move(matchKey);
                item.createdAt = now;
                items.push_back(std::move(item));
            }
        }
    }
    // Sorting follows the cap, so a full list holds the first 500 items processed, not the 500
    // earliest by offset.
    return ActionItemMerge::ordered(std::move(items));
}

std::optional<std::string> ActionItemExtractor::candidate(std::string_view sentence) {
    return ActionItemText::candidate(sentence);
}

} // namespace mirvak
