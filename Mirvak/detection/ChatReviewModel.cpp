/*
 * Turns an asynchronous chat read into property changes on the GUI thread. Both load() overloads
 * meet in the one that takes a Read: it numbers the load, starts the read and hands
 * continueOnGuiThread a continuation. That continuation checks the number and the stop token
 * before it touches the properties, and then settles the future load() returned.
 */
#include "Mirvak/detection/ChatReviewModel.h"

#include "Mirvak/catalog/CatalogService.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "MirvakCore/platform/Error.h"

#include <memory>
#include <utility>

namespace mirvak {

ChatReviewModel::ChatReviewModel(QObject* parent) : QObject(parent) {}

ChatReviewModel::Read ChatReviewModel::readOf(CatalogService& catalogService) {
    // Captured by reference: the service must outlive every call of the returned Read.
    return [&catalogService](const ArchiveEntry& entry, std::stop_token stop) {
        return catalogService.chatMessages(entry, std::move(stop));
    };
}

std::future<bool> ChatReviewModel::load(const ArchiveEntry& entry, CatalogService& catalogService,
                                        std::stop_token stop) {
    return load(entry, readOf(catalogService), std::move(stop));
}

std::future<bool> ChatReviewModel::load(const ArchiveEntry& entry, const Read& read, std::stop_token stop) {
    if (meetingID_ != entry.id()) {
        setMeetingID(entry.id());
        setMessages({});
        setProblem(std::nullopt);
    }
    // With loads 1 and 2 under way generation_ is 2, so the outcome of load 1 fails the comparison
    // below, whichever read finishes first.
    const std::uint64_t generation = ++generation_;
    // Shared, because a captured std::promise would make the lambda below move-only.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> finished = done->get_future();

    std::future<std::vector<ChatMessage>> reading;
    try {
        reading = read(entry, stop);
    } catch (...) {
        // A read that throws before it returns a future becomes a failed future, so both kinds of
        // failure take the same path through the continuation.
        std::promise<std::vector<ChatMessage>> failed;
        failed.set_exception(std::current_exception());
        reading = failed.get_future();
    }
    continueOnGuiThread(this, std::move(reading),
                        [this, generation, stop, done](std::future<std::vector<ChatMessage>> ready) {
                            if (stop.stop_requested() || generation != generation_) {
                                done->set_value(false);
                                return;
                            }
                            try {
                                setMessages(ready.get());
                                setProblem(std::nullopt);
                            } catch (const CancellationError&) {
                                done->set_value(false);
                                return;
                            } catch (...) {
                                setMessages({});
                                setProblem(std::string(problemPrefix) +
                                           describe(std::current_exception()));
                            }
                            done->set_value(true);
                        });
    return finished;
}

void ChatReviewModel::setMessages(std::vector<ChatMessage> messages) {
    if (messages != messages_) {
        messages_ = std::move(messages);
        emit changed();
    }
}

void ChatReviewModel::setProblem(std::optional<std::string> problem) {
    if (problem != problem_) {
        problem_ = std::move(problem);
        emit changed();
    }
}

void ChatReviewModel::setMeetingID(std::optional<std::string> meetingID) {
    if (meetingID != meetingID_) {
        meetingID_ = std::move(meetingID);
        emit changed();
    }
}

} // namespace mirvak
