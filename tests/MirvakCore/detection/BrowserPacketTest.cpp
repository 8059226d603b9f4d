/*
 * Checks how a browser's meeting observation is decoded, validated and turned into
 * MeetingEvidence, along with the version, control character, identity and connection helpers
 * around it. Most validation tests start from one acceptable packet, change it, and compare the
 * refusal text, where an empty text means acceptance. The current time is passed to validated as
 * an argument, so age limits are tested against a fixed clock. Decoding is tested apart from
 * validation: it fails with a different exception type and looks at keys and JSON types, while
 * validation judges the values.
 */
#include "MirvakCore/detection/BrowserConnection.h"
#include "MirvakCore/detection/BrowserIdentity.h"
#include "MirvakCore/detection/BrowserPacket.h"
#include "MirvakCore/detection/DetectionInputError.h"

#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr double now = 1'760'000'000;
// Refusals come in two texts: this one for an unknown schema or browser key, the next for a packet
// whose protocol is known but whose fields break a rule.
constexpr const char* unsupported = "Unsupported browser protocol";
constexpr const char* malformed = "Malformed, stale or unsupported meeting observation";

// The baseline has to pass validation unchanged, because the rows below attribute a refusal to the
// one thing they alter.
BrowserPacket packet() {
    BrowserPacket p;
    p.profileID = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    p.tabID = 42;
    p.browserWindowID = 7;
    p.provider = MeetingProvider::meet;
    p.meetingID = "abc-defg-hij";
    p.signal = MeetingSignal::joined;
    p.title = "Meet - abc-defg-hij";
    p.adapter = "meet-dom/2.1.0";
    p.reason = "Leave call button visible";
    p.tabActive = true;
    p.bounds = {100, 50, 900, 700};
    p.observedAtMilliseconds = now * 1000;
    return p;
}

// The message `validated` throws, or "" when it accepts.
std::string refusal(const BrowserPacket& p, const std::string& browser = "chrome") {
    // Only DetectionInputError is turned into text. Another exception type leaves this helper and
    // fails the test instead of passing for a refusal.
    try {
        p.validated(browser, Date{now});
        return "";
    } catch (const DetectionInputError& error) {
        return error.description();
    }
}

TEST(BrowserPacket, ValidPacketBecomesBrowserEvidence) {
    const MeetingEvidence evidence = packet().validated("chrome", Date{now});
    EXPECT_EQ(evidence.schemaVersion, 1);
    // The channel is built from the browser key, the profile and the tab number, joined by colons,
    // so the same tab number in two profiles gives two channels.
    EXPECT_EQ(evidence.channelID, "browser:chrome:6F9619FF-8B86-D011-B42D-00C04FC964FF:42");
    EXPECT_EQ(evidence.meetingID, "abc-defg-hij");
    EXPECT_EQ(evidence.signal, MeetingSignal::joined);
    EXPECT_EQ(evidence.adapter, "meet-dom/2.1.0");
    EXPECT_EQ(evidence.reason, "Leave call button visible");
    // The packet's 1,760,000,000,000 milliseconds come back as a Date of 1,760,000,000 seconds.
    EXPECT_EQ(evidence.observedAt, Date{now});
    EXPECT_EQ(evidence.target.bundleID, "com.google.Chrome");
    // A packet has no process or native window number, so both stay unset; the browser's own
    // window number travels in a separate field.
    EXPECT_EQ(evidence.target.processID, std::nullopt);
    EXPECT_EQ(evidence.target.windowID, std::nullopt);
    EXPECT_EQ(evidence.target.browserWindowID, 7);
    EXPECT_EQ(evidence.target.title, "Meet - abc-defg-hij");
    EXPECT_EQ(evidence.target.bounds, (WindowBounds{100, 50, 900, 700}));
    EXPECT_TRUE(evidence.target.tabActive);
    // Audio activity and native diagnostics are absent rather than false: the packet says nothing
    // about them.
    EXPECT_EQ(evidence.microphoneActive, std::nullopt);
    EXPECT_EQ(evidence.outputActive, std::nullopt);
    EXPECT_EQ(evidence.nativeDiagnostics, std::nullopt);
    EXPECT_TRUE(evidence.browserHosted());

    const MeetingEvidence chromium = packet().validated("chromium", Date{now});
    EXPECT_EQ(chromium.target.bundleID, "org.chromium.Chromium");
    EXPECT_TRUE(chromium.channelID.starts_with("browser:chromium:"));
}

