#include "MirvakCore/search/SemanticIndex.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

namespace mirvak {

namespace {
// Lanes of one SIMD step: one chunk per lane. GCC lowers the vector type to
// whatever the target has (two SSE registers without AVX); the arithmetic
// is lane-wise, so each lane's sum is the plain sequential sum.
constexpr std::size_t lanes = 8;
typedef float Lanes __attribute__((vector_size(lanes * sizeof(float))));
} // namespace

// One meeting as the index keeps it: the passages' fields, and the vectors
// in column blocks, one block per vector length.
struct SemanticIndex::StoredMeeting {
    struct Origin {
        std::string sourceID;
        std::string transcriptID;
    };
    struct Passage {
        double start = 0;
        double end = 0;
        std::string text;
        std::int64_t wordCount = 0;
        std::uint32_t origin = 0;
        SemanticLanguage language = SemanticLanguage::english;
    };
    struct Block {
        std::size_t length = 0;                  // components of each vector
        std::vector<std::uint32_t> chunks;       // chunk positions, ascending
        std::size_t stride = 0;                  // chunk count rounded up to whole lanes
        std::vector<Lanes> columns;              // column d at [d * stride / lanes], zero-padded
        std::vector<SemanticLanguage> languages; // of each chunk, beside `chunks`
        unsigned languageMask = 0;
    };

    std::string meetingID;
    std::string revision;
    std::string modelIdentity;
    std::vector<Origin> origins;
    std::vector<Passage> passages;
    std::vector<Block> blocks;
    unsigned languageMask = 0;

