/*
 * Pins down the JSON text that the json functions write and the rules by which they read it back.
 * The writing tests compare exact strings, then cover values that have no valid JSON form and must
 * end in EncodingError. The reading tests go from single typed fields to records nested through
 * fromJSON, where a DecodingError has to carry the path to the fault. The last tests cover text
 * that cannot be parsed at all and the position its message reports. Both nlohmann value types
 * appear: the default one sorts its keys, the ordered one keeps insertion order.
 */
#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Value = nlohmann::json;
using OrderedValue = nlohmann::ordered_json;

// One value with its exact text in both layouts. The strings are compared whole, so a change in
// spacing, key order or number format shows up here.
struct WrittenForm {
    std::string name;
    Value value;
    std::string pretty;
    std::string compact;
};

// Keys sorted at every level, the pretty layout, slashes escaped by default.
TEST(Json, WritesPrettyAndCompactForms) {
    // Several inputs list their keys out of order on purpose. Sorting goes by byte value: "C"
    // (0x43) comes before "a" (0x61), "_" (0x5F) falls between the capitals and the small letters,
    // and "é", which starts with 0xC3, comes last. Empty arrays and objects stay on one line even
    // in the pretty layout.
    const std::vector<WrittenForm> cases = {
        {"nested objects and arrays",
         Value::parse(R"({"b":[1,{"d":"x/y","c":null}],"a":{},"C":[]})"),
         "{\n"
         "  \"C\" : [],\n"
         "  \"a\" : {},\n"
         "  \"b\" : [\n"
         "    1,\n"
         "    {\n"
         "      \"c\" : null,\n"
         "      \"d\" : \"x\\/y\"\n"
         "    }\n"
         "  ]\n"
         "}",
         R"({"C":[],"a":{},"b":[1,{"c":null,"d":"x\/y"}]})"},
        {"job record",
         Value::parse(R"({"state":"queued","request":{"kind":"transcription","directory":"/m/x","meetingID":"M"},)"
                     R"("attempts":0,"maxAttempts":3,"createdAt":1714555800.5,"availableAt":1714555800})"),
         "{\n"
         "  \"attempts\" : 0,\n"
         "  \"availableAt\" : 1714555800,\n"
         "  \"createdAt\" : 1714555800.5,\n"
         "  \"maxAttempts\" : 3,\n"
         "  \"request\" : {\n"
         "    \"directory\" : \"\\/m\\/x\",\n"
         "    \"kind\" : \"transcription\",\n"
         "    \"meetingID\" : \"M\"\n"
         "  },\n"
         "  \"state\" : \"queued\"\n"
         "}",
         R"({"attempts":0,"availableAt":1714555800,"createdAt":1714555800.5,"maxAttempts":3,)"
         R"("request":{"directory":"\/m\/x","kind":"transcription","meetingID":"M"},"state":"queued"})"},
        {"journal line", Value{{"utc", "2024-05-01T09:30:00Z"}, {"uptime", 12.25}, {"kind", "created"}, {"detail", ""}},
         "{\n"
         "  \"detail\" : \"\",\n"
         "  \"kind\" : \"created\",\n"
         "  \"uptime\" : 12.25,\n"
         "  \"utc\" : \"2024-05-01T09:30:00Z\"\n"
         "}",
         R"({"detail":"","kind":"created","uptime":12.25,"utc":"2024-05-01T09:30:00Z"})"},
        {"top-level array", Value::array({"a", Value::array(), true, false}),
         "[\n  \"a\",\n  [],\n  true,\n  false\n]", R"(["a",[],true,false])"},
        {"scalars", Value("text"), "\"text\"", "\"text\""},
        {"empty object", Value::object(), "{}", "{}"},
        {"keys sorted by byte, not by locale", Value{{"b", 1}, {"B", 2}, {"é", 3}, {"a", 4}, {"_", 5}},
         "{\n  \"B\" : 2,\n  \"_\" : 5,\n  \"a\" : 4,\n  \"b\" : 1,\n  \"é\" : 3\n}",
         R"({"B":2,"_":5,"a":4,"b":1,"é":3})"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(json::pretty(entry.value), entry.pretty) << entry.name;
        EXPECT_EQ(json::compact(entry.value), entry.compact) << entry.name;
        // The same expected text as the call without a style, which proves that escaped is the
        // default.
        EXPECT_EQ(json::compact(entry.value, json::SlashStyle::escaped), entry.compact) << entry.name;
        // Whatever the form, the text reads back to the same value.
        EXPECT_EQ(json::parse(json::pretty(entry.value)), entry.value) << entry.name;
        EXPECT_EQ(json::parse(json::compact(entry.value, json::SlashStyle::unescaped)), entry.value) << entry.name;
    }
}

TEST(Json, SlashStyles) {
    // Slashes occur in a key as well as in values, since the style has to apply to both.
    const Value value = {{"path/key", "/Users/a b/Videos"}, {"url", "mirvak://meeting/X?t=1"}};
    EXPECT_EQ(json::compact(value, json::SlashStyle::escaped),
              R"({"path\/key":"\/Users\/a b\/Videos","url":"mirvak:\/\/meeting\/X?t=1"})");
    EXPECT_EQ(json::compact(value, json::SlashStyle::unescaped),
              R"({"path/key":"/Users/a b/Videos","url":"mirvak://meeting/X?t=1"})");
    EXPECT_EQ(json::pretty(value, json::SlashStyle::unescaped),
              "{\n  \"path/key\" : \"/Users/a b/Videos\",\n  \"url\" : \"mirvak://meeting/X?t=1\"\n}");
    // Readers take both forms.
    EXPECT_EQ(json::parse(R"({"a":"x\/y"})"), json::parse(R"({"a":"x/y"})"));
}

TEST(Json, CompactOrderedKeepsTheDeclaredOrderAtEveryLevel) {
    // "zeta" goes in before "alpha", and "provider" before "nested" and "model". A detour through
    // the sorting Value type at any level would swap them and fail the comparison.
    OrderedValue inner;
    inner["zeta"] = 1;
    inner["alpha"] = "a/b";
    OrderedValue outer;
    outer["provider"] = "openAI";
    outer["nested"] = inner;
    // The explicit array() gives a list with one object in it, so the order is also checked for
    // objects inside arrays.
    outer["model"] = OrderedValue::array({inner});
    EXPECT_EQ(json::compactOrdered(outer, json::SlashStyle::unescaped),
              R"({"provider":"openAI","nested":{"zeta":1,"alpha":"a/b"},"model":[{"zeta":1,"alpha":"a/b"}]})");
    EXPECT_EQ(json::compactOrdered(outer),
              R"({"provider":"openAI","nested":{"zeta":1,"alpha":"a\/b"},"model":[{"zeta":1,"alpha":"a\/b"}]})");
}

TEST(Json, EscapesQuotesBackslashesAndControlCharacters) {
    // The NUL is appended as a separate char because building a string from a literal stops at the
    // first zero byte. The part after it would be lost if all of this were one literal.
    const Value value = std::string("q\"b\\n\n r\r t\t b\b f\f nul") + '\0' + "\x01\x1f\x7f";
    EXPECT_EQ(json::compact(value), "\"q\\\"b\\\\n\\n r\\r t\\t b\\b f\\f nul\\u0000\\u0001\\u001f\x7f\"");
    EXPECT_EQ(json::parse(json::compact(value)), value);
}

TEST(Json, WritesNonAsciiAsUtf8) {
    const Value value = {{"title", "Café 会議 😀 \u2028 — ·"}};
    EXPECT_EQ(json::compact(value), "{\"title\":\"Café 会議 😀 \u2028 — ·\"}");
}

// Invalid UTF-8 anywhere (value, key, nested) is an encoding error, never a
// crash and never silently replaced.
TEST(Json, RefusesInvalidUtf8) {
    const std::vector<std::string> invalid = {
        "\xff",             // never valid
        "abc\xc3",          // truncated two-byte sequence
        "\xc0\xaf",         // overlong "/"
        "\xe0\x80\xaf",     // overlong three-byte
        "\xed\xa0\x80",     // surrogate U+D800
        "\xf4\x90\x80\x80", // above U+10FFFF
        "\x80",             // lone continuation byte
    };
    for (const auto& text : invalid) {
        EXPECT_THROW(json::compact(Value(text)), json::EncodingError);
        // The bad text sits inside an array inside an object, so the check has to reach nested
        // values and not just the top one.
        EXPECT_THROW(json::pretty(Value{{"a", Value::array({text})}}), json::EncodingError);
        // Keys are strings too and need the same check as values.
        Value withKey = Value::object();
        withKey[text] = 1;
        EXPECT_THROW(json::compact(withKey), json::EncodingError);
        // The ordered writer takes another value type, so its refusal is tested separately.
        OrderedValue ordered;
        ordered["a"] = text;
        EXPECT_THROW(json::compactOrdered(ordered), json::EncodingError);
    }
}

TEST(Json, RefusesNonFiniteNumbers) {
    // JSON has no spelling for these numbers. The dump() of nlohmann writes null for them, which
    // would lose the value without a word, so an EncodingError is required instead.
    for (double number : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()}) {
        const Value nested = {{"a", {{"b", Value::array({1, number})}}}};
        EXPECT_THROW(json::pretty(nested), json::EncodingError);
        EXPECT_THROW(json::compact(nested), json::EncodingError);
        OrderedValue ordered;
        ordered["x"] = number;
        EXPECT_THROW(json::compactOrdered(ordered), json::EncodingError);
        // The date writers must refuse as well: a date that is not finite has no calendar form and
        // no number to write.
        EXPECT_THROW(json::iso8601(Date{number}), json::EncodingError);
        EXPECT_THROW(json::referenceDate(Date{number}), json::EncodingError);
    }
}

TEST(Json, NumbersReadBackToTheSameDouble) {
    // Awkward values for a shortest-digits writer: a negative zero, the smallest subnormal
    // (5e-324), and 9007199254740993, which no double can hold and which the compiler has already
    // rounded to 9007199254740992.
    const std::vector<double> numbers = {0.1,     1714555800.123456,  -0.0, 1e300, 5e-324, 1.0 / 3.0,
                                         12345.5, 9007199254740993.0, 2.5e-8};
    for (double number : numbers) {
        const std::string text = json::compact(Value(number));
        const double back = json::parse(text).get<double>();
        // Compares bits because == treats -0.0 and 0.0 as equal and would hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(number)) << text;
    }
    // A whole double is written without ".0", so its text looks like an integer's and the reader
    // has to accept it as a double.
    EXPECT_EQ(json::compact(Value(30.0)), "30");
    EXPECT_EQ(json::compact(Value(-3)), "-3");
    EXPECT_EQ(json::compact(Value(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
    // 2^64 - 1 has no exact double, so integers must not pass through one on their way to text.
    EXPECT_EQ(json::compact(Value(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
}

TEST(Json, SetOptionalLeavesAbsentValuesOut) {
    Value object = {{"kind", "summary"}, {"promptVersion", "old"}};
    // An absent value also removes a member that is already there: "old" is gone from the text
    // below. The other three calls name keys the object never had and change nothing.
    json::setOptional(object, "promptVersion", std::optional<std::string>());
    json::setOptional(object, "maximumAttempts", std::optional<std::int64_t>());
    json::setOptional(object, "completedAt", std::optional<Date>());
    json::setOptional(object, "id", std::optional<Uuid>());
    EXPECT_EQ(json::compact(object), R"({"kind":"summary"})");

    json::setOptional(object, "maximumAttempts", std::optional<std::int64_t>(2));
    // The fraction is cut off, not rounded: .9 still gives 09:30:00.
    json::setOptional(object, "completedAt", std::optional<Date>(Date{1714555800.9}));
    // Uuid::parse returns an optional, so its result goes in directly. A text that fails to parse
    // would leave the key out.
    json::setOptional(object, "id", Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    EXPECT_EQ(json::compact(object), R"({"completedAt":"2024-05-01T09:30:00Z","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
                                     R"("kind":"summary","maximumAttempts":2})");
}

TEST(Json, UuidsAreWrittenAsUpperCaseText) {
    Value object = Value::object();
    object["id"] = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    object["ids"] = std::vector<Uuid>{*Uuid::parse("00000000-0000-4000-8000-00000000000a")};
    EXPECT_EQ(json::compact(object), R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
                                     R"("ids":["00000000-0000-4000-8000-00000000000A"]})");
    // Reads the list back through the typed reader, which shows that arrays of Uuid work in both
    // directions.
    EXPECT_EQ(json::required<std::vector<Uuid>>(object, "ids").front().text(), "00000000-0000-4000-8000-00000000000A");
}

TEST(Json, DatesHaveTwoSeparateForms) {
    // The ISO form holds whole seconds, so the .5 is dropped here and the reader below returns
    // 1714555800.
    EXPECT_EQ(json::iso8601(Date{1714555800.5}), Value("2024-05-01T09:30:00Z"));
    // This form counts seconds from 2001-01-01T00:00:00Z, which is 978307200 in Unix time:
    // 978307260.5 - 978307200 = 60.5. The fraction survives.
    EXPECT_EQ(json::referenceDate(Date{978307260.5}), Value(60.5));

    const Value object = {{"iso", "2024-05-01T09:30:00Z"}, {"reference", 60.5}};
    EXPECT_EQ(json::requiredDate(object, "iso"), Date{1714555800});
    EXPECT_EQ(json::requiredReferenceDate(object, "reference"), Date{978307260.5});
    // Neither reader takes the other's form.
    EXPECT_THROW(json::requiredDate(object, "reference"), json::DecodingError);
    EXPECT_THROW(json::requiredReferenceDate(object, "iso"), json::DecodingError);
    EXPECT_EQ(json::optionalDate(object, "missing"), std::nullopt);
    EXPECT_EQ(json::optionalReferenceDate(object, "missing"), std::nullopt);
    EXPECT_EQ(json::optionalReferenceDate(object, "reference"), Date{978307260.5});
}

// One document and one typed read from it. For rows that succeed, read also checks the value it
// gets; for rows that fail, only the exception matters.
struct Reading {
    std::string name;
    std::string document;
    std::function<void(const Value&)> read;
    bool fails;
};

// Strict reading: missing required keys, wrong types and non-integral
// integers fail; missing or null optionals are absent; unknown keys are
// ignored.
TEST(Json, StrictReading) {
    // Integers are judged by value and not by spelling: 3.0 and 1e2 are accepted as 3 and 100,
    // while 3.5 is refused. A plain nlohmann get() would cut 3.5 down to 3. There is no conversion
    // between kinds either, so "3" is not a number and 1 is not a boolean.
    const std::vector<Reading> cases = {
        {"string", R"({"a":"x","unknown":[1,2]})",
         [](const Value& o) { EXPECT_EQ(json::required<std::string>(o, "a"), "x"); }, false},
        {"missing required key", R"({"b":"x"})", [](const Value& o) { json::required<std::string>(o, "a"); },
         true},
        {"null for a required key", R"({"a":null})", [](const Value& o) { json::required<std::string>(o, "a"); },
         true},
        {"number for a string", R"({"a":1})", [](const Value& o) { json::required<std::string>(o, "a"); }, true},
        {"integer", R"({"a":-3})", [](const Value& o) { EXPECT_EQ(json::required<std::int64_t>(o, "a"), -3); },
         false},
        {"integral float as integer", R"({"a":3.0})",
         [](const Value& o) { EXPECT_EQ(json::required<std::int64_t>(o, "a"), 3); }, false},
        {"exponent as integer", R"({"a":1e2})",
         [](const Value& o) { EXPECT_EQ(json::required<std::int64_t>(o, "a"), 100); }, false},
        {"fraction as integer", R"({"a":3.5})", [](const Value& o) { json::required<std::int64_t>(o, "a"); }, true},
        {"string as integer", R"({"a":"3"})", [](const Value& o) { json::required<std::int64_t>(o, "a"); }, true},
        {"boolean as integer", R"({"a":true})", [](const Value& o) { json::required<std::int64_t>(o, "a"); },
         true},
        {"largest int64", R"({"a":9223372036854775807})",
         [](const Value& o) {
             // The upper edge, 2^63 - 1. The next row is one higher: nlohmann parses it as an
             // unsigned number, and an unchecked cast to int64 would turn it negative.
             EXPECT_EQ(json::required<std::int64_t>(o, "a"), std::numeric_limits<std::int64_t>::max());
         },
         false},
        {"beyond int64", R"({"a":9223372036854775808})",
         [](const Value& o) { json::required<std::int64_t>(o, "a"); }, true},
        {"float beyond int64", R"({"a":9.3e18})", [](const Value& o) { json::required<std::int64_t>(o, "a"); },
         true},
        {"negative as unsigned", R"({"a":-1})", [](const Value& o) { json::required<std::uint32_t>(o, "a"); },
         true},
        {"beyond int32", R"({"a":2147483648})", [](const Value& o) { json::required<std::int32_t>(o, "a"); },
         true},
        {"integer as double", R"({"a":3})",
         [](const Value& o) { EXPECT_EQ(json::required<double>(o, "a"), 3.0); }, false},
        {"string as double", R"({"a":"3"})", [](const Value& o) { json::required<double>(o, "a"); }, true},
        {"number as boolean", R"({"a":1})", [](const Value& o) { json::required<bool>(o, "a"); }, true},
        {"boolean", R"({"a":false})", [](const Value& o) { EXPECT_FALSE(json::required<bool>(o, "a")); }, false},
        {"optional missing and null", R"({"b":null})",
         [](const Value& o) {
             // Only absence and null count as "not there". A present value of the wrong type still
             // fails, as the next row shows.
             EXPECT_EQ(json::optional<std::string>(o, "a"), std::nullopt);
             EXPECT_EQ(json::optional<std::string>(o, "b"), std::nullopt);
             EXPECT_EQ(json::optionalDate(o, "b"), std::nullopt);
         },
         false},
        {"optional of the wrong type", R"({"a":5})", [](const Value& o) { json::optional<std::string>(o, "a"); },
         true},
        {"reading from a non-object", R"([1])", [](const Value& o) { json::optional<std::string>(o, "a"); }, true},
        {"array of strings", R"({"a":["x","y"]})",
         [](const Value& o) {
             // The extra parentheses keep the comma in the braces from splitting the macro's
             // arguments.
             EXPECT_EQ(json::required<std::vector<std::string>>(o, "a"), (std::vector<std::string>{"x", "y"}));
         },
         false},
        {"array with a wrong element", R"({"a":["x",2]})",
         [](const Value& o) { json::required<std::vector<std::string>>(o, "a"); }, true},
        {"object of integers", R"({"a":{"x":1,"y":2.0}})",
         [](const Value& o) {
             EXPECT_EQ((json::required<std::map<std::string, std::int64_t>>(o, "a")),
                       (std::map<std::string, std::int64_t>{{"x", 1}, {"y", 2}}));
         },
         false},
        {"object with a wrong member", R"({"a":{"x":1,"y":"2"}})",
         [](const Value& o) { json::required<std::map<std::string, std::int64_t>>(o, "a"); }, true},
        {"date with a fraction", R"({"a":"2024-05-01T09:30:00.250Z"})",
         [](const Value& o) { json::requiredDate(o, "a"); }, true},
        {"date without a zone", R"({"a":"2024-05-01T09:30:00"})",
         [](const Value& o) { json::optionalDate(o, "a"); }, true},
        {"uuid in lower case", R"({"a":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"})",
         [](const Value& o) { EXPECT_EQ(json::required<Uuid>(o, "a").text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"); },
         false},
        {"not a uuid", R"({"a":"E621E1F8"})", [](const Value& o) { json::required<Uuid>(o, "a"); }, true},
    };
    for (const auto& entry : cases) {
        // Parsed outside the checks below, so a typing error in a row's document cannot pass for
        // the expected failure of its read.
        const Value document = json::parse(entry.document);
        if (entry.fails) {
            // The type matters: an exception of nlohmann's own that slips through fails the row.
            EXPECT_THROW(entry.read(document), json::DecodingError) << entry.name;
        } else {
            EXPECT_NO_THROW(entry.read(document)) << entry.name;
        }
    }
}

struct Request {
    std::string kind;
    std::optional<std::int64_t> maximumAttempts;

    // The static fromJSON is all a record supplies; json::required<Request> builds the value
    // through it, also inside lists and other records. Braced initialisation runs left to right,
    // so with two bad fields the error is about "kind".
    static Request fromJSON(const Value& value) {
        return {json::required<std::string>(value, "kind"), json::optional<std::int64_t>(value, "maximumAttempts")};
    }
};

struct Job {
    Request request;
    // Nests one record in another, which gives the path test below its extra level.
    static Job fromJSON(const Value& value) { return {json::required<Request>(value, "request")}; }
};

// A failure deep inside a record names the keys that lead to it.
TEST(Json, DecodingErrorsCarryTheCodingPath) {
    // The first job is valid and the second has a number for "kind", so the reported index has to
    // be 1 and cannot be a fixed 0.
    const Value document = json::parse(R"({"jobs":[{"request":{"kind":"summary"}},{"request":{"kind":7}}]})");
    try {
        json::required<std::vector<Job>>(document, "jobs");
        FAIL() << "a wrong type was accepted";
    } catch (const json::DecodingError& error) {
        // A list index is a path element of its own, brackets included. The description joins it
        // to the key before it without a dot.
        EXPECT_EQ(error.codingPath(), (std::vector<std::string>{"jobs", "[1]", "request", "kind"}));
        EXPECT_NE(error.description().find("jobs[1].request.kind"), std::string::npos) << error.description();
    }
    try {
        json::required<Request>(json::parse(R"({"request":{"kind":"x","maximumAttempts":2.5}})"), "request");
        FAIL() << "a fraction was read as an integer";
    } catch (const json::DecodingError& error) {
        // An optional field that is present but wrong adds its key to the path just like a
        // required one.
        EXPECT_EQ(error.codingPath(), (std::vector<std::string>{"request", "maximumAttempts"}));
    }
    try {
        json::required<Request>(json::parse(R"({"request":{}})"), "request");
        FAIL() << "a missing key was accepted";
    } catch (const json::DecodingError& error) {
        // For a missing key the path ends in the key that was looked for, although the document
        // does not contain it.
        EXPECT_EQ(error.codingPath(), (std::vector<std::string>{"request", "kind"}));
    }
}

TEST(Json, ParseRefusesMalformedText) {
    // Common leniencies are refused too: single quotes, a trailing comma, comments, NaN, and
    // anything after the end of the value. Invalid UTF-8 inside a string fails on reading as it
    // does on writing.
    for (const std::string text : {"", "{", R"({"a":1} x)", "{'a':1}", "[1,]", "// comment\n{}", "\"\xff\"", "NaN"}) {
        EXPECT_THROW(json::parse(text), json::DecodingError) << text;
    }
    // White space around the value is allowed.
    EXPECT_EQ(json::parse(" {\"a\" : [1, 2]}\n"), (Value{{"a", {1, 2}}}));
}

// A damaged file's message is read by the user (the review's problem rows):
// it says where the text breaks, counted in lines and characters, without
// the parser's internal error numbers.
TEST(Json, MalformedTextSaysWhere) {
    struct Case {
        const char* name;
        std::string text;
        std::string description;
    };
    // Columns count from 1. The cut-off text has nine characters, so it ends at column 10. In the
    // last row "x" is the seventh character but the eighth byte, because "é" takes two bytes. Text
    // that is only white space counts as empty and gets no position.
    const std::vector<Case> cases = {
        {"empty", "  \n", "The given data was not valid JSON: it is empty."},
        {"cut off", "{\"a\": [1,", "The given data was not valid JSON: it ends early, at line 1, column 10."},
        {"bad quote", "{\n  'a': 1}", "The given data was not valid JSON: it is malformed at line 2, column 3."},
        {"after a non-ASCII word", "[\"é\", x]", "The given data was not valid JSON: it is malformed at line 1, column 7."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            json::parse(c.text);
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining rows still run.
            ADD_FAILURE() << "parsed";
        } catch (const json::DecodingError& error) {
            EXPECT_EQ(error.description(), c.description);
        }
    }
}

} // namespace
} // namespace mirvak
