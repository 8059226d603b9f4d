/*
 * Writes JSON values as text, parses text back into values, and converts dates and UUIDs in
 * between. The public writers differ only in layout and member order and share the recursive
 * `write`, which throws `EncodingError` at the first value JSON cannot hold. `parse` screens the
 * raw text before the library's parser sees it. Decoding failures are `DecodingError`s, whose path
 * grows from the inside out through `prefixed`. Both sides count nesting alike, so a document
 * written here is not refused for its depth when read.
 */
#include "MirvakCore/platform/Json.h"

#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace mirvak::json {

namespace {

enum class Layout {
    pretty,
    compact,
};

// Appends `text` quoted and escaped. The UTF-8 check covers the whole string before the first
// append, which is why the loop can copy bytes from 0x80 up unexamined.
void writeString(std::string_view text, std::string& out, SlashStyle slashes) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    if (!text::isValidUtf8(text)) {
        throw EncodingError("A string to be written as JSON is not valid UTF-8.");
    }
    out.push_back('"');
    for (const char character : text) {
        // Where char is signed, a byte such as 0xC3 would be negative without the cast: it would
        // miss the test for 0x80 and be taken for a control character below 0x20.
        const auto code = static_cast<unsigned char>(character);
        if (code >= 0x80) {
            out.push_back(character);
            continue;
        }
        switch (character) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += slashes == SlashStyle::escaped ? "\\/" : "/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (code < 0x20) {
                out += "\\u00";
                out.push_back(hexDigits[code >> 4]);
                out.push_back(hexDigits[code & 0x0F]);
            } else {
                out.push_back(character);
            }
        }
    }
    out.push_back('"');
}

void writeDouble(double number, std::string& out) {
    if (!std::isfinite(number)) {
        throw EncodingError("A number that is not finite cannot be written as JSON.");
    }
    // The shortest text that reads back to the same double; whole numbers
    // come out without a fraction ("30", not "30.0"). Negative zero keeps
    // its sign through a fraction, since "-0" reads back as the integer 0.
    if (number == 0 && std::signbit(number)) {
        out += "-0.0";
        return;
    }
    // The shortest form of a double takes at most 24 characters, as "-2.2250738585072014e-308"
    // does, so the buffer has room to spare.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    if (result.ec != std::errc()) {
        throw EncodingError("A number could not be written as JSON.");
    }
    out.append(buffer, result.ptr);
}

void newLine(std::string& out, int depth) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// Refuses a container at `depth` (the root's members are at depth 1) when
// it would nest deeper than the limit.
void checkNesting(int depth) {
    // A container at depth 0 is level 1. With a limit of 3, for instance, one at depth 2 passes (2
    // + 1 = 3) and one at depth 3 is refused; empty containers count too.
    if (static_cast<std::size_t>(depth) + 1 > maximumNestingDepth) {
        throw EncodingError("A value nested deeper than " + std::to_string(maximumNestingDepth) +
                            " levels cannot be written as JSON.");
    }
}

// Appends `value` to `out`, recursing into containers with `depth` one greater. A throw leaves
// `out` half written, so the public functions keep it local and a failure yields no partial text.
// `Json` is nlohmann's sorted or insertion-ordered type; both use the same type tags.
template <class Json>
void write(const Json& value, std::string& out, Layout layout, SlashStyle slashes, int depth) {
    using Type = nlohmann::json::value_t;
    // Tested before descending, so the limit also bounds the recursion and its use of the stack.
    if (value.is_structured()) {
        checkNesting(depth);
    }
    switch (value.type()) {
    case Type::null:
        out += "null";
        return;
    case Type::boolean:
        out += value.template get<bool>() ? "true" : "false";
        return;
    case Type::number_integer:
        out += std::to_string(value.template get<std::int64_t>());
        return;
    // Kept apart from the signed case because values above the signed 64-bit maximum, such as
    // 18446744073709551615, fit only the unsigned type.
    case Type::number_unsigned:
        out += std::to_string(value.template get<std::uint64_t>());
        return;
    case Type::number_float:
        writeDouble(value.template get<double>(), out);
        return;
    case Type::string:
        writeString(value.template get_ref<const std::string&>(), out, slashes);
        return;
    case Type::array: {
        // Returns before any line break, so an empty array is "[]" in the pretty layout too.
        if (value.empty()) {
            out += "[]";
            return;
        }
        out.push_back('[');
        bool first = true;
        for (const auto& element : value) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            if (layout == Layout::pretty) {
                newLine(out, depth + 1);
            }
            write(element, out, layout, slashes, depth + 1);
        }
        // The closing bracket goes back to the container's own depth: {"a":[1]} puts "a" after 2
        // spaces, the 1 after 4 and the "]" after 2 again.
        if (layout == Layout::pretty) {
            newLine(out, depth);
        }
        out.push_back(']');
        return;
    }
    case Type::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out.push_back('{');
        bool first = true;
        // nlohmann::json keeps members in a std::map (ascending byte order of
        // the keys); ordered_json keeps them in insertion order.
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            if (layout == Layout::pretty) {
                newLine(out, depth + 1);
            }
            writeString(member.key(), out, slashes);
            out += layout == Layout::pretty ? " : " : ":";
            write(member.value(), out, layout, slashes, depth + 1);
        }
        if (layout == Layout::pretty) {
            newLine(out, depth);
        }
        out.push_back('}');
        return;
    }
    case Type::binary:
        throw EncodingError("Binary data cannot be written as JSON.");
    case Type::discarded:
        throw EncodingError("A discarded value cannot be written as JSON.");
    }
    throw EncodingError("A value of unknown type cannot be written as JSON.");
}