    explicit StoredMeeting(SemanticMeetingIndex&& index);
    SemanticMeetingIndex rebuilt() const;
};

namespace {

unsigned languageBit(SemanticLanguage language) {
    return 1u << static_cast<unsigned>(language);
}

} // namespace

SemanticIndex::StoredMeeting::StoredMeeting(SemanticMeetingIndex&& index)
    : meetingID(std::move(index.meetingID)),
      revision(std::move(index.revision)),
      modelIdentity(std::move(index.modelIdentity)) {
    std::map<std::pair<std::string, std::string>, std::uint32_t> originIndex;
    std::map<std::size_t, std::size_t> blockOfLength;
    passages.reserve(index.chunks.size());
    for (std::size_t i = 0; i < index.chunks.size(); ++i) {
        SemanticChunk& chunk = index.chunks[i];
        auto key = std::make_pair(chunk.passage.sourceID, chunk.passage.transcriptID);
        auto [origin, inserted] = originIndex.emplace(key, static_cast<std::uint32_t>(origins.size()));
        if (inserted) {
            origins.push_back({std::move(key.first), std::move(key.second)});
        }
        passages.push_back({chunk.passage.start, chunk.passage.end, std::move(chunk.passage.text),
                            chunk.passage.wordCount, origin->second, chunk.language});
        languageMask |= languageBit(chunk.language);
        auto [block, added] = blockOfLength.emplace(chunk.vector.size(), blocks.size());
        if (added) {
            blocks.push_back(Block{});
            blocks.back().length = chunk.vector.size();
        }
        blocks[block->second].chunks.push_back(static_cast<std::uint32_t>(i));
        blocks[block->second].languages.push_back(chunk.language);
        blocks[block->second].languageMask |= languageBit(chunk.language);
    }
    for (Block& block : blocks) {
        block.stride = (block.chunks.size() + lanes - 1) / lanes * lanes;
        block.columns.assign(block.length * block.stride / lanes, Lanes{});
        float* columns = reinterpret_cast<float*>(block.columns.data());
        for (std::size_t c = 0; c < block.chunks.size(); ++c) {
            const std::vector<float>& vector = index.chunks[block.chunks[c]].vector;
            for (std::size_t d = 0; d < block.length; ++d) {
                columns[d * block.stride + c] = vector[d];
            }
        }
    }
}

SemanticMeetingIndex SemanticIndex::StoredMeeting::rebuilt() const {
    SemanticMeetingIndex index{meetingID, revision, modelIdentity, {}};
    index.chunks.resize(passages.size());
    for (std::size_t i = 0; i < passages.size(); ++i) {
        const Passage& p = passages[i];
        index.chunks[i].passage = SemanticPassage{origins[p.origin].sourceID, origins[p.origin].transcriptID,
                                                  p.start, p.end, p.text, p.wordCount};
        index.chunks[i].language = p.language;
    }
    for (const Block& block : blocks) {
        const float* columns = reinterpret_cast<const float*>(block.columns.data());
        for (std::size_t c = 0; c < block.chunks.size(); ++c) {
            std::vector<float>& vector = index.chunks[block.chunks[c]].vector;
            vector.resize(block.length);
            for (std::size_t d = 0; d < block.length; ++d) {
                vector[d] = columns[d * block.stride + c];
            }
        }
    }
    return index;
}

SemanticIndex::SemanticIndex(std::vector<SemanticMeetingIndex> meetings) : SemanticIndex() {
    for (SemanticMeetingIndex& meeting : meetings) {
        replace(std::move(meeting));
    }
}

void SemanticIndex::replace(SemanticMeetingIndex meeting) {
    auto stored = std::make_shared<const StoredMeeting>(std::move(meeting));
    auto& slot = meetings_[stored->meetingID];
    if (slot) {
        passageCount_ -= static_cast<std::int64_t>(slot->passages.size());
    }
    passageCount_ += static_cast<std::int64_t>(stored->passages.size());
    slot = std::move(stored);
    scan_ = std::make_shared<ScanCache>();
}

void SemanticIndex::remove(const std::string& meetingID) {
    const auto found = meetings_.find(meetingID);
    if (found != meetings_.end()) {
        passageCount_ -= static_cast<std::int64_t>(found->second->passages.size());
        meetings_.erase(found);
        scan_ = std::make_shared<ScanCache>();
    }
}

std::set<std::string> SemanticIndex::meetingIDs() const {
    std::set<std::string> ids;
    for (const auto& entry : meetings_) {
        ids.insert(ids.end(), entry.first);
    }
    return ids;
}

std::optional<SemanticIndex::MeetingSummary> SemanticIndex::summary(const std::string& meetingID) const {
    const auto found = meetings_.find(meetingID);
    if (found == meetings_.end()) {
        return std::nullopt;
    }
    return MeetingSummary{found->second->revision, found->second->modelIdentity,
                          static_cast<std::int64_t>(found->second->passages.size())};
}

std::optional<SemanticMeetingIndex> SemanticIndex::meeting(const std::string& meetingID) const {
    const auto found = meetings_.find(meetingID);
    if (found == meetings_.end()) {
        return std::nullopt;
    }
    return found->second->rebuilt();
}

std::set<SemanticLanguage> SemanticIndex::languages(const std::optional<std::set<std::string>>& meetingIDs) const {
    unsigned mask = 0;
    if (meetingIDs) {
        for (const std::string& id : *meetingIDs) {
            const auto found = meetings_.find(id);
            if (found != meetings_.end()) {
                mask |= found->second->languageMask;
            }
        }
    } else {
        for (const auto& entry : meetings_) {
            mask |= entry.second->languageMask;
        }
    }
    std::set<SemanticLanguage> result;
    for (SemanticLanguage language : allSemanticLanguages) {
        if (mask & languageBit(language)) {
            result.insert(language);
        }
    }
    return result;
}

namespace {

using StoredMeeting = SemanticIndex::StoredMeeting;

struct Candidate {
    float score;
    std::uint32_t meeting; // position among the selected meetings, which are in id order
    std::uint32_t chunk;
    std::uint32_t order; // position in the order of scoring, the final tie-break
};

// The query of one language, reduced to its non-zero components.
struct SparseQuery {
    SemanticLanguage language;
    const SemanticQueryVector* query;
    std::vector<std::uint32_t> dimensions; // ascending
};

// What the scoring reads of one block of one meeting, kept side by side
// with the other blocks' so that going over every meeting does not chase
// pointers from meeting to block to columns.
struct ScanEntry {
    const StoredMeeting::Block* block;
    const Lanes* columns;
    std::size_t groups; // lane groups of a column
    std::size_t length;
    std::size_t chunkCount;
    std::uint32_t meeting; // position in the scan's meeting list
    unsigned languageMask;
};

bool scans(const ScanEntry& entry, const SparseQuery& sparse) {
    return (entry.languageMask & languageBit(sparse.language)) && sparse.query->vector.size() == entry.length;
}

void scoreEntry(const ScanEntry& entry, const std::vector<SparseQuery>& queries, float minimumScore,
                std::vector<Lanes>& sums, std::vector<Candidate>& out) {
    const StoredMeeting::Block& block = *entry.block;
    for (const SparseQuery& sparse : queries) {
        if (!scans(entry, sparse)) {
            continue;
        }
        const std::size_t groups = entry.groups;
        // The columns a query needs lie far apart; asking for all of them
        // first lets the memory system fetch them side by side instead of
        // one miss after another. (Kept inline: moved into a function of
        // its own, the prefetches look free of effects and are dropped.)
        constexpr std::size_t cacheLine = 64;
        for (std::uint32_t d : sparse.dimensions) {
            const char* column = reinterpret_cast<const char*>(entry.columns + d * groups);
            for (std::size_t offset = 0; offset < groups * sizeof(Lanes); offset += cacheLine) {
                __builtin_prefetch(column + offset, 0, 1);
            }
        }
        sums.assign(groups, Lanes{});
        for (std::uint32_t d : sparse.dimensions) {
            const float q = sparse.query->vector[d];
            const Lanes* column = entry.columns + d * groups;
            for (std::size_t g = 0; g < groups; ++g) {
                sums[g] += q * column[g];
            }
        }
        // The block's own language list, not the passages, is read here:
        // it is a few bytes a chunk where a passage is a cache line.
        const float* similarities = reinterpret_cast<const float*>(sums.data());
        const bool oneLanguage = entry.languageMask == languageBit(sparse.language);
        for (std::size_t c = 0; c < entry.chunkCount; ++c) {
            if (!oneLanguage && block.languages[c] != sparse.language) {
                continue;
            }
            const float score = sparse.query->score(similarities[c]);
            if (std::isfinite(score) && score >= minimumScore) {
                out.push_back({score, entry.meeting, block.chunks[c], 0});
            }
        }
    }
}

void scoreEntries(const std::vector<ScanEntry>& entries, std::size_t begin, std::size_t end,
                  const std::vector<SparseQuery>& queries, float minimumScore, std::vector<Candidate>& out) {
    std::vector<Lanes> sums;
    for (std::size_t i = begin; i < end; ++i) {
        scoreEntry(entries[i], queries, minimumScore, sums, out);
    }
}

} // namespace

// The meetings of a search in id order (the collection order) and their
// blocks as scan entries.
struct SemanticIndex::ScanTable {
    std::vector<std::shared_ptr<const StoredMeeting>> meetings;
    std::vector<ScanEntry> entries;
    std::size_t passages = 0;