// Columns: name, change to the valid packet, browser key, expected refusal
// ("" = accepted).
struct ValidationCase {
    // The defaults let a row that expects acceptance in Chrome stop after the change; a refused
    // row has to spell out the browser to reach the fourth column.
    ValidationCase(std::string name, std::function<void(BrowserPacket&)> change, std::string browser = "chrome",
                   std::string refusal = "")
        : name(std::move(name)), change(std::move(change)), browser(std::move(browser)), refusal(std::move(refusal)) {}
    std::string name;
    std::function<void(BrowserPacket&)> change;
    std::string browser;
    std::string refusal;
};

TEST(BrowserPacket, ValidationRules) {
    const std::string threeByte = "\xE2\x82\xAC"; // €
    const std::vector<ValidationCase> cases{
        {"schema 2 with garbage says protocol",
         [](BrowserPacket& p) {
             // The other fields are broken too, so this row fixes the order of the checks: the
             // schema is judged first and the answer is the protocol text, not the malformed one.
             p.schemaVersion = 2;
             p.profileID = "x";
             p.meetingID = "";
             p.adapter = "nope";
         },
         "chrome", unsupported},
        {"firefox", [](BrowserPacket&) {}, "firefox", unsupported},
        {"upper-case key", [](BrowserPacket&) {}, "Chrome", unsupported},
        {"edge", [](BrowserPacket&) {}, "edge", ""},
        {"brave", [](BrowserPacket&) {}, "brave", ""},
        {"lower-case profile", [](BrowserPacket& p) { p.profileID = "6f9619ff-8b86-d011-b42d-00c04fc964ff"; }},
        {"profile not a uuid", [](BrowserPacket& p) { p.profileID = "6F9619FF8B86D011B42D00C04FC964FF"; }, "chrome",
         malformed},
        {"tab 0", [](BrowserPacket& p) { p.tabID = 0; }},
        {"tab -1", [](BrowserPacket& p) { p.tabID = -1; }, "chrome", malformed},
        {"window -1", [](BrowserPacket& p) { p.browserWindowID = -1; }, "chrome", malformed},
        {"meeting id 200 bytes", [](BrowserPacket& p) { p.meetingID = std::string(200, 'm'); }},
        {"meeting id 201 bytes", [](BrowserPacket& p) { p.meetingID = std::string(201, 'm'); }, "chrome", malformed},
        {"meeting id empty", [](BrowserPacket& p) { p.meetingID = ""; }, "chrome", malformed},
        {"title 1000 bytes", [](BrowserPacket& p) { p.title = std::string(1000, 't'); }},
        {"title 1001 bytes", [](BrowserPacket& p) { p.title = std::string(1001, 't'); }, "chrome", malformed},
        {"title 334 three-byte characters",
         [&](BrowserPacket& p) {
             // The limit counts UTF-8 bytes, not characters: 334 characters of 3 bytes each make
             // 1002 bytes, over the limit of 1000, although the character count is far below it.
             p.title.clear();
             for (int i = 0; i < 334; ++i) {
                 p.title += threeByte;
             }
         },
         "chrome", malformed},
        {"empty title and reason",
         [](BrowserPacket& p) {
             // Title and reason may be empty, unlike the meeting ID, which is refused when empty.
             p.title = "";
             p.reason = "";
         }},
        {"reason 1000 bytes", [](BrowserPacket& p) { p.reason = std::string(1000, 'r'); }},
        {"reason 1001 bytes", [](BrowserPacket& p) { p.reason = std::string(1001, 'r'); }, "chrome", malformed},
        {"adapter 2.0.0", [](BrowserPacket& p) { p.adapter = "meet-dom/2.0.0"; }},
        {"adapter 2.1.1", [](BrowserPacket& p) { p.adapter = "meet-dom/2.1.1"; }},
        {"zoom adapter on meet", [](BrowserPacket& p) { p.adapter = "zoom-dom/2.1.0"; }, "chrome", malformed},
        {"unknown version", [](BrowserPacket& p) { p.adapter = "meet-dom/2.2.0"; }, "chrome", malformed},
        {"adapter case", [](BrowserPacket& p) { p.adapter = "Meet-dom/2.1.0"; }, "chrome", malformed},
        {"adapter with suffix", [](BrowserPacket& p) { p.adapter = "meet-dom/2.1.0 "; }, "chrome", malformed},
        {"teams adapter on teams",
         [](BrowserPacket& p) {
             // Provider and adapter change together because the adapter prefix has to match the
             // provider; a Zoom adapter on a Meet packet is refused above.
             p.provider = MeetingProvider::teams;
             p.adapter = "teams-dom/2.1.1";
         }},
        {"64.9 s old", [](BrowserPacket& p) { p.observedAtMilliseconds = (now - 64.9) * 1000; }},
        {"64.9 s ahead", [](BrowserPacket& p) { p.observedAtMilliseconds = (now + 64.9) * 1000; }},
        {"65.0 s old", [](BrowserPacket& p) { p.observedAtMilliseconds = (now - 65.0) * 1000; }, "chrome", malformed},
        {"65.0 s ahead", [](BrowserPacket& p) { p.observedAtMilliseconds = (now + 65.0) * 1000; }, "chrome",
         malformed},
        {"observed NaN", [](BrowserPacket& p) { p.observedAtMilliseconds = std::nan(""); }, "chrome", malformed},
        {"width 32767.5", [](BrowserPacket& p) { p.bounds.width = 32767.5; }},
        {"width 32768", [](BrowserPacket& p) { p.bounds.width = 32768; }, "chrome", malformed},
        {"height 32768", [](BrowserPacket& p) { p.bounds.height = 32768; }, "chrome", malformed},
        {"width 0", [](BrowserPacket& p) { p.bounds.width = 0; }, "chrome", malformed},
        {"x -1200", [](BrowserPacket& p) { p.bounds.x = -1200; }},
        {"y infinite", [](BrowserPacket& p) { p.bounds.y = INFINITY; }, "chrome", malformed},
        {"line feed in meeting id", [](BrowserPacket& p) { p.meetingID = "abc\ndef"; }, "chrome", malformed},
        {"zero-width space in meeting id", [](BrowserPacket& p) { p.meetingID = "abc\u200Bdef"; }, "chrome",
         malformed},
        {"line feed and zero-width space in title and reason",
         [](BrowserPacket& p) {
             // Control and format characters are refused in the meeting ID but accepted in these
             // two texts.
             p.title = "a\nb\u200B";
             p.reason = "c\nd\u200B";
         }},
    };
    // The time rows show a window open at both ends: 64.9 seconds off in either direction passes,
    // exactly 65.0 does not. Sizes behave alike: a width must be above 0 and below 32768, so
    // 32767.5 passes. A position may be negative, as for a window on a screen left of the main
    // one, but has to be finite.
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh packet, so changes from earlier rows do not add up.
        BrowserPacket p = packet();
        c.change(p);
        EXPECT_EQ(refusal(p, c.browser), c.refusal);
    }
}

