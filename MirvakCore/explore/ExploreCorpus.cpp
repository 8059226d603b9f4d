/*
 * Holds the meetings of one build in a fixed order and finds them by id. The constructor sets up
 * what the rest relies on: no null pointers, the newest start first, and an index from id to
 * position in that order. Lookups go through the index, while counts and term frequencies walk the
 * list.
 */
#include "MirvakCore/explore/ExploreCorpus.h"

#include <algorithm>

namespace mirvak {

ExploreCorpus::ExploreCorpus(std::vector<MeetingPointer> meetings, std::vector<std::string> problems)
    : meetings_(std::move(meetings)), problems_(std::move(problems)) {
    // Nulls go first: the sort, the index and the methods below read through the pointers
    // unchecked.
    meetings_.erase(std::remove(meetings_.begin(), meetings_.end(), nullptr), meetings_.end());
    std::stable_sort(meetings_.begin(), meetings_.end(), [](const MeetingPointer& a, const MeetingPointer& b) {
        if (a->startedAt != b->startedAt) {
            return b->startedAt < a->startedAt;
        }
        return b->id < a->id;
    });
    // try_emplace leaves an id it already holds alone, so the earlier position wins and the sort
    // has to be done by now.
    for (std::size_t p = 0; p < meetings_.size(); ++p) {
        index_.try_emplace(meetings_[p]->id, static_cast<std::int64_t>(p));
    }
}

ExploreCorpus ExploreCorpus::of(std::vector<ExploreMeeting> meetings, std::vector<std::string> problems) {
    std::vector<MeetingPointer> shared;
    shared.reserve(meetings.size());
    for (ExploreMeeting& meeting : meetings) {
        shared.push_back(std::make_shared<const ExploreMeeting>(std::move(meeting)));
    }
    return ExploreCorpus(std::move(shared), std::move(problems));
}

const ExploreCorpus& ExploreCorpus::empty() {
    static const ExploreCorpus corpus;
    return corpus;
}

std::int64_t ExploreCorpus::transcribedCount() const {
    return std::count_if(meetings_.begin(), meetings_.end(),
                         [](const MeetingPointer& meeting) { return meeting->isTranscribed(); });
}

const ExploreMeeting* ExploreCorpus::meeting(const std::string& id) const {
    const auto found = index_.find(id);
    return found == index_.end() ? nullptr : meetings_[static_cast<std::size_t>(found->second)].get();
}

std::vector<ExploreUtterance> ExploreCorpus::context(const ExploreMoment& moment, std::int64_t radius) const {
    const ExploreMeeting* found = meeting(moment.meetingID);
    return found == nullptr ? std::vector<ExploreUtterance>() : found->context(moment.offset, radius);
}

std::map<std::string, std::int64_t> ExploreCorpus::termDocumentFrequency() const {
    std::map<std::string, std::int64_t> result;
    for (const MeetingPointer& meeting : meetings_) {
        for (const auto& term : meeting->features.terms) {
            // Adds one per term entry, not the term's count within the meeting.
            ++result[std::string(term.first)];
        }
    }
    return result;
}

bool ExploreCorpus::operator==(const ExploreCorpus& other) const {
    // Compares the meetings behind the pointers; the four-iterator std::equal is false for lists
    // of unlike length.
    return problems_ == other.problems_ && index_ == other.index_ &&
           std::equal(meetings_.begin(), meetings_.end(), other.meetings_.begin(), other.meetings_.end(),
                      [](const MeetingPointer& a, const MeetingPointer& b) { return *a == *b; });
}

} // namespace mirvak
