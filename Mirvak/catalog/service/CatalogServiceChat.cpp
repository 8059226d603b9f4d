// The chat panel's messages, read through the service so that the folder is
// proven to still hold the meeting on screen. No live-archive or state test:
// a meeting still recording shows the chat captured so far.

#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/detection/ChatArtifacts.h"

namespace mirvak {

std::future<std::vector<ChatMessage>> CatalogService::chatMessages(ArchiveEntry entry, std::stop_token stop) {
    return perform(std::move(stop), [this, entry = std::move(entry)](const Cancellation& cancellation) {
        return chatMessagesNow(entry, cancellation);
    });
}

std::vector<ChatMessage> CatalogService::chatMessagesNow(const ArchiveEntry& entry,
                                                         const Cancellation& cancellation) const {
    cancellation.check();
    if (Archive::read(entry.directory).id() != entry.meeting.id()) {
        throw CatalogError::invalid("The meeting is no longer available at this location.");
    }
    std::vector<ChatMessage> messages = ChatArtifacts::load(entry.directory);
    std::erase_if(messages, [&](const ChatMessage& message) { return message.meetingID != entry.meeting.id(); });
    return messages;
}

} // namespace mirvak
