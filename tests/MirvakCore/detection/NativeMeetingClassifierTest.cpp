#include "MirvakCore/detection/NativeMeetingClassifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

const Date observed{1'760'000'000};

NativeMeetingSnapshot zoomWindow(std::vector<NativeControl> controls, std::vector<std::string> texts = {},
                                 bool complete = true, std::vector<std::int32_t> errors = {}) {
    return NativeMeetingSnapshot("us.zoom.xos", 4321, 88u, "88", "Zoom Meeting", WindowBounds{0, 0, 800, 600},
                                 std::move(controls), std::move(texts), std::nullopt, complete, std::nullopt, 57,
                                 std::move(errors), 12.5);
}

struct Found {
    MeetingSignal signal;
    std::string reason;
};

// Columns: name, snapshot, signal, reason.
struct ClassifyCase {
    std::string name;
    NativeMeetingSnapshot snapshot;
    MeetingSignal signal;
    std::string reason;
};

TEST(NativeMeetingClassifier, RuleOrder) {
    const std::string joined = "Native in-call leave and media/participant controls";
    const std::string plain = "Meeting application window; no confirmed in-call controls";
    const std::string incomplete = "Accessibility scan incomplete; joined state is unknown";
    const std::vector<ClassifyCase> cases{
        {"leave and mute", zoomWindow({{"Leave", "", true}, {"Mute", "", true}}), MeetingSignal::joined, joined},
        {"leave disabled", zoomWindow({{"Leave", "", false}, {"Mute", "", true}}), MeetingSignal::candidate, plain},
        {"leave with shortcut hint", zoomWindow({{"Leave meeting (⌘W)", "", true}, {"Participants (4)", "", true}}),
         MeetingSignal::joined, joined},
        {"leave chat is no leave", zoomWindow({{"Leave chat", "", true}, {"Mute", "", true}}),
         MeetingSignal::candidate, plain},
        {"leave identifier in any case", zoomWindow({{"", "Call-Hangup", true}, {"", "microphone-button", true}}),
         MeetingSignal::joined, joined},
        {"portuguese", zoomWindow({{"Sair da reunião", "", true}, {"Silenciar", "", true}}), MeetingSignal::joined,
         joined},
        {"participants alone", zoomWindow({{"Participants", "", true}}), MeetingSignal::candidate, plain},
        {"leave alone", zoomWindow({{"Leave", "", true}}), MeetingSignal::candidate, plain},
        {"reconnecting wins", zoomWindow({{"Leave", "", true}, {"Mute", "", true}}, {"Reconnecting…"}),
         MeetingSignal::reconnecting, "Native call UI reports reconnecting"},
        {"reconnecting control is no status", zoomWindow({{"Reconnecting", "", true}}), MeetingSignal::candidate,
         plain},
        {"left on incomplete scan", zoomWindow({}, {"You have left the meeting"}, false), MeetingSignal::left,
         "Native meeting UI confirms leave or end"},
        {"one error code", zoomWindow({}, {}, true, {-25204}), MeetingSignal::unavailable, incomplete},
        {"incomplete walk", zoomWindow({}, {}, false), MeetingSignal::unavailable, incomplete},
        {"errors but joined", zoomWindow({{"Leave", "", true}, {"Mute", "", true}}, {}, true, {-25204}),
         MeetingSignal::joined, joined},
        {"lobby", zoomWindow({{"Join now", "", true}}), MeetingSignal::candidate,
         "Native pre-join lobby; attendance is not confirmed"},
        {"join identifier is not consulted", zoomWindow({{"", "join now", true}}), MeetingSignal::candidate, plain},
    };
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<MeetingEvidence> evidence =
            NativeMeetingClassifier::classify(c.snapshot, true, std::nullopt, observed);
        ASSERT_TRUE(evidence);
        EXPECT_EQ(evidence->signal, c.signal);
        EXPECT_EQ(evidence->reason, c.reason);
    }
}

