#include "MirvakCore/search/SemanticIndex.h"

#include <algorithm>
#include <cmath>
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

SemanticIndex::SemanticIndex(std::vector<SemanticMeetingIndex> meetings) {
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
}

void SemanticIndex::remove(const std::string& meetingID) {
    const auto found = meetings_.find(meetingID);
    if (found != meetings_.end()) {
        passageCount_ -= static_cast<std::int64_t>(found->second->passages.size());
        meetings_.erase(found);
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
    const StoredMeeting* meeting;
    std::uint32_t chunk;
};

// The query of one language, reduced to its non-zero components.
struct SparseQuery {
    SemanticLanguage language;
    const SemanticQueryVector* query;
    std::vector<std::uint32_t> dimensions; // ascending
};

void scoreMeeting(const StoredMeeting& meeting, const std::vector<SparseQuery>& queries, float minimumScore,
                  std::vector<Lanes>& sums, std::vector<Candidate>& out) {
    for (const auto& block : meeting.blocks) {
        for (const SparseQuery& sparse : queries) {
            if (!(block.languageMask & languageBit(sparse.language)) || sparse.query->vector.size() != block.length) {
                continue;
            }
            const std::size_t groups = block.stride / lanes;
            // The columns a query needs lie far apart; asking for all of
            // them first lets the memory system fetch them side by side
            // instead of one miss after another.
            constexpr std::size_t cacheLine = 64;
            for (std::uint32_t d : sparse.dimensions) {
                const char* column = reinterpret_cast<const char*>(block.columns.data() + d * groups);
                for (std::size_t offset = 0; offset < groups * sizeof(Lanes); offset += cacheLine) {
                    __builtin_prefetch(column + offset, 0, 1);
                }
            }
            sums.assign(groups, Lanes{});
            for (std::uint32_t d : sparse.dimensions) {
                const float q = sparse.query->vector[d];
                const Lanes* column = block.columns.data() + d * groups;
                for (std::size_t g = 0; g < groups; ++g) {
                    sums[g] += q * column[g];
                }
            }
            // The block's own language list, not the passages, is read here:
            // it is a few bytes a chunk where a passage is a cache line.
            const float* similarities = reinterpret_cast<const float*>(sums.data());
            const bool oneLanguage = block.languageMask == languageBit(sparse.language);
            for (std::size_t c = 0; c < block.chunks.size(); ++c) {
                if (!oneLanguage && block.languages[c] != sparse.language) {
                    continue;
                }
                const float score = sparse.query->score(similarities[c]);
                if (std::isfinite(score) && score >= minimumScore) {
                    out.push_back({score, &meeting, block.chunks[c]});
                }
            }
        }
    }
}

} // namespace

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

    // The selected meetings in ascending id order: the collection order.
    std::vector<const StoredMeeting*> selected;
    std::size_t selectedPassages = 0;
    auto select = [&](const StoredMeeting& meeting) {
        selected.push_back(&meeting);
        selectedPassages += meeting.passages.size();
    };
    if (meetingIDs) {
        for (const std::string& id : *meetingIDs) {
            const auto found = meetings_.find(id);
            if (found != meetings_.end()) {
                select(*found->second);
            }
        }
    } else {
        for (const auto& entry : meetings_) {
            select(*entry.second);
        }
    }

    std::vector<Candidate> candidates;
    constexpr std::size_t passagesPerThread = 50'000;
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(
        {maximumThreads_, std::max(1u, std::thread::hardware_concurrency()), selectedPassages / passagesPerThread + 1,
         selected.size() == 0 ? 1 : selected.size()}));
    if (threads <= 1) {
        std::vector<Lanes> sums;
        for (const StoredMeeting* meeting : selected) {
            scoreMeeting(*meeting, sparse, options.minimumScore, sums, candidates);
        }
    } else {
        // Contiguous slices of about equal passage counts, merged in order.
        std::vector<std::size_t> bounds{0};
        std::size_t running = 0;
        for (std::size_t i = 0; i < selected.size() && bounds.size() < threads; ++i) {
            running += selected[i]->passages.size();
            if (running * threads >= selectedPassages * bounds.size()) {
                bounds.push_back(i + 1);
            }
        }
        if (bounds.back() != selected.size()) {
            bounds.push_back(selected.size());
        }
        std::vector<std::vector<Candidate>> parts(bounds.size() - 1);
        {
            std::vector<std::jthread> workers;
            for (std::size_t part = 0; part < parts.size(); ++part) {
                workers.emplace_back([&, part] {
                    std::vector<Lanes> sums;
                    for (std::size_t i = bounds[part]; i < bounds[part + 1]; ++i) {
                        scoreMeeting(*selected[i], sparse, options.minimumScore, sums, parts[part]);
                    }
                });
            }
        }
        for (auto& part : parts) {
            candidates.insert(candidates.end(), part.begin(), part.end());
        }
    }

    auto passage = [](const Candidate& c) -> const StoredMeeting::Passage& { return c.meeting->passages[c.chunk]; };
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) {
            return a.score > b.score;
        }
        if (a.meeting != b.meeting) {
            const int order = a.meeting->meetingID.compare(b.meeting->meetingID);
            if (order != 0) {
                return order < 0;
            }
        }
        const auto& pa = passage(a);
        const auto& pb = passage(b);
        if (pa.start != pb.start) {
            return pa.start < pb.start;
        }
        return a.meeting->origins[pa.origin].sourceID < b.meeting->origins[pb.origin].sourceID;
    });

    // Selection: at most `limit`, at most `maximumPerMeeting` a meeting, no
    // overlaps within a meeting.
    std::map<const StoredMeeting*, std::vector<const Candidate*>> accepted;
    std::vector<const StoredMeeting*> meetingOrder;
    std::int64_t count = 0;
    for (const Candidate& candidate : candidates) {
        if (count >= options.limit) {
            break;
        }
        auto& mine = accepted[candidate.meeting];
        if (static_cast<std::int64_t>(mine.size()) >= options.maximumPerMeeting) {
            continue;
        }
        const auto& p = passage(candidate);
        const bool overlaps = std::any_of(mine.begin(), mine.end(), [&](const Candidate* other) {
            const auto& o = passage(*other);
            return p.start < o.end + options.overlapTolerance && o.start < p.end + options.overlapTolerance;
        });
        if (overlaps) {
            continue;
        }
        if (mine.empty()) {
            meetingOrder.push_back(candidate.meeting);
        }
        mine.push_back(&candidate);
        ++count;
    }

    std::vector<SemanticSearchResult> results;
    results.reserve(static_cast<std::size_t>(count));
    for (const StoredMeeting* meeting : meetingOrder) {
        for (const Candidate* candidate : accepted[meeting]) {
            const auto& p = passage(*candidate);
            const auto& origin = meeting->origins[p.origin];
            results.push_back(SemanticSearchResult{meeting->meetingID, origin.sourceID, origin.transcriptID, p.start,
                                                   p.end, p.text, candidate->score, p.language});
        }
    }
    return results;
}

} // namespace mirvak
