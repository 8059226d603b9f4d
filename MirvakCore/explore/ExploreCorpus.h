#pragma once

#include "MirvakCore/explore/ExploreMeeting.h"
#include "MirvakCore/explore/ExploreMoment.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {

// Every finished meeting of one build, newest first, with the problems met
// while reading them. Built in one piece and replaced as a whole by the
// next build; it shares its meetings (immutable) with the loader's cache,
// so copying a corpus copies pointers.
class ExploreCorpus {
public:
    using MeetingPointer = std::shared_ptr<const ExploreMeeting>;

    ExploreCorpus() = default;
    // Sorts the meetings into corpus order (descending start, equal starts
    // by descending id, stable), keeps the problems as given and indexes
    // the ids. Two meetings with one id (a folder copied inside the
    // library) both stay; the index and `meeting` give the first of them in
    // corpus order.
    ExploreCorpus(std::vector<MeetingPointer> meetings, std::vector<std::string> problems);
    // The same over meetings given by value.
    static ExploreCorpus of(std::vector<ExploreMeeting> meetings, std::vector<std::string> problems);

    // No meetings, no problems, an empty index; built once.
    static const ExploreCorpus& empty();

    const std::vector<MeetingPointer>& meetings() const { return meetings_; }
    const std::vector<std::string>& problems() const { return problems_; }
    // Meeting id to its position in `meetings`.
    const std::map<std::string, std::int64_t>& index() const { return index_; }

    // The meetings that have at least one utterance.
    std::int64_t transcribedCount() const;
    // The meeting of `id`, or null.
    const ExploreMeeting* meeting(const std::string& id) const;
    // The moment's meeting's context(moment.offset, radius); empty when the
    // corpus has no such meeting.
    std::vector<ExploreUtterance> context(const ExploreMoment& moment, std::int64_t radius) const;
    // For every term key, the number of meetings whose features hold it.
    // Worked out on every call.
    std::map<std::string, std::int64_t> termDocumentFrequency() const;

    // Equal meetings (by value), problems and index.
    bool operator==(const ExploreCorpus& other) const;

private:
    std::vector<MeetingPointer> meetings_;
    std::vector<std::string> problems_;
    std::map<std::string, std::int64_t> index_;
};

} // namespace mirvak
