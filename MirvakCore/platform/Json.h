#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/JsonDecoder.h"
#include "MirvakCore/platform/Uuid.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// The one place that writes JSON text, and the strict reading helpers.
//
// Writing. Every form the system stores comes from here:
// - `pretty`: stored documents. Two spaces of indentation per level, one
//   member or element per line, `"key" : value`, empty containers as `{}`
//   and `[]`, no final line feed.
// - `compact`: no white space at all; used for job records, identities,
//   fingerprints and journal lines.
// - `compactOrdered`: compact, with object members in the order they were
//   inserted, for the few records whose key order is declared.
// `pretty` and `compact` sort the members of every object, at every level,
// in ascending byte order of their UTF-8 keys. A solidus inside a string is
// written as "\/" (`SlashStyle::escaped`, the default of stored documents
// and job records) or as it stands (`SlashStyle::unescaped`); readers accept
// both. Other characters: quotation mark and backslash are escaped, control
// characters below U+0020 use \b \f \n \r \t or \u00xx, everything else
// (non-ASCII included) is written as UTF-8. Integers are written in decimal;
// other numbers in the shortest form that reads back to the same double.
// A number that is not finite, a string or key that is not valid UTF-8,
// binary data, or nesting deeper than `maximumNestingDepth` throws
// `EncodingError`: nothing is ever written as `null` in place of a value
// that cannot be represented.
//
// Reading. `required<T>` and `optional<T>` read one member of an object.
// A missing required key, a value of the wrong type, or a number read as an
// integer that is not integral (3.5) or does not fit throws `DecodingError`
// (3.0 read as an integer is 3). For `optional<T>` a missing key or `null`
// is absent. Keys nobody asks for are ignored. Nested records are read by
// giving them a `static T fromJSON(const nlohmann::json&)`; a failure inside
// carries the path of keys that led to it.
//
// Dates. `Date` is read and written as ISO 8601 text in UTC with whole
// seconds (`iso8601`, `requiredDate`, `optionalDate`, and `required<Date>`).
// The documents that store seconds since 2001-01-01T00:00:00Z use the
// separate `referenceDate` / `requiredReferenceDate` /
// `optionalReferenceDate` helpers; a `Date` never converts implicitly.
//
// Inside namespace mirvak, `using nlohmann::json;` would hide this
// namespace; write `nlohmann::json` or use an alias of another name.
namespace mirvak::json {

enum class SlashStyle {
    escaped,   // "/" written as "\/"
    unescaped, // "/" written as it stands
};

// A value could not be written as JSON text.
class EncodingError : public Error {
public:
    using Error::Error;
};

// JSON text or a value in it does not have the expected form. The coding
// path names the keys (and "[index]" for array elements) that lead from the
// document's root to the offending value.
class DecodingError : public Error {
public:
    explicit DecodingError(std::string reason, std::vector<std::string> codingPath = {});

    const std::string& reason() const noexcept { return reason_; }
    const std::vector<std::string>& codingPath() const noexcept { return codingPath_; }

    // The same error one level further out: `component` is put in front of
    // the coding path.
    DecodingError prefixed(std::string component) const;

private:
    std::string reason_;
    std::vector<std::string> codingPath_;
};

std::string pretty(const nlohmann::json& value, SlashStyle slashes = SlashStyle::escaped);
std::string compact(const nlohmann::json& value, SlashStyle slashes = SlashStyle::escaped);
std::string compactOrdered(const nlohmann::ordered_json& value, SlashStyle slashes = SlashStyle::escaped);

// The deepest nesting of arrays and objects a document may have. Reading
// and writing values recurses once per level, so a deeper document (a few
// hundred kilobytes of brackets suffice) would exhaust the stack of every
// code path that copies, writes or destroys it; no document of this system
// comes anywhere near the limit.
inline constexpr std::size_t maximumNestingDepth = 512;

// Parses JSON text (UTF-8, no comments, nothing after the value). Malformed
// text, and text nesting arrays and objects deeper than
// `maximumNestingDepth`, throws `DecodingError`. Every reader of JSON text
// goes through here.
nlohmann::json parse(std::string_view text);

// Writing dates and identifiers as JSON values.
nlohmann::json iso8601(Date date);        // text; a non-finite date throws EncodingError
nlohmann::json referenceDate(Date date);  // seconds since 2001; non-finite throws EncodingError

// Sets `object[key]` to the value when present and removes the key when
// absent, so that an absent optional never appears as `null`.
template <class T>
void setOptional(nlohmann::json& object, std::string_view key, const std::optional<T>& value);
void setOptional(nlohmann::json& object, std::string_view key, const std::optional<Date>& value);
void setOptional(nlohmann::json& object, std::string_view key, const std::optional<Uuid>& value);

// How one JSON value becomes a T: `Decoder` (JsonDecoder.h), specialised
// below for the types the documents use.
template <class T>
T decode(const nlohmann::json& value) {
    return Decoder<T>::decode(value);
}

// The member `key` of `object`, which must be a JSON object.
template <class T>
T required(const nlohmann::json& object, std::string_view key);
template <class T>
std::optional<T> optional(const nlohmann::json& object, std::string_view key);

Date requiredDate(const nlohmann::json& object, std::string_view key);
std::optional<Date> optionalDate(const nlohmann::json& object, std::string_view key);
Date requiredReferenceDate(const nlohmann::json& object, std::string_view key);
std::optional<Date> optionalReferenceDate(const nlohmann::json& object, std::string_view key);

// Throws `DecodingError` unless `value` is a JSON object; the readers of a
// record call it first.
void expectObject(const nlohmann::json& value);

} // namespace mirvak::json

