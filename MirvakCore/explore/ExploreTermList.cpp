/*
 * Packs a meeting's terms into flat arrays and reads them back as views, by index or by key. Terms
 * enter through append, which records where each text and each run of positions ends; key and term
 * take the start from the preceding record. Because append keeps the keys strictly ascending, find
 * can search by halving, and at builds on find.
 */
#include "MirvakCore/explore/ExploreTermList.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace mirvak {
namespace {

std::uint32_t narrowed(std::size_t value) {
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("ExploreTermList: more than 4 GiB of terms");
    }
    return static_cast<std::uint32_t>(value);
}

std::int32_t position(std::int64_t utterance) {
    // A position that does not fit becomes −1 instead of wrapping round to a number that could
    // name a real utterance: 4294967301 could otherwise end up as 5.
    return utterance < 0 || utterance > std::numeric_limits<std::int32_t>::max() ? -1
                                                                                 : static_cast<std::int32_t>(utterance);
}

} // namespace

ExploreTermList::ExploreTermList(const std::map<std::string, Counted>& terms) {
    std::size_t bytes = 0;
    std::size_t positions = 0;
    // The first pass only adds up sizes, so that each array is allocated once before the second
    // pass fills it.
    for (const auto& [key, term] : terms) {
        bytes += key.size() + term.surface.size();
        positions += term.utterances.size();
    }
    bytes_.reserve(bytes);
    records_.reserve(terms.size());
    utterances_.reserve(positions);
    for (const auto& [key, term] : terms) {
        append(key, term.surface, term.count, term.utterances);
    }
}

ExploreTermList::ExploreTermList(std::initializer_list<std::pair<const std::string, Counted>> terms)
    : ExploreTermList(std::map<std::string, Counted>(terms)) {}

std::string_view ExploreTermList::key(std::size_t index) const {
    // With a first key "ab" and surface "abc", keyEnd is 2 and surfaceEnd 5, so the key at index 1
    // begins at byte 5. The index must be below size(), as records_ is read unchecked.
    const std::size_t begin = index == 0 ? 0 : records_[index - 1].surfaceEnd;
    return std::string_view(bytes_).substr(begin, records_[index].keyEnd - begin);
}

ExploreTermList::Term ExploreTermList::term(std::size_t index) const {
    const Record& record = records_[index];
    const std::size_t first = index == 0 ? 0 : records_[index - 1].utterancesEnd;
    return {std::string_view(bytes_).substr(record.keyEnd, record.surfaceEnd - record.keyEnd), record.count,
            std::span<const std::int32_t>(utterances_).subspan(first, record.utterancesEnd - first)};
}

ExploreTermList::const_iterator ExploreTermList::find(std::string_view wanted) const {
    std::size_t low = 0;
    std::size_t high = records_.size();
    // Keys before low are smaller than wanted and keys from high on are not, so the loop ends at
    // the first key that is not smaller.
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (key(middle) < wanted) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // When every key is smaller, or the list is empty, low equals the size; the bound must be
    // tested before key(low) is read.
    return low < records_.size() && key(low) == wanted ? const_iterator(this, low) : end();
}

ExploreTermList::Term ExploreTermList::at(std::string_view wanted) const {
    const const_iterator found = find(wanted);
    if (found == end()) {
        throw std::out_of_range("ExploreTermList::at: no such term");
    }
    return term(found.index());
}

bool ExploreTermList::append(std::string_view key, std::string_view surface, std::int64_t count,
                             std::span<const std::int64_t> utterances) {
    // The new key must be strictly greater, so a duplicate is refused too. The byte order used
    // here is also that of a std::map of strings, which is why the constructor's appends succeed.
    if (!records_.empty() && !(this->key(records_.size() - 1) < key)) {
        return false;
    }
    Record record;
    record.count = count;
    // All ends are worked out before any array changes, so a length_error leaves the list as it
    // was. With 10 bytes stored, key "plan" and surface "plans" give keyEnd 14 and surfaceEnd 19.
    record.keyEnd = narrowed(bytes_.size() + key.size());
    record.surfaceEnd = narrowed(bytes_.size() + key.size() + surface.size());
    record.utterancesEnd = narrowed(utterances_.size() + utterances.size());
    bytes_.append(key).append(surface);
    for (std::int64_t utterance : utterances) {
        utterances_.push_back(position(utterance));
    }
    records_.push_back(record);
    return true;
}

void ExploreTermList::shrink_to_fit() {
    bytes_.shrink_to_fit();
    if (records_.capacity() > records_.size()) {
        records_.shrink_to_fit();
    }
    if (utterances_.capacity() > utterances_.size()) {
        utterances_.shrink_to_fit();
    }
}

} // namespace mirvak