    void add(const std::shared_ptr<const StoredMeeting>& meeting) {
        const auto position = static_cast<std::uint32_t>(meetings.size());
        meetings.push_back(meeting);
        passages += meeting->passages.size();
        for (const StoredMeeting::Block& block : meeting->blocks) {
            entries.push_back(ScanEntry{&block, block.columns.data(), block.stride / lanes, block.length,
                                        block.chunks.size(), position, block.languageMask});
        }
    }
};

// The scan table of all meetings, made by the first search that needs it.
// An index shares it with its copies until one of them changes, which then
// starts a cache of its own.
struct SemanticIndex::ScanCache {
    std::mutex mutex;
    std::shared_ptr<const ScanTable> table;
};

SemanticIndex::SemanticIndex() : scan_(std::make_shared<ScanCache>()) {}

SemanticIndex::~SemanticIndex() = default;
SemanticIndex::SemanticIndex(const SemanticIndex&) = default;
SemanticIndex::SemanticIndex(SemanticIndex&&) noexcept = default;
SemanticIndex& SemanticIndex::operator=(const SemanticIndex&) = default;
SemanticIndex& SemanticIndex::operator=(SemanticIndex&&) noexcept = default;

std::shared_ptr<const SemanticIndex::ScanTable> SemanticIndex::allMeetingsScan() const {
    auto make = [this] {
        auto table = std::make_shared<ScanTable>();
        table->meetings.reserve(meetings_.size());
        for (const auto& entry : meetings_) {
            table->add(entry.second);
        }
        return table;
    };
    if (!scan_) {
        return make(); // moved from: nothing to keep it in
    }
    const std::lock_guard lock(scan_->mutex);
    if (!scan_->table) {
        scan_->table = make();
    }
    return scan_->table;
}

std::vector<SemanticSearchResult> SemanticIndex::search(const std::map<SemanticLanguage, SemanticQueryVector>& queries,
                                                        const std::optional<std::set<std::string>>& meetingIDs,
                                                        const SemanticSearchOptions& options) const {
    std::vector<SparseQuery> sparse;
    for (const auto& [language, query] : queries) {
        SparseQuery reduced{language, &query, {}};
        for (std::size_t d = 0; d < query.vector.size(); ++d) {
            if (query.vector[d] != 0.0f) {
                reduced.dimensions.push_back(static_cast<std::uint32_t>(d));
            }
        }
        sparse.push_back(std::move(reduced));
    }
    if (sparse.empty()) {
        return {};
    }

    std::shared_ptr<const ScanTable> scan;
    if (meetingIDs) {
        auto some = std::make_shared<ScanTable>();
        for (const std::string& id : *meetingIDs) {
            const auto found = meetings_.find(id);
            if (found != meetings_.end()) {
                some->add(found->second);
            }
        }
        scan = std::move(some);
    } else {
        scan = allMeetingsScan();
    }
    const std::vector<ScanEntry>& entries = scan->entries;

    std::vector<Candidate> candidates;
    constexpr std::size_t passagesPerThread = 50'000;
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(
        {maximumThreads_, std::max(1u, std::thread::hardware_concurrency()), scan->passages / passagesPerThread + 1,
         entries.empty() ? 1 : entries.size()}));
    if (threads <= 1) {
        scoreEntries(entries, 0, entries.size(), sparse, options.minimumScore, candidates);
    } else {
        // Contiguous slices of about equal passage counts, merged in order.
        std::vector<std::size_t> bounds{0};
        std::size_t running = 0;
        for (std::size_t i = 0; i < entries.size() && bounds.size() < threads; ++i) {
            running += entries[i].chunkCount;
            if (running * threads >= scan->passages * bounds.size()) {
                bounds.push_back(i + 1);
            }
        }
        if (bounds.back() != entries.size()) {
            bounds.push_back(entries.size());
        }
        std::vector<std::vector<Candidate>> parts(bounds.size() - 1);
        {
            std::vector<std::jthread> workers;
            for (std::size_t part = 0; part < parts.size(); ++part) {
                workers.emplace_back([&, part] {
                    scoreEntries(entries, bounds[part], bounds[part + 1], sparse, options.minimumScore, parts[part]);
                });
            }
        }
        for (auto& part : parts) {
            candidates.insert(candidates.end(), part.begin(), part.end());
        }
    }