namespace mirvak {
// A UUID has one JSON form, its canonical upper-case text, so it may be
// assigned to a JSON value directly (`object["id"] = uuid`). `Date` has
// two forms and deliberately has no such conversion.
inline void to_json(nlohmann::json& value, const Uuid& uuid) {
    value = uuid.text();
}
} // namespace mirvak

namespace mirvak::json {

// ---------------------------------------------------------------------------
// Implementation

namespace detail {

std::string typeName(const nlohmann::json& value);
[[noreturn]] void throwTypeMismatch(std::string_view expected, const nlohmann::json& value);
[[noreturn]] void throwNotIntegral(const nlohmann::json& value, std::string_view type);
const nlohmann::json* member(const nlohmann::json& object, std::string_view key);

template <class F>
auto withPathComponent(std::string component, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const DecodingError& error) {
        throw error.prefixed(std::move(component));
    }
}

template <class T>
concept HasFromJSON = requires(const nlohmann::json& value) {
    { T::fromJSON(value) } -> std::convertible_to<T>;
};

} // namespace detail

template <>
struct Decoder<bool> {
    static bool decode(const nlohmann::json& value) {
        if (!value.is_boolean()) {
            detail::throwTypeMismatch("a boolean", value);
        }
        return value.get<bool>();
    }
};

template <class T>
struct Decoder<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T decode(const nlohmann::json& value) {
        if (value.is_number_integer() && !value.is_number_unsigned()) {
            const auto number = value.get<std::int64_t>();
            if (!std::in_range<T>(number)) {
                detail::throwNotIntegral(value, "an integer in range");
            }
            return static_cast<T>(number);
        }
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (!std::in_range<T>(number)) {
                detail::throwNotIntegral(value, "an integer in range");
            }
            return static_cast<T>(number);
        }
        if (value.is_number_float()) {
            // A number written with a fraction or exponent is accepted when
            // its value is a whole number that fits.
            const double number = value.get<double>();
            const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);
            const double lowest = std::is_signed_v<T> ? -limit : 0.0;
            if (!std::isfinite(number) || std::trunc(number) != number || number < lowest || number >= limit) {
                detail::throwNotIntegral(value, "an integer");
            }
            return static_cast<T>(number);
        }
        detail::throwTypeMismatch("an integer", value);
    }
};

template <class T>
struct Decoder<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T decode(const nlohmann::json& value) {
        if (!value.is_number()) {
            detail::throwTypeMismatch("a number", value);
        }
        return value.get<T>();
    }
};

template <>
struct Decoder<std::string> {
    static std::string decode(const nlohmann::json& value) {
        if (!value.is_string()) {
            detail::throwTypeMismatch("a string", value);
        }
        return value.get<std::string>();
    }
};

template <>
struct Decoder<nlohmann::json> {
    static nlohmann::json decode(const nlohmann::json& value) { return value; }
};

template <>
struct Decoder<Date> {
    static Date decode(const nlohmann::json& value);
};

template <>
struct Decoder<Uuid> {
    static Uuid decode(const nlohmann::json& value);
};

template <class T>
struct Decoder<std::vector<T>> {
    static std::vector<T> decode(const nlohmann::json& value) {
        if (!value.is_array()) {
            detail::throwTypeMismatch("an array", value);
        }
        std::vector<T> result;
        result.reserve(value.size());
        for (std::size_t index = 0; index < value.size(); ++index) {
            result.push_back(detail::withPathComponent("[" + std::to_string(index) + "]",
                                                       [&] { return Decoder<T>::decode(value[index]); }));
        }
        return result;
    }
};

template <class T>
struct Decoder<std::map<std::string, T>> {
    static std::map<std::string, T> decode(const nlohmann::json& value) {
        if (!value.is_object()) {
            detail::throwTypeMismatch("an object", value);
        }
        std::map<std::string, T> result;
        for (const auto& [key, element] : value.items()) {
            result.emplace(key, detail::withPathComponent(key, [&] { return Decoder<T>::decode(element); }));
        }
        return result;
    }
};

template <detail::HasFromJSON T>
struct Decoder<T> {
    static T decode(const nlohmann::json& value) { return T::fromJSON(value); }
};

template <class T>
T required(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = detail::member(object, key);
    if (value == nullptr) {
        throw DecodingError("No value associated with key \"" + std::string(key) + "\".", {std::string(key)});
    }
    return detail::withPathComponent(std::string(key), [&] { return Decoder<T>::decode(*value); });
}

template <class T>
std::optional<T> optional(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = detail::member(object, key);
    if (value == nullptr || value->is_null()) {
        return std::nullopt;
    }
    return detail::withPathComponent(std::string(key), [&] { return Decoder<T>::decode(*value); });
}

template <class T>
void setOptional(nlohmann::json& object, std::string_view key, const std::optional<T>& value) {
    if (value) {
        object[std::string(key)] = *value;
    } else if (object.is_object()) {
        object.erase(std::string(key));
    }
}

} // namespace mirvak::json
