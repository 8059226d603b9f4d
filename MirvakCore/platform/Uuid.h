#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mirvak {

// A universally unique identifier, always held in its canonical text form:
// 8-4-4-4-12 hexadecimal digits in upper case, for example
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
class Uuid {
public:
    // A random (version 4, RFC 4122 variant) identifier from the system's
    // cryptographic random source. Throws `mirvak::Error` when the random
    // source fails.
    static Uuid random();

    // Reads the canonical form in either case; anything else (braces, no
    // hyphens, other lengths) gives no value.
    static std::optional<Uuid> parse(std::string_view text);

    const std::string& text() const noexcept { return text_; }

    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;

private:
    explicit Uuid(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

} // namespace mirvak

template <>
struct std::hash<mirvak::Uuid> {
    std::size_t operator()(const mirvak::Uuid& uuid) const noexcept { return std::hash<std::string>{}(uuid.text()); }
};