TEST(NativeMeetingClassifier, EvidenceOfANativeWindow) {
    NativeMeetingSnapshot snapshot =
        zoomWindow({{"Leave", "", true}, {"Mute", "", true}, {"Chat", "", false}}, {}, true, {-25204, -25212, -25204});
    const MeetingEvidence evidence = *NativeMeetingClassifier::classify(snapshot, true, false, observed);
    EXPECT_EQ(evidence.channelID, "native:4321:88");
    EXPECT_EQ(evidence.meetingID, "local-4321-88");
    EXPECT_EQ(evidence.adapter, "zoom-ax/2.2.0");
    EXPECT_EQ(evidence.title, "Zoom Meeting");
    EXPECT_EQ(evidence.observedAt, observed);
    EXPECT_EQ(evidence.microphoneActive, true);
    EXPECT_EQ(evidence.outputActive, false);
    EXPECT_EQ(evidence.target.processID, 4321);
    EXPECT_EQ(evidence.target.windowID, 88u);
    EXPECT_EQ(evidence.target.browserWindowID, std::nullopt);
    EXPECT_TRUE(evidence.target.tabActive);
    ASSERT_TRUE(evidence.nativeDiagnostics);
    const NativeDetectionDiagnostics& d = *evidence.nativeDiagnostics;
    EXPECT_EQ(d.axErrorCodes, (std::vector<std::int32_t>{-25212, -25204, -25204}));
    EXPECT_EQ(d.controlCount, 3);
    EXPECT_FALSE(d.scanComplete);
    EXPECT_EQ(d.matchingWindowCount, 1);
    EXPECT_EQ(d.visitedNodes, 57);
    EXPECT_EQ(d.scanDurationMilliseconds, 12.5);
    EXPECT_TRUE(d.leaveControl);
    EXPECT_TRUE(d.mediaControl);
    EXPECT_FALSE(d.lobbyControl);
    EXPECT_EQ(d.captureMappingChanged, std::nullopt);

    // A Teams window without a key and without a title.
    NativeMeetingSnapshot teams("com.microsoft.teams2", 4321, std::nullopt, "88", "", std::nullopt, {}, {},
                                "https://example.com/x", true, std::nullopt, 1, {}, 1);
    const MeetingEvidence untitled = *NativeMeetingClassifier::classify(teams, std::nullopt, std::nullopt, observed);
    EXPECT_EQ(untitled.meetingID, "local-4321-88");
    EXPECT_EQ(untitled.title, "Microsoft Teams meeting");
    EXPECT_EQ(untitled.target.title, "");
    EXPECT_EQ(untitled.nativeDiagnostics->matchingWindowCount, 0);

    // A Zoom title with its meeting number.
    snapshot.title = "Zoom Meeting ID: 123 4567 8901";
    EXPECT_EQ(NativeMeetingClassifier::classify(snapshot, true, false, observed)->meetingID, "12345678901");
}

TEST(NativeMeetingClassifier, BrowserWindows) {
    const auto chrome = [](std::optional<std::string> url) {
        return NativeMeetingSnapshot("com.google.Chrome", 77, 5u, "5", "Meet - abc-defg-hij - Google Chrome",
                                     WindowBounds{0, 0, 900, 700}, {{"Leave call", "", true}, {"Turn off microphone", "", true}},
                                     {}, std::move(url), true, std::nullopt, 10, {}, 3);
    };
    const MeetingEvidence meet = *NativeMeetingClassifier::classify(chrome("https://meet.google.com/abc-defg-hij?authuser=0"),
                                                                    true, true, observed);
    EXPECT_EQ(meet.provider, MeetingProvider::meet);
    EXPECT_EQ(meet.meetingID, "abc-defg-hij");
    EXPECT_EQ(meet.signal, MeetingSignal::joined);
    EXPECT_EQ(meet.reason, "Browser in-call leave and media/participant controls");
    EXPECT_EQ(meet.channelID, "native:77:5");
    EXPECT_EQ(meet.adapter, "meet-ax/2.2.0");

    NativeMeetingSnapshot chromium = chrome("https://meet.google.com/abc-defg-hij");
    chromium.bundleID = "org.chromium.Chromium";
    chromium.controls.clear();
    EXPECT_EQ(NativeMeetingClassifier::classify(chromium, true, true, observed)->reason,
              "Meeting page found; no confirmed in-call controls");

    EXPECT_EQ(NativeMeetingClassifier::classify(chrome("https://example.com/abc-defg-hij"), true, true, observed),
              std::nullopt);
    EXPECT_EQ(NativeMeetingClassifier::classify(chrome(std::nullopt), true, true, observed), std::nullopt);
    NativeMeetingSnapshot other = chrome("https://meet.google.com/abc-defg-hij");
    other.bundleID = "org.mozilla.firefox";
    EXPECT_EQ(NativeMeetingClassifier::classify(other, true, true, observed), std::nullopt);
}

TEST(NativeMeetingClassifier, BackgroundBrowserTab) {
    NativeMeetingSnapshot snapshot("com.google.Chrome", 77, 5u, "5", "Meet - abc-defg-hij",
                                   WindowBounds{0, 0, 900, 700}, {{"Leave call", "", true}, {"Mute", "", true}}, {},
                                   "https://meet.google.com/abc-defg-hij", true, std::nullopt, 10, {}, 3);
    const MeetingEvidence joined = *NativeMeetingClassifier::classify(snapshot, true, true, observed);
    const Date later{observed.secondsSince1970 + 5};
    const std::optional<MeetingEvidence> background = NativeMeetingClassifier::backgroundBrowserTab(joined, true, later);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->signal, MeetingSignal::joined);
    EXPECT_FALSE(background->target.tabActive);
    EXPECT_EQ(background->microphoneActive, true);
    EXPECT_EQ(background->outputActive, true);
    EXPECT_EQ(background->observedAt, later);
    EXPECT_EQ(background->reason, "Meeting tab is in the background; the browser microphone remains active");
    EXPECT_EQ(background->channelID, joined.channelID);
    NativeDetectionDiagnostics expected;
    expected.windowStatus = NativeWindowStatus::observed;
    expected.matchingWindowCount = 1;
    EXPECT_EQ(background->nativeDiagnostics, expected);

    // Columns: name, change, kept.
    const std::vector<std::tuple<std::string, std::function<void(MeetingEvidence&, std::optional<bool>&)>>> refused{
        {"input absent", [](MeetingEvidence&, std::optional<bool>& input) { input.reset(); }},
        {"input off", [](MeetingEvidence&, std::optional<bool>& input) { input = false; }},
        {"candidate", [](MeetingEvidence& e, std::optional<bool>&) { e.signal = MeetingSignal::candidate; }},
        {"extension evidence", [](MeetingEvidence& e, std::optional<bool>&) { e.adapter = "meet-dom/2.1.0"; }},
        {"zoom window", [](MeetingEvidence& e, std::optional<bool>&) { e.target.bundleID = "us.zoom.xos"; }},
    };
    for (const auto& [name, change] : refused) {
        SCOPED_TRACE(name);
        MeetingEvidence evidence = joined;
        std::optional<bool> input = true;
        change(evidence, input);
        EXPECT_EQ(NativeMeetingClassifier::backgroundBrowserTab(evidence, input, later), std::nullopt);
    }
}