// Joins the components with dots, except before one that starts with "[": "items", "[2]" and
// "name" become "items[2].name".
std::string joinedPath(const std::vector<std::string>& components) {
    std::string text;
    for (const auto& component : components) {
        if (!text.empty() && !component.starts_with('[')) {
            text.push_back('.');
        }
        text += component;
    }
    return text;
}

std::string describe(const std::string& reason, const std::vector<std::string>& codingPath) {
    if (codingPath.empty()) {
        return reason;
    }
    return reason + " (at " + joinedPath(codingPath) + ")";
}

} // namespace

// The base class gets the message with the path, while `reason_` keeps the bare reason, so
// `prefixed` can build a new message without naming a path twice. The base is initialised first,
// so `describe` reads both arguments before they are moved from.
DecodingError::DecodingError(std::string reason, std::vector<std::string> codingPath)
    : Error(describe(reason, codingPath)), reason_(std::move(reason)), codingPath_(std::move(codingPath)) {}

// Returns a new error with `component` in front and leaves this one unchanged. Applied outwards
// level by level, an error at "name" prefixed with "[2]" and then "items" reads "items[2].name".
DecodingError DecodingError::prefixed(std::string component) const {
    std::vector<std::string> path;
    path.reserve(codingPath_.size() + 1);
    path.push_back(std::move(component));
    path.insert(path.end(), codingPath_.begin(), codingPath_.end());
    return DecodingError(reason_, std::move(path));
}

std::string pretty(const nlohmann::json& value, SlashStyle slashes) {
    std::string out;
    write(value, out, Layout::pretty, slashes, 0);
    return out;
}

std::string compact(const nlohmann::json& value, SlashStyle slashes) {
    std::string out;
    write(value, out, Layout::compact, slashes, 0);
    return out;
}

// Takes the ordered type, because a conversion to nlohmann::json would sort the members by key.
std::string compactOrdered(const nlohmann::ordered_json& value, SlashStyle slashes) {
    std::string out;
    write(value, out, Layout::compact, slashes, 0);
    return out;
}

namespace {

// Whether JSON text nests arrays and objects deeper than `limit`, judged by
// its brackets outside strings before anything is parsed. Exact for
// well-formed text; text that is not well-formed fails the parse anyway.
bool nestsDeeperThan(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        if (inString) {
            if (character == '\\') {
                ++index;
            } else if (character == '"') {
                inString = false;
            }
            continue;
        }
        switch (character) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit) {
                return true;
            }
            break;
        case ']':
        case '}':
            // Without this test a stray closing bracket would wrap the unsigned depth to a huge
            // value, and "]][" would be reported as too deep when it is merely malformed.
            if (depth > 0) {
                --depth;
            }
            break;
        default:
            break;
        }
    }
    return false;
}

// Where the parser gave up, as a reader counts it: the library's own message
// names its internal error number and lexer state, which tells a user
// nothing. `byte` is the parser's 1-based position of the last character
// read.
std::string malformedPlace(std::string_view text, std::size_t byte) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return "it is empty.";
    }
    const std::size_t end = std::min(byte == 0 ? 0 : byte - 1, text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column; // a UTF-8 continuation byte belongs to the character before it
        }
    }
    if (byte > text.size()) {
        return "it ends early, at line " + std::to_string(line) + ", column " + std::to_string(column) + ".";
    }
    return "it is malformed at line " + std::to_string(line) + ", column " + std::to_string(column) + ".";
}

} // namespace

