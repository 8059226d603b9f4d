#pragma once

#include "MirvakCore/detection/ChatMessage.h"

#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The texts and numbers of the review's chat panel, as plain functions so
// that they are tested without a display.
struct ChatMessagesViewRules {
    ChatMessagesViewRules() = delete;

    static constexpr std::string_view title = "Chat";
    static constexpr std::string_view symbol = "bubble.left.and.bubble.right.fill";
    static constexpr std::string_view problemSymbol = "exclamationmark.triangle.fill";
    static constexpr std::string_view unknownSender = "Unknown sender";
    static constexpr std::string_view playHint = "Plays the recording from this message";
    static constexpr std::string_view copyMessage = "Copy Message";
    static constexpr std::string_view backfilledNote =
        "Messages marked \u2264 were already in the chat when Mirvak started reading it, so they were sent at or "
        "before that time.";
    // How long before a message its playback starts, so that what led to it
    // is heard too.
    static constexpr double playLead = 2;

    // The message's time in the recording as a marked moment shows it
    // ("1:15", "1:02:05"), after "≤ " when the message was already in the
    // chat when reading began.
    static std::string timeText(const ChatMessage& message);
    static std::string author(const ChatMessage& message);
    // Where a click plays from: `playLead` seconds early, never before 0.
    static double playOffset(double offset);
    // "Play from 1:15".
    static std::string helpText(const ChatMessage& message);
    // "Ana at 1:15: hello".
    static std::string accessibleName(const ChatMessage& message);
    // The note about earlier messages shows only below a backfilled one.
    static bool showsBackfilledNote(const std::vector<ChatMessage>& messages);
};

} // namespace mirvak