// A lower-case profile is valid and is not normalised, so the channel differs from that of the
// same UUID in upper case. Tab 0 is a real tab and appears as "0".
TEST(BrowserPacket, ChannelCarriesProfileAsReceivedAndTabInDecimal) {
    BrowserPacket p = packet();
    p.profileID = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
    p.tabID = 0;
    EXPECT_EQ(p.validated("brave", Date{now}).channelID, "browser:brave:6f9619ff-8b86-d011-b42d-00c04fc964ff:0");
}

TEST(BrowserPacket, DecodingNeedsEveryKeyWithItsType) {
    const nlohmann::json encoded = packet();
    EXPECT_EQ(BrowserPacket::fromJSON(encoded), packet());
    // Unknown keys are ignored, so a sender may add fields without breaking this decoder.
    nlohmann::json extra = encoded;
    extra["future"] = true;
    EXPECT_EQ(BrowserPacket::fromJSON(extra), packet());
    // Walking the encoded object covers a newly added field without a change here, provided that
    // the encoder writes it and the decoder requires it.
    for (const auto& [key, value] : encoded.items()) {
        SCOPED_TRACE(key);
        nlohmann::json missing = encoded;
        missing.erase(key);
        EXPECT_THROW(BrowserPacket::fromJSON(missing), json::DecodingError);
        nlohmann::json wrongType = encoded;
        // The replacement must differ in type from the original: strings become the number 1, and
        // everything else, including booleans and the bounds, becomes the string "1". A decoder
        // that converted "1" to a number would fail here.
        wrongType[key] = value.is_string() ? nlohmann::json(1) : nlohmann::json("1");
        EXPECT_THROW(BrowserPacket::fromJSON(wrongType), json::DecodingError);
    }
}

