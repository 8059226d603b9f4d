#pragma once

#include "MirvakCore/search/SemanticMeetingIndex.h"
#include "MirvakCore/search/SemanticSearchValues.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak {

// The meeting indexes of a library in memory, keyed by meeting id, and the
// search over them. A value: copies share the stored meetings, which never
// change once stored (replacing a meeting stores a new one).
//
// Vectors are kept per meeting as columns, one per dimension, each holding
// that component of every chunk side by side. A search visits only the
// dimensions in which the query is not zero, in ascending order, and adds
// one dimension to all chunks at once (a SIMD lane per chunk). Adding an
// exact zero product never changes a single-precision sum, so every
// similarity is bit for bit the plain dot product summed in index order,
// which the application and the MCP server therefore rank identically.
// Large searches split the meetings over threads and merge their candidates
// in meeting order, so the result does not depend on the thread count.
// What a search over all meetings reads of each is kept in one table, made
// by the first such search after a change; searches from several threads
// may share it.
class SemanticIndex {
public:
    // What the engine needs to know of one meeting without its vectors.
    struct MeetingSummary {
        std::string revision;
        std::string modelIdentity;
        std::int64_t chunkCount = 0;
    };

    SemanticIndex();
    // Each stored under its meeting id; for a repeated id the later wins.
    explicit SemanticIndex(std::vector<SemanticMeetingIndex> meetings);
    ~SemanticIndex();
    SemanticIndex(const SemanticIndex&);
    SemanticIndex(SemanticIndex&&) noexcept;
    SemanticIndex& operator=(const SemanticIndex&);
    SemanticIndex& operator=(SemanticIndex&&) noexcept;

    std::int64_t passageCount() const { return passageCount_; }
    std::int64_t meetingCount() const { return static_cast<std::int64_t>(meetings_.size()); }
    // Stores the meeting under its id, replacing an earlier one.
    void replace(SemanticMeetingIndex meeting);
    // Drops the meeting; nothing happens when it is absent.
    void remove(const std::string& meetingID);

    std::set<std::string> meetingIDs() const;
    std::optional<MeetingSummary> summary(const std::string& meetingID) const;
    // The meeting as it was stored, vectors included.
    std::optional<SemanticMeetingIndex> meeting(const std::string& meetingID) const;

    // The languages among the chunks of the given meetings (all meetings
    // when absent; none for an empty set).
    std::set<SemanticLanguage> languages(const std::optional<std::set<std::string>>& meetingIDs) const;

    // Scores every chunk of the selected meetings against the query vector
    // of its own language (chunks without one, or of another length, are
    // skipped), keeps finite scores of at least the minimum, sorts them by
    // score descending, then meeting id, start and source id ascending, and
    // picks at most `limit` results, at most `maximumPerMeeting` a meeting,
    // never two of one meeting that overlap within the tolerance. The
    // answer is grouped by meeting in the order of each meeting's best
    // result.
    std::vector<SemanticSearchResult> search(const std::map<SemanticLanguage, SemanticQueryVector>& queries,
                                             const std::optional<std::set<std::string>>& meetingIDs,
                                             const SemanticSearchOptions& options) const;

    // Threads a search may use; 1 makes every search sequential (the result
    // is the same either way).
    void setMaximumThreads(unsigned threads) { maximumThreads_ = threads == 0 ? 1 : threads; }

    struct StoredMeeting;
    struct ScanTable;
    struct ScanCache;

private:
    std::shared_ptr<const ScanTable> allMeetingsScan() const;

    std::map<std::string, std::shared_ptr<const StoredMeeting>> meetings_;
    std::shared_ptr<ScanCache> scan_;
    std::int64_t passageCount_ = 0;
    unsigned maximumThreads_ = 8;
};

} // namespace mirvak