TEST(MeetingKeys, BrowserMeeting) {
    // Columns: URL ("" = absent), meeting id ("" = none).
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://meet.google.com/abc-defg-hij?authuser=1", "abc-defg-hij"},
        {"https://meet.google.com/ABC-DEFG-HIJ", "abc-defg-hij"},
        {"https://MEET.GOOGLE.COM/abc-defg-hij/extra", "abc-defg-hij"},
        {"https://meet.google.com/abc-defg-hijk", ""},
        {"https://meet.google.com/", ""},
        {"https://meet.google.com", ""},
        {"http://meet.google.com/abc-defg-hij", ""},
        {"https://meet.google.com/lookup/Team_Sync", "team_sync"},
        {"https://meet.google.com/%61bc-defg-hij", "abc-defg-hij"},
        {"https://example.com/abc-defg-hij", ""},
        {"meet.google.com/abc-defg-hij", ""},
        {"", ""},
    };
    for (const auto& [url, meetingID] : cases) {
        SCOPED_TRACE(url);
        const auto meeting =
            NativeMeetingClassifier::browserMeeting(url.empty() ? std::nullopt : std::optional<std::string>(url));
        EXPECT_EQ(meeting ? meeting->second : "", meetingID);
        if (meeting) {
            EXPECT_EQ(meeting->first, MeetingProvider::meet);
        }
    }
}

TEST(MeetingKeys, CanonicalID) {
    // Columns: provider, URL ("" = absent), title, key ("" = none).
    const std::vector<std::tuple<MeetingProvider, std::string, std::string, std::string>> cases{
        {MeetingProvider::zoom, "https://us02web.zoom.us/j/12345678901?pwd=x", "", "12345678901"},
        {MeetingProvider::zoom, "https://zoom.us/j/12345678901", "", "12345678901"},
        {MeetingProvider::zoom, "https://zoom.us/j/1234567", "Zoom Meeting ID: 123 4567 8901", "12345678901"},
        {MeetingProvider::zoom, "https://zoom.us/j/1234567", "Zoom Meeting ID: 123 4567", ""},
        {MeetingProvider::zoom, "", "Zoom Meeting ID: 123 4567 8901", "12345678901"},
        {MeetingProvider::zoom, "", "Zoom Reunião — ID da reunião: 987 6543 2100", "98765432100"},
        {MeetingProvider::zoom, "https://notzoom.us/j/12345678901", "", ""},
        {MeetingProvider::zoom, "https://example.com/j/12345678901", "Meeting ID: 123 4567 8901", "12345678901"},
        {MeetingProvider::zoom, "https://zoom.us/j/1234567890123456789", "", "123456789012345"},
        {MeetingProvider::teams, "https://teams.microsoft.com/l/meetup-join/19%3ameeting_XYZ%40thread.v2/0", "",
         "19:meeting_XYZ@thread.v2"},
        {MeetingProvider::teams, "https://teams.live.com/l/meetup-join/19%3ameeting_A/0", "", "19:meeting_A"},
        {MeetingProvider::teams, "https://teams.cloud.microsoft/l/meetup-join/19%3ameeting_B/0", "", "19:meeting_B"},
        {MeetingProvider::teams, "https://teams.microsoft.com/l/meetup-join/19%3aMEETING_B/0", "", ""},
        {MeetingProvider::teams, "https://teams.microsoft.com/l/meetup-join/x/0", "", ""},
        {MeetingProvider::teams, "https://evil.example/l/meetup-join/19%3ameeting_B/0", "Meeting ID: 123 4567 8901",
         ""},
        {MeetingProvider::teams, "", "Meeting ID: 123 4567 8901", ""},
        {MeetingProvider::meet, "https://meet.google.com/abc-defg-hij", "", ""},
    };
    for (const auto& [provider, url, title, key] : cases) {
        SCOPED_TRACE(url + " | " + title);
        const auto id = NativeMeetingClassifier::canonicalID(
            provider, url.empty() ? std::nullopt : std::optional<std::string>(url), title);
        EXPECT_EQ(id.value_or(""), key);
    }
}

} // namespace
} // namespace mirvak