nlohmann::json parse(std::string_view text) {
    // The parser takes a NUL byte for the end of the text, so a valid
    // document followed by NULs (a file damaged or padded) would read as
    // whole; no JSON text holds a raw NUL.
    if (text.find('\0') != std::string_view::npos) {
        throw DecodingError("The given data was not valid JSON: it holds a NUL byte.");
    }
    // Judged on the text, so a document nested too deep is refused before any value tree is built
    // from it.
    if (nestsDeeperThan(text, maximumNestingDepth)) {
        throw DecodingError("The given data was not valid JSON: arrays and objects are nested deeper than " +
                            std::to_string(maximumNestingDepth) + " levels.");
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        throw DecodingError("The given data was not valid JSON: " + malformedPlace(text, error.byte));
    } catch (const nlohmann::json::exception& error) {
        // Reached by library errors that carry no position, such as a number too large for a
        // double ("1e999").
        throw DecodingError("The given data was not valid JSON.");
    }
}

nlohmann::json iso8601(Date date) {
    if (!std::isfinite(date.secondsSince1970)) {
        throw EncodingError("A date that is not finite cannot be written as JSON.");
    }
    try {
        return date.iso8601();
    } catch (const Error& error) {
        // Keeps the text of a formatting failure but changes its type, so callers see
        // `EncodingError` here as they do for a date that is not finite.
        throw EncodingError(error.description());
    }
}

nlohmann::json referenceDate(Date date) {
    const double seconds = date.referenceSeconds();
    // Checked here because a JSON value can store NaN or infinity; the failure would otherwise
    // surface only when the document is written.
    if (!std::isfinite(seconds)) {
        throw EncodingError("A date that is not finite cannot be written as JSON.");
    }
    return seconds;
}

// An empty date is passed on as empty; only a present one is formatted, and that may throw
// `EncodingError`.
void setOptional(nlohmann::json& object, std::string_view key, const std::optional<Date>& value) {
    setOptional(object, key, value ? std::optional<nlohmann::json>(iso8601(*value)) : std::nullopt);
}

void setOptional(nlohmann::json& object, std::string_view key, const std::optional<Uuid>& value) {
    setOptional(object, key, value ? std::optional<std::string>(value->text()) : std::nullopt);
}

Date Decoder<Date>::decode(const nlohmann::json& value) {
    if (!value.is_string()) {
        detail::throwTypeMismatch("a date string", value);
    }
    if (auto date = Date::tryParseISO8601(value.get_ref<const std::string&>())) {
        return *date;
    }
    // Names no path, since the key is not known here; a caller that knows it can add it with
    // `prefixed`.
    throw DecodingError("Expected date string to be ISO8601-formatted.");
}

Uuid Decoder<Uuid>::decode(const nlohmann::json& value) {
    if (!value.is_string()) {
        detail::throwTypeMismatch("a UUID string", value);
    }
    if (auto uuid = Uuid::parse(value.get_ref<const std::string&>())) {
        return *uuid;
    }
    throw DecodingError("Attempted to decode UUID from invalid UUID string.");
}

Date requiredDate(const nlohmann::json& object, std::string_view key) {
    return required<Date>(object, key);
}

std::optional<Date> optionalDate(const nlohmann::json& object, std::string_view key) {
    return optional<Date>(object, key);
}

Date requiredReferenceDate(const nlohmann::json& object, std::string_view key) {
    return Date::fromReferenceSeconds(required<double>(object, key));
}

std::optional<Date> optionalReferenceDate(const nlohmann::json& object, std::string_view key) {
    if (auto seconds = optional<double>(object, key)) {
        return Date::fromReferenceSeconds(*seconds);
    }
    return std::nullopt;
}

void expectObject(const nlohmann::json& value) {
    if (!value.is_object()) {
        detail::throwTypeMismatch("an object", value);
    }
}

namespace detail {

std::string typeName(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        return "a number";
    case nlohmann::json::value_t::string:
        return "a string";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::object:
        return "an object";
    // Binary and discarded values, the kinds that JSON text has no form for.
    default:
        return "an unsupported value";
    }
}

void throwTypeMismatch(std::string_view expected, const nlohmann::json& value) {
    throw DecodingError("Expected " + std::string(expected) + " but found " + typeName(value) + " instead.");
}

void throwNotIntegral(const nlohmann::json& value, std::string_view type) {
    throw DecodingError("Expected " + std::string(type) + " but found the number " + value.dump() + ".");
}

// Null means that the key is absent; a key holding JSON null gives a pointer to that null value,
// so the two stay distinct. The pointer refers into `object` and is valid only while that member
// exists. A value that is no object throws.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    expectObject(object);
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace detail

} // namespace mirvak::json
