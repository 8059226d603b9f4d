#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvak {

// The noun terms of one meeting under their keys, in ascending key order,
// kept in three flat arrays: the keys and surfaces in one block of bytes,
// one small record per term, and the utterance positions of all terms in
// one vector of 32-bit numbers. A meeting's terms stay in memory for as
// long as Explore holds the library; a tree of nodes with two strings and
// a vector of their own per term cost several times the bytes.
//
// It reads like a sorted map of key to term: iteration, `find`, `at`,
// `contains`, entries as `[key, term]` pairs whose texts and positions are
// views into the list, valid while it is neither changed nor destroyed.
// Made once, then only read; any thread may read it.
class ExploreTermList {
public:
    // A term as it is counted, before it joins a list.
    struct Counted {
        // The first surface seen for the key, lower-cased.
        std::string surface;
        // Every occurrence in the meeting.
        std::int64_t count = 0;
        // The first distinct utterances holding the key, ascending.
        std::vector<std::int64_t> utterances;
        bool operator==(const Counted&) const = default;
    };

    // A term of the list.
    struct Term {
        std::string_view surface;
        std::int64_t count = 0;
        // A position outside the 32-bit range, which no meeting has, is
        // kept as −1: still no utterance of the meeting.
        std::span<const std::int32_t> utterances;
    };
    using value_type = std::pair<std::string_view, Term>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ExploreTermList::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;
        // What `->` reads through: the entry, held by value.
        struct pointer {
            value_type entry;
            const value_type* operator->() const { return &entry; }
        };

        const_iterator() = default;
        value_type operator*() const { return list_->entry(index_); }
        pointer operator->() const { return {**this}; }
        value_type operator[](difference_type n) const { return list_->entry(index_ + static_cast<std::size_t>(n)); }

        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        const_iterator& operator--() {
            --index_;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --index_;
            return before;
        }
        const_iterator& operator+=(difference_type n) {
            index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend std::strong_ordering operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.index_ <=> b.index_;
        }

        // The entry's position in the list.
        std::size_t index() const { return index_; }

    private:
        friend class ExploreTermList;
        const_iterator(const ExploreTermList* list, std::size_t index) : list_(list), index_(index) {}
        const ExploreTermList* list_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;

    ExploreTermList() = default;
    // The terms of a map, in its (ascending) order.
    ExploreTermList(const std::map<std::string, Counted>& terms);
    ExploreTermList(std::initializer_list<std::pair<const std::string, Counted>> terms);

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, records_.size()}; }

    std::string_view key(std::size_t index) const;
    Term term(std::size_t index) const;
    value_type entry(std::size_t index) const { return {key(index), term(index)}; }

    // The entry of `key`, else end().
    const_iterator find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != end(); }
    // The term of `key`; throws std::out_of_range when there is none.
    Term at(std::string_view key) const;

    // Appends a term after the last one. False, and nothing appended, when
    // `key` does not come after the last key. Throws std::length_error once
    // the texts or positions would pass the 32-bit range.
    bool append(std::string_view key, std::string_view surface, std::int64_t count,
                std::span<const std::int64_t> utterances);
    // Room for `count` terms.
    void reserve(std::size_t count) { records_.reserve(count); }
    // Gives back the room the arrays grew into while they were filled.
    void shrink_to_fit();

    bool operator==(const ExploreTermList&) const = default;

private:
    // Term i's key runs from the previous record's surfaceEnd to keyEnd,
    // its surface from keyEnd to surfaceEnd, its utterances from the
    // previous record's utterancesEnd to utterancesEnd.
    struct Record {
        std::int64_t count = 0;
        std::uint32_t keyEnd = 0;
        std::uint32_t surfaceEnd = 0;
        std::uint32_t utterancesEnd = 0;
        bool operator==(const Record&) const = default;
    };

    std::string bytes_;
    std::vector<Record> records_;
    std::vector<std::int32_t> utterances_;
};

} // namespace mirvak
