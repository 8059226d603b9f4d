#include "Mirvak/detection-views/ChatMessagesViewRules.h"

#include "MirvakCore/artifacts/MomentMarker.h"

#include <algorithm>

namespace mirvak {

std::string ChatMessagesViewRules::timeText(const ChatMessage& message) {
    // A marker of its own, so the time reads as a marked moment's does; its
    // id plays no part in the text, so none is drawn for it.
    const MomentMarker marker{{}, message.offset, {}, {}};
    const std::string time = marker.timestamp();
    return message.backfilled ? "\u2264 " + time : time;
}

std::string ChatMessagesViewRules::author(const ChatMessage& message) {
    return message.author ? *message.author : std::string(unknownSender);
}

double ChatMessagesViewRules::playOffset(double offset) {
    return std::max(0.0, offset - playLead);
}

std::string ChatMessagesViewRules::helpText(const ChatMessage& message) {
    return "Play from " + timeText(message);
}

std::string ChatMessagesViewRules::accessibleName(const ChatMessage& message) {
    return author(message) + " at " + timeText(message) + ": " + message.text;
}

bool ChatMessagesViewRules::showsBackfilledNote(const std::vector<ChatMessage>& messages) {
    return std::any_of(messages.begin(), messages.end(), [](const ChatMessage& message) { return message.backfilled; });
}

} // namespace mirvak