    for (std::size_t i = 0; i < candidates.size(); ++i) {
        candidates[i].order = static_cast<std::uint32_t>(i);
    }
    const auto& selected = scan->meetings;
    auto passage = [&](const Candidate& c) -> const StoredMeeting::Passage& {
        return selected[c.meeting]->passages[c.chunk];
    };
    // Score descending, then meeting id, start and source id ascending, then
    // the order of scoring: a total order, so sorting by it gives what a
    // stable sort by the first four keys gives.
    auto precedes = [&](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) {
            return a.score > b.score;
        }
        if (a.meeting != b.meeting) {
            return a.meeting < b.meeting;
        }
        const auto& pa = passage(a);
        const auto& pb = passage(b);
        if (pa.start != pb.start) {
            return pa.start < pb.start;
        }
        const std::string& sa = selected[a.meeting]->origins[pa.origin].sourceID;
        const std::string& sb = selected[b.meeting]->origins[pb.origin].sourceID;
        if (sa != sb) {
            return sa < sb;
        }
        return a.order < b.order;
    };

    // Selection: at most `limit`, at most `maximumPerMeeting` a meeting, no
    // overlaps within a meeting. It rarely looks far down the ranking, so
    // the ranking is sorted a batch at a time, as far as the selection
    // reaches, instead of all at once.
    std::map<std::uint32_t, std::vector<Candidate>> accepted;
    std::vector<std::uint32_t> meetingOrder;
    std::int64_t count = 0;
    std::size_t sorted = 0;
    std::size_t batch = 256;
    while (batch < 4 * static_cast<std::size_t>(std::min<std::int64_t>(options.limit, 1 << 20))) {
        batch *= 2;
    }
    for (std::size_t next = 0; next < candidates.size() && count < options.limit; ++next) {
        if (next == sorted) {
            const auto from = candidates.begin() + static_cast<std::ptrdiff_t>(sorted);
            const std::size_t end = std::min(candidates.size(), sorted + batch);
            const auto to = candidates.begin() + static_cast<std::ptrdiff_t>(end);
            if (to != candidates.end()) {
                std::nth_element(from, to, candidates.end(), precedes);
            }
            std::sort(from, to, precedes);
            sorted = end;
            batch *= 2;
        }
        const Candidate& candidate = candidates[next];
        auto& mine = accepted[candidate.meeting];
        if (static_cast<std::int64_t>(mine.size()) >= options.maximumPerMeeting) {
            continue;
        }
        const auto& p = passage(candidate);
        const bool overlaps = std::any_of(mine.begin(), mine.end(), [&](const Candidate& other) {
            const auto& o = passage(other);
            return p.start < o.end + options.overlapTolerance && o.start < p.end + options.overlapTolerance;
        });
        if (overlaps) {
            continue;
        }
        if (mine.empty()) {
            meetingOrder.push_back(candidate.meeting);
        }
        mine.push_back(candidate);
        ++count;
    }

    std::vector<SemanticSearchResult> results;
    results.reserve(static_cast<std::size_t>(count));
    for (const std::uint32_t position : meetingOrder) {
        const StoredMeeting& meeting = *selected[position];
        for (const Candidate& candidate : accepted[position]) {
            const auto& p = passage(candidate);
            const auto& origin = meeting.origins[p.origin];
            results.push_back(SemanticSearchResult{meeting.meetingID, origin.sourceID, origin.transcriptID, p.start,
                                                   p.end, p.text, candidate.score, p.language});
        }
    }
    return results;
}

} // namespace mirvak
