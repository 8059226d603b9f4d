#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/detection/ChatMessage.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class CatalogService;

// The captured chat of the meeting a review screen shows: its messages in
// stored order, the failure text of the last load, and the meeting they
// belong to. Each property notifies (`changed()`) only when its value
// differs from the old one.
//
// A load of another meeting empties the messages and the problem at once,
// before anything is read, so the rows of the previous meeting never stand
// beside the new title; a load of the same meeting keeps what is shown
// until the new list arrives. The chat is read on the catalog service's
// executor; its outcome is applied on the GUI thread unless the load's
// stop token was asked to stop or a newer load started meanwhile, so an
// overtaken load leaves no trace. A cancellation never becomes a problem;
// any other failure empties the messages and sets the problem to "Chat
// could not be read: " and the failure's description. The model does not
// watch the sidecar: chat written later shows after the next load.
//
// Threading: GUI thread only.
class ChatReviewModel : public QObject {
    Q_OBJECT

public:
    // The read behind a load: the catalog service's, unless a test
    // scripts it.
    using Read = std::function<std::future<std::vector<ChatMessage>>(const ArchiveEntry&, std::stop_token)>;

    static constexpr std::string_view problemPrefix = "Chat could not be read: ";

    explicit ChatReviewModel(QObject* parent = nullptr);

    const std::vector<ChatMessage>& messages() const { return messages_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<std::string>& meetingID() const { return meetingID_; }
    // Whether a review shows the chat section: a message or a problem.
    bool hasContent() const { return !messages_.empty() || problem_.has_value(); }

    // Loads the chat of `entry`. The future is ready once the outcome was
    // applied (true) or dropped as stale or cancelled (false); it holds no
    // error unless the model went away first (a broken promise).
    std::future<bool> load(const ArchiveEntry& entry, CatalogService& catalogService, std::stop_token stop = {});
    std::future<bool> load(const ArchiveEntry& entry, const Read& read, std::stop_token stop = {});

    static Read readOf(CatalogService& catalogService);

signals:
    void changed();

private:
    void setMessages(std::vector<ChatMessage> messages);
    void setProblem(std::optional<std::string> problem);
    void setMeetingID(std::optional<std::string> meetingID);

    std::vector<ChatMessage> messages_;
    std::optional<std::string> problem_;
    std::optional<std::string> meetingID_;
    // Counts loads, so that only the newest one applies its outcome.
    std::uint64_t generation_ = 0;
};

} // namespace mirvak
