#pragma once

#include <atomic>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// An immutable UTF-8 text that is a run of bytes in a block shared by many
// texts: a meeting's lines keep their texts in one block, and the moments
// made of a line or of one of its sentences point into it instead of
// copying the words. A heap string of its own per line would cost a header,
// an allocation and the allocator's rounding each.
//
// It reads as a `std::string_view` (or, copied, a `std::string`), compares,
// orders and hashes as its characters do, and is assigned from any text,
// which then gets a block of its own; it is never changed in place. The
// empty text holds no block. A slice keeps its whole block alive, so a part
// of a long block kept for long keeps the rest too. Copies on different
// threads are safe (the count of holders is atomic).
class SharedTextSlice {
public:
    SharedTextSlice() noexcept = default;
    SharedTextSlice(std::string_view text);
    SharedTextSlice(const std::string& text) : SharedTextSlice(std::string_view(text)) {}
    SharedTextSlice(const char* text) : SharedTextSlice(std::string_view(text)) {}
    SharedTextSlice(const SharedTextSlice& other) noexcept;
    SharedTextSlice(SharedTextSlice&& other) noexcept
        : block_(other.block_), begin_(other.begin_), size_(other.size_) {
        other.block_ = nullptr;
        other.begin_ = 0;
        other.size_ = 0;
    }
    SharedTextSlice& operator=(const SharedTextSlice& other) noexcept;
    SharedTextSlice& operator=(SharedTextSlice&& other) noexcept;
    ~SharedTextSlice();

    // The texts in one block of their own, in order: slice i reads as
    // texts[i]. Throws std::length_error past 4 GiB in all.
    static std::vector<SharedTextSlice> inOneBlock(std::span<const std::string_view> texts);

    std::string_view view() const noexcept {
        return block_ != nullptr ? std::string_view(bytes() + begin_, size_) : std::string_view();
    }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return std::string(view()); }
    std::string str() const { return std::string(view()); }

    // Bytes [from, from + count) of the text (clamped to its end), in the
    // same block. Throws std::out_of_range when `from` is past the end.
    SharedTextSlice slice(std::size_t from, std::size_t count = std::string_view::npos) const;
    // `text` as the bytes of this text where it first occurs in it, else
    // `text` in a block of its own: a sentence of a line kept without a
    // copy.
    SharedTextSlice partOrCopy(std::string_view text) const;

    bool empty() const noexcept { return size_ == 0; }
    std::size_t size() const noexcept { return size_; }
    std::size_t length() const noexcept { return size_; }
    const char* data() const noexcept { return view().data(); }
    std::string_view::const_iterator begin() const noexcept { return view().begin(); }
    std::string_view::const_iterator end() const noexcept { return view().end(); }
    char operator[](std::size_t index) const noexcept { return view()[index]; }
    char front() const noexcept { return view().front(); }
    char back() const noexcept { return view().back(); }
    std::size_t find(std::string_view text, std::size_t from = 0) const noexcept { return view().find(text, from); }
    std::size_t find(char c, std::size_t from = 0) const noexcept { return view().find(c, from); }
    std::string substr(std::size_t from = 0, std::size_t count = std::string::npos) const {
        return std::string(view().substr(from, count));
    }
    bool starts_with(std::string_view text) const noexcept { return view().starts_with(text); }
    bool ends_with(std::string_view text) const noexcept { return view().ends_with(text); }
    int compare(std::string_view text) const noexcept { return view().compare(text); }

    // Whether the two are the same bytes of one block (or are both empty).
    bool sharesWith(const SharedTextSlice& other) const noexcept {
        return block_ == other.block_ && begin_ == other.begin_ && size_ == other.size_;
    }
    // Whether the two read from one block (both empty included).
    bool sameBlockAs(const SharedTextSlice& other) const noexcept { return block_ == other.block_; }

    friend bool operator==(const SharedTextSlice& a, const SharedTextSlice& b) noexcept {
        return a.sharesWith(b) || a.view() == b.view();
    }
    friend std::strong_ordering operator<=>(const SharedTextSlice& a, const SharedTextSlice& b) noexcept {
        return a.view() <=> b.view();
    }
    // Against any other text (std::string, std::string_view, a literal).
    template <typename Text>
        requires(!std::same_as<Text, SharedTextSlice> && std::convertible_to<const Text&, std::string_view>)
    friend bool operator==(const SharedTextSlice& a, const Text& b) noexcept {
        return a.view() == std::string_view(b);
    }
    template <typename Text>
        requires(!std::same_as<Text, SharedTextSlice> && std::convertible_to<const Text&, std::string_view>)
    friend std::strong_ordering operator<=>(const SharedTextSlice& a, const Text& b) noexcept {
        return a.view() <=> std::string_view(b);
    }

    // Joined with any other text, as std::string's operator+ joins.
    template <typename Text>
        requires std::convertible_to<const Text&, std::string_view>
    friend std::string operator+(const SharedTextSlice& a, const Text& b) {
        const std::string_view other(b);
        std::string result;
        result.reserve(a.size() + other.size());
        return result.append(a.view()).append(other);
    }
    template <typename Text>
        requires(!std::same_as<Text, SharedTextSlice> && std::convertible_to<const Text&, std::string_view>)
    friend std::string operator+(const Text& a, const SharedTextSlice& b) {
        const std::string_view other(a);
        std::string result;
        result.reserve(other.size() + b.size());
        return result.append(other).append(b.view());
    }
    friend std::string operator+(std::string&& a, const SharedTextSlice& b) { return std::move(a.append(b.view())); }
    friend std::string operator+(const SharedTextSlice& a, char b) { return a.str() + b; }
    friend std::string operator+(char a, const SharedTextSlice& b) { return a + b.str(); }

    friend std::ostream& operator<<(std::ostream& out, const SharedTextSlice& text) { return out << text.view(); }

    // As a JSON string (nlohmann's serializer finds these by argument).
    template <typename Json>
    friend void to_json(Json& json, const SharedTextSlice& text) {
        json = text.str();
    }
    template <typename Json>
    friend void from_json(const Json& json, SharedTextSlice& text) {
        text = SharedTextSlice(json.template get<std::string>());
    }

private:
    // The count of holders, then the bytes, in one allocation.
    struct Block {
        std::atomic<std::size_t> holders;
    };
    SharedTextSlice(Block* block, std::uint32_t begin, std::uint32_t size) noexcept
        : block_(block), begin_(begin), size_(size) {}
    static Block* allocate(std::size_t bytes);
    const char* bytes() const noexcept { return reinterpret_cast<const char*>(block_ + 1); }
    void hold() const noexcept;
    void release() noexcept;

    Block* block_ = nullptr;
    std::uint32_t begin_ = 0;
    std::uint32_t size_ = 0;
};

} // namespace mirvak

// Hashes as std::hash<std::string> does the same characters.
template <>
struct std::hash<mirvak::SharedTextSlice> {
    std::size_t operator()(const mirvak::SharedTextSlice& text) const noexcept {
        return std::hash<std::string_view>{}(text.view());
    }
};