// A version has one to four dot-separated decimal parts, each at most 65535, in at most 23 bytes
// overall. Leading zeros count towards the length but not the value, so "01.002" passes. The
// 20-digit number of nines is larger than a 64-bit integer can hold and still has to be refused,
// not wrapped into range. Digits must be ASCII.
TEST(BrowserPacket, ExtensionVersionTexts) {
    // Columns: text, valid.
    const std::vector<std::pair<std::string, bool>> cases{
        {"2.1.1", true},
        {"1", true},
        {"01.002", true},
        {"65535.0.0.1", true},
        {"0.0.0.0", true},
        {"00000000000000000001.1", true}, // 22 bytes
        {"", false},
        {"1.", false},
        {".1", false},
        {"1..2", false},
        {"1.2.3.4.5", false},
        {"65536", false},
        {"99999999999999999999", false},
        {"a1", false},
        {"1.2-beta", false},
        {" 1", false},
        {"\xD9\xA1", false},                 // ARABIC-INDIC DIGIT ONE
        {"000000000000000000001.1", true},   // 23 bytes
        {"0000000000000000000001.1", false}, // 24 bytes
    };
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isValidExtensionVersion(text), valid);
    }
}

// The test has to look at decoded characters, not bytes: U+0085 is a control character that UTF-8
// stores as the two bytes C2 85, whereas the two-byte "é" is ordinary text.
TEST(BrowserPacket, ControlCharactersAreCcAndCf) {
    // Columns: text, contains a control or format character.
    const std::vector<std::pair<std::string, bool>> cases{
        {"", false},
        {"plain text é", false},
        {"tab\there", true},
        {"\x7F", true},
        {"zero\u200Bwidth", true},
        {"soft\u00ADhyphen", true},
        {"line\u2028separator", false}, // Zl, not Cc or Cf
        {"next\u0085line", true},
    };
    for (const auto& [text, contains] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(containsControlCharacters(text), contains);
    }
}

TEST(BrowserIdentity, ConstantsAndBrowserKeys) {
    EXPECT_EQ(BrowserIdentity::extensionID, "hgojkbmepcdlnafihgojkbmepcdlnafi");
    EXPECT_EQ(BrowserIdentity::nativeHost, "local.mirvak.detector");
    EXPECT_EQ(BrowserIdentity::notification, "local.mirvak.browserEvidence");
    // A new browser key makes this count fail, a reminder to extend the expectations here.
    EXPECT_EQ(BrowserIdentity::bundleIDs().size(), 4u);
    EXPECT_EQ(BrowserIdentity::bundleID("edge"), "com.microsoft.edgemac");
    EXPECT_EQ(BrowserIdentity::bundleID("chromium"), "org.chromium.Chromium");
    EXPECT_EQ(BrowserIdentity::bundleID("safari"), std::nullopt);
    // Ties two pieces of code together: a bundle ID in the browser table must also be recognised
    // by browserHosted, with nothing else in the evidence filled in.
    for (const auto& [key, bundleID] : BrowserIdentity::bundleIDs()) {
        SCOPED_TRACE(key);
        MeetingEvidence evidence;
        evidence.target.bundleID = bundleID;
        EXPECT_TRUE(evidence.browserHosted());
    }
}

TEST(BrowserConnection, ReceivedAtIsSecondsSince2001) {
    const BrowserConnection connection{1, "chrome", "2.1.1", Date{now}};
    const nlohmann::json encoded = connection;
    // In JSON the time counts from the start of 2001, not 1970: 1,760,000,000 minus 978,307,200
    // gives 781,692,800. Reading the number as Unix time would place it about 31 years too early.
    EXPECT_EQ(encoded["receivedAt"], now - Date::referenceEpochSince1970);
    EXPECT_EQ(BrowserConnection::fromJSON(encoded), connection);
    for (const char* key : {"schemaVersion", "browser", "extensionVersion", "receivedAt"}) {
        SCOPED_TRACE(key);
        nlohmann::json missing = encoded;
        missing.erase(key);
        EXPECT_THROW(BrowserConnection::fromJSON(missing), json::DecodingError);
    }
}

} // namespace
} // namespace mirvak
