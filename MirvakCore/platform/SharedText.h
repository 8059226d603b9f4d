#pragma once

#include <atomic>
#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace mirvak {

// An immutable UTF-8 text whose copies share one buffer: a meeting's id,
// title or source named by each of its thousands of moments and lines is
// held once. It reads as a `const std::string&` or a `std::string_view`,
// compares, orders and hashes as its characters do, and is assigned from
// any text; it is never changed in place. The empty text holds no buffer.
// Copies on different threads are safe (the count of holders is atomic).
class SharedText {
public:
    SharedText() noexcept = default;
    SharedText(std::string text);
    SharedText(std::string_view text) : SharedText(std::string(text)) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}
    SharedText(const SharedText& other) noexcept;
    SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    SharedText& operator=(const SharedText& other) noexcept;
    SharedText& operator=(SharedText&& other) noexcept;
    ~SharedText();

    const std::string& str() const noexcept { return block_ != nullptr ? block_->text : none(); }
    operator const std::string&() const noexcept { return str(); }
    operator std::string_view() const noexcept { return str(); }

    bool empty() const noexcept { return str().empty(); }
    std::size_t size() const noexcept { return str().size(); }
    std::size_t length() const noexcept { return str().size(); }
    const char* data() const noexcept { return str().data(); }
    const char* c_str() const noexcept { return str().c_str(); }
    std::string::const_iterator begin() const noexcept { return str().begin(); }
    std::string::const_iterator end() const noexcept { return str().end(); }
    char operator[](std::size_t index) const noexcept { return str()[index]; }
    char front() const noexcept { return str().front(); }
    char back() const noexcept { return str().back(); }
    std::size_t find(std::string_view text, std::size_t from = 0) const noexcept { return str().find(text, from); }
    std::size_t find(char c, std::size_t from = 0) const noexcept { return str().find(c, from); }
    std::string substr(std::size_t from = 0, std::size_t count = std::string::npos) const {
        return str().substr(from, count);
    }
    bool starts_with(std::string_view text) const noexcept { return str().starts_with(text); }
    bool ends_with(std::string_view text) const noexcept { return str().ends_with(text); }
    int compare(std::string_view text) const noexcept { return std::string_view(str()).compare(text); }

    // Whether the two share one buffer (or are both empty).
    bool sharesWith(const SharedText& other) const noexcept { return block_ == other.block_; }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
        return a.block_ == b.block_ || a.str() == b.str();
    }
    friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) noexcept {
        return std::string_view(a.str()) <=> std::string_view(b.str());
    }
    // Against any other text (std::string, std::string_view, a literal).
    template <typename Text>
        requires(!std::same_as<Text, SharedText> && std::convertible_to<const Text&, std::string_view>)
    friend bool operator==(const SharedText& a, const Text& b) noexcept {
        return std::string_view(a.str()) == std::string_view(b);
    }
    template <typename Text>
        requires(!std::same_as<Text, SharedText> && std::convertible_to<const Text&, std::string_view>)
    friend std::strong_ordering operator<=>(const SharedText& a, const Text& b) noexcept {
        return std::string_view(a.str()) <=> std::string_view(b);
    }

    // Joined with any other text, as std::string's operator+ joins.
    template <typename Text>
        requires std::convertible_to<const Text&, std::string_view>
    friend std::string operator+(const SharedText& a, const Text& b) {
        const std::string_view other(b);
        std::string result;
        result.reserve(a.size() + other.size());
        return result.append(a.str()).append(other);
    }
    template <typename Text>
        requires(!std::same_as<Text, SharedText> && std::convertible_to<const Text&, std::string_view>)
    friend std::string operator+(const Text& a, const SharedText& b) {
        const std::string_view other(a);
        std::string result;
        result.reserve(other.size() + b.size());
        return result.append(other).append(b.str());
    }
    friend std::string operator+(std::string&& a, const SharedText& b) { return std::move(a.append(b.str())); }
    friend std::string operator+(const SharedText& a, char b) { return a.str() + b; }
    friend std::string operator+(char a, const SharedText& b) { return a + b.str(); }

    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

    // As a JSON string (nlohmann's serializer finds these by argument).
    template <typename Json>
    friend void to_json(Json& json, const SharedText& text) {
        json = text.str();
    }
    template <typename Json>
    friend void from_json(const Json& json, SharedText& text) {
        text = SharedText(json.template get<std::string>());
    }

private:
    struct Block {
        std::atomic<std::size_t> holders;
        std::string text;
    };
    static const std::string& none() noexcept;
    void release() noexcept;

    Block* block_ = nullptr;
};

} // namespace mirvak

// Hashes as std::hash<std::string> does the same characters.
template <>
struct std::hash<mirvak::SharedText> {
    std::size_t operator()(const mirvak::SharedText& text) const noexcept {
        return std::hash<std::string_view>{}(text.str());
    }
};
