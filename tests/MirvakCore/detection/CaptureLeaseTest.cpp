/*
 * Runs one set of tests over both lease stores, chat and speaker, covering publishing, loading and
 * clearing a lease file. The typed fixture takes the lease type, store, file name and refusal
 * texts from a kind struct, so a rule stated once is checked for both. Publishing validates and
 * writes the file, loading reads it back for a given host time, and clearing removes it for a
 * matching epoch. Host times are plain numbers passed in, so expiry is tested without waiting.
 */
#include "MirvakCore/detection/ChatLeaseStore.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/detection/SpeakerLeaseStore.h"

#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace mirvak {
namespace {

constexpr const char* meetingID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
constexpr const char* epoch = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// What differs between the two leases.
struct ChatKind {
    using Lease = ChatCaptureLease;
    using Store = ChatLeaseStore;
    static constexpr const char* fileName = "chat-recording.json";
    static constexpr const char* invalidLease = "Invalid chat recording lease";
    static constexpr const char* invalidFile = "Invalid chat lease file";
    static constexpr const char* symlink = "Chat lease must not be a symlink";
    // Both kinds offer the same signature, which lets the shared tests build a lease without
    // knowing its type. Only the chat lease takes a provider.
    static Lease make(fs::path directory, double renewedAt, double expiresAt,
                      std::optional<double> captureStart = std::nullopt) {
        return Lease(std::move(directory), meetingID, epoch, MeetingProvider::meet, "browser:chrome:p:42",
                     "abc-defg-hij", 7, 100, renewedAt, expiresAt, captureStart);
    }
};

struct SpeakerKind {
    using Lease = SpeakerCaptureLease;
    using Store = SpeakerLeaseStore;
    static constexpr const char* fileName = "speaker-recording.json";
    static constexpr const char* invalidLease = "Invalid speaker recording lease";
    static constexpr const char* invalidFile = "Invalid speaker lease file";
    static constexpr const char* symlink = "Speaker lease must not be a symlink";
    static Lease make(fs::path directory, double renewedAt, double expiresAt,
                      std::optional<double> captureStart = std::nullopt) {
        return Lease(std::move(directory), meetingID, epoch, "browser:chrome:p:42", "abc-defg-hij", 7, 100,
                     renewedAt, expiresAt, captureStart);
    }
};

// An empty result means that the body finished without a refusal. Decoding errors are not caught
// here, so tests that expect one need their own handler.
std::string message(const std::function<void()>& body) {
    try {
        body();
        return "";
    } catch (const DetectionInputError& error) {
        return error.description();
    }
}

// The tests reach these members through "this->" because the base class depends on the template
// parameter.
template <class Kind>
class CaptureLeaseTest : public ::testing::Test {
protected:
    using Lease = typename Kind::Lease;
    // Members are initialised in declaration order, and the paths below are built from this
    // folder, so it has to stay first. It is also destroyed last.
    test::TemporaryFolder folder;
    fs::path root = folder.path() / "Bridge";
    // The space and the percent sign need escaping in a file URL, so the round trip through JSON
    // also tests that the path is encoded and decoded correctly.
    fs::path meeting = folder.path() / "Library" / "2025" / "10" / "09" / "a b%c";
    typename Kind::Store store{DetectionInbox(root)};
    fs::path file = root / Kind::fileName;

    // The default lease is valid from 200 to 204, a lifetime of 4 seconds, which is inside the
    // limit of 5.
    Lease lease(double renewedAt = 200, double expiresAt = 204) const {
        return Kind::make(meeting, renewedAt, expiresAt);
    }
};

using Kinds = ::testing::Types<ChatKind, SpeakerKind>;
// Supplies readable suffixes for the test names in place of type indexes.
class KindNames {
public:
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, ChatKind> ? "Chat" : "Speaker";
    }
};
TYPED_TEST_SUITE(CaptureLeaseTest, Kinds, KindNames);

// A lease made without a capture start takes its renewal time, here 200; an explicit 150 is kept.
TYPED_TEST(CaptureLeaseTest, CaptureStartDefaultsToRenewal) {
    EXPECT_EQ(TypeParam::make(this->meeting, 200, 204).captureStart, 200);
    EXPECT_EQ(TypeParam::make(this->meeting, 200, 204, 150).captureStart, 150);
}

// The accepted ranges follow from the rows: a lifetime above 0 and up to 5 seconds, and a capture
// start between host start and renewal, both ends included. The channel limit counts the prefix:
// "browser:" has 8 bytes, so 232 more reach exactly 240 and 233 exceed it.
TYPED_TEST(CaptureLeaseTest, PublishValidatesEveryRule) {
    using Lease = typename TypeParam::Lease;
    // Columns: name, change to a sound lease, refused.
    const std::vector<std::tuple<std::string, std::function<void(Lease&)>, bool>> cases{
        {"sound", [](Lease&) {}, false},
        {"lifetime 5.0", [](Lease& l) { l.expiresAt = l.renewedAt + 5.0; }, false},
        {"lifetime 5.001", [](Lease& l) { l.expiresAt = l.renewedAt + 5.001; }, true},
        {"expires at renewal", [](Lease& l) { l.expiresAt = l.renewedAt; }, true},
        {"capture before host start", [](Lease& l) { l.captureStart = l.hostStart - 1; }, true},
        {"capture after renewal", [](Lease& l) { l.captureStart = l.renewedAt + 1; }, true},
        {"capture at host start", [](Lease& l) { l.captureStart = l.hostStart; }, false},
        {"host start -1",
         [](Lease& l) {
             // Capture start moves along with host start, so it still lies within its range and
             // the negative host start is the one broken rule.
             l.hostStart = -1;
             l.captureStart = -1;
         },
         true},
        {"host start 0",
         [](Lease& l) {
             l.hostStart = 0;
             l.captureStart = 0;
         },
         false},
        {"channel 240 bytes", [](Lease& l) { l.channelID = "browser:" + std::string(232, 'c'); }, false},
        {"channel 241 bytes", [](Lease& l) { l.channelID = "browser:" + std::string(233, 'c'); }, true},
        {"channel without prefix", [](Lease& l) { l.channelID = "native:1:2"; }, true},
        {"provider meeting id empty", [](Lease& l) { l.providerMeetingID = ""; }, true},
        {"provider meeting id 200 bytes", [](Lease& l) { l.providerMeetingID = std::string(200, 'm'); }, false},
        {"provider meeting id 201 bytes", [](Lease& l) { l.providerMeetingID = std::string(201, 'm'); }, true},
        {"window -1", [](Lease& l) { l.browserWindowID = -1; }, true},
        {"meeting id not a uuid", [](Lease& l) { l.meetingID = "meeting"; }, true},
        {"epoch not a uuid", [](Lease& l) { l.epoch = "{0F8FAD5B-D9CB-469F-A165-70867728950E}"; }, true},
        {"lower-case epoch", [](Lease& l) { l.epoch = "0f8fad5b-d9cb-469f-a165-70867728950e"; }, false},
        {"relative directory", [](Lease& l) { l.directory = "Library/meeting"; }, true},
        {"expiry not finite", [](Lease& l) { l.expiresAt = INFINITY; }, true},
        {"renewal NaN", [](Lease& l) { l.renewedAt = std::nan(""); }, true},
    };
    for (const auto& [name, change, refused] : cases) {
        SCOPED_TRACE(name);
        // Starting without the bridge folder keeps a file from an earlier row from counting as the
        // result of this one.
        fs::remove_all(this->root);
        Lease lease = this->lease();
        change(lease);
        EXPECT_EQ(message([&] { this->store.publish(lease); }), refused ? TypeParam::invalidLease : "");
        // A refused lease must leave no file behind, so validation has to come before writing.
        EXPECT_EQ(fs::exists(this->file), !refused);
    }
}

TYPED_TEST(CaptureLeaseTest, PublishedFileIsPrivateAndReadsBack) {
    const auto lease = this->lease();
    this->store.publish(lease);
    struct stat status {};
    ASSERT_EQ(::stat(this->file.c_str(), &status), 0);
    // The mask drops the file type bits but keeps the set-ID and sticky bits, so the mode must be
    // exactly read and write for the owner.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    const std::string text = test::readFile(this->file);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // The text is a raw string, so the backslashes are really in the file: slashes are written as
    // "\/". JSON parsers read that as a plain slash, which the next check relies on.
    EXPECT_NE(text.find(R"("directory":"file:\/\/)"), std::string::npos) << text;
    EXPECT_EQ(TypeParam::Lease::fromJSON(json::parse(text)), lease);
    EXPECT_EQ(this->store.load(200), lease);
}

// The renewal time belongs to the validity window and the expiry time does not: 200 finds the
// lease, 204 no longer does. A host time that is not finite finds nothing, and neither case is an
// error.
TYPED_TEST(CaptureLeaseTest, LoadHoldsFromRenewalUntilExpiry) {
    EXPECT_EQ(this->store.load(200), std::nullopt); // no file
    this->store.publish(this->lease(200, 204));
    // Columns: host time, found.
    const std::vector<std::pair<double, bool>> cases{
        {199.999, false},
        {200, true},
        {203.999, true},
        {204, false},
        {std::nan(""), false},
        {INFINITY, false},
    };
    for (const auto& [hostTime, found] : cases) {
        SCOPED_TRACE(hostTime);
        EXPECT_EQ(this->store.load(hostTime).has_value(), found);
    }
}

TYPED_TEST(CaptureLeaseTest, LoadRefusesWhatIsNoSoundLeaseFile) {
    nlohmann::json sound = this->lease();
    const std::string compact = json::compact(sound);
    nlohmann::json broken = sound;
    // With renewal at 200 this makes a lifetime of 10 seconds, over the limit. The load below asks
    // for 201, inside that window, so the refusal comes from the rule and not from expiry.
    broken["expiresAt"] = 210;
    nlohmann::json missingCapture = sound;
    // The default for a missing capture start applies when a lease is constructed, not when it is
    // decoded: a file without the key is a decoding error.
    missingCapture.erase("captureStart");
    // Columns: name, what is put at the lease path, the refusal ("" =
    // loads; "decoding" = a decoding error).
    const std::vector<std::tuple<std::string, std::function<void()>, std::string>> cases{
        {"8192 bytes", [&] { test::writeFile(this->file, compact + std::string(8192 - compact.size(), ' ')); }, ""},
        {"8193 bytes", [&] { test::writeFile(this->file, compact + std::string(8193 - compact.size(), ' ')); },
         TypeParam::invalidFile},
        {"folder", [&] { fs::create_directories(this->file); }, TypeParam::invalidFile},
        {"fifo", [&] { test::makeNamedPipe(this->file); }, TypeParam::invalidFile},
        {"breaks a rule", [&] { test::writeFile(this->file, json::compact(broken)); }, TypeParam::invalidLease},
        {"without captureStart", [&] { test::writeFile(this->file, json::compact(missingCapture)); }, "decoding"},
        {"garbage", [&] { test::writeFile(this->file, "{\"directory\":"); }, "decoding"},
        {"link", [&] { fs::create_symlink(this->folder.path() / "elsewhere", this->file); }, TypeParam::symlink},
    };
    // Both size rows pad valid JSON with trailing spaces, which a parser ignores, so the byte
    // count alone decides. The padding is an unsigned subtraction and needs a lease text shorter
    // than 8192 bytes. The link row points at a path that does not exist, so the link itself has
    // to be detected, not its target.
    for (const auto& [name, make, refusal] : cases) {
        SCOPED_TRACE(name);
        fs::remove_all(this->root);
        fs::create_directories(this->root);
        make();
        std::string outcome;
        // Opening a pipe for reading normally blocks until a writer appears, so the load has to
        // recognise the pipe without waiting for one.
        ASSERT_TRUE(test::returnsWithoutWaitingOnPipe(this->file, [&] {
            try {
                // "none" keeps an empty result apart from a loaded lease; otherwise a file that
                // was silently ignored would pass as accepted.
                outcome = this->store.load(201) ? "" : "none";
            } catch (const DetectionInputError& error) {
                outcome = error.description();
            } catch (const json::DecodingError&) {
                outcome = "decoding";
            }
        }));
        EXPECT_EQ(outcome, refusal);
    }
}

TYPED_TEST(CaptureLeaseTest, LinksAreRefusedByEveryOperation) {
    fs::create_directories(this->root);
    fs::create_symlink(this->folder.path() / "elsewhere", this->file);
    EXPECT_EQ(message([&] { this->store.publish(this->lease()); }), TypeParam::symlink);
    EXPECT_EQ(message([&] { this->store.load(201); }), TypeParam::symlink);
    EXPECT_EQ(message([&] { this->store.clear(epoch); }), TypeParam::symlink);
    // The target was not created, so publishing did not write through the link.
    EXPECT_FALSE(fs::exists(this->folder.path() / "elsewhere"));

    // Here the lease path is ordinary and its parent folder is the link. Publishing names the
    // bridge directory in its refusal, while loading and clearing use the lease's own text.
    const fs::path realRoot = this->folder.path() / "real";
    fs::create_directories(realRoot);
    const fs::path linkedRoot = this->folder.path() / "linked";
    fs::create_symlink(realRoot, linkedRoot);
    const typename TypeParam::Store linked{DetectionInbox(linkedRoot)};
    EXPECT_EQ(message([&] { linked.publish(this->lease()); }), "Bridge directory must not be a symlink");
    EXPECT_EQ(message([&] { linked.load(201); }), TypeParam::symlink);
    EXPECT_EQ(message([&] { linked.clear(epoch); }), TypeParam::symlink);
}

// Clearing removes a file when it can be read as a lease and its epoch matches exactly, including
// letter case. Anything else stays in place without an error. No host time is passed, so an
// expired lease of the same epoch is removed too.
TYPED_TEST(CaptureLeaseTest, ClearRemovesOnlyItsOwnEpoch) {
    // Columns: name, what is at the lease path, epoch cleared, removed.
    const std::vector<std::tuple<std::string, std::function<void()>, std::string, bool>> cases{
        {"own epoch", [&] { this->store.publish(this->lease()); }, epoch, true},
        {"other epoch", [&] { this->store.publish(this->lease()); }, "11111111-2222-3333-4444-555555555555", false},
        {"epoch in other case", [&] { this->store.publish(this->lease()); },
         "0f8fad5b-d9cb-469f-a165-70867728950e", false},
        {"garbled", [&] { test::writeFile(this->file, "{garbled"); }, epoch, false},
        {"oversized",
         [&] {
             // The epoch matches and the JSON is valid, so size is the one reason for leaving this
             // file alone.
             const std::string text = json::compact(nlohmann::json(this->lease()));
             test::writeFile(this->file, text + std::string(8193 - text.size(), ' '));
         },
         epoch, false},
        {"fifo", [&] { test::makeNamedPipe(this->file); }, epoch, false},
        {"no file", [] {}, epoch, false},
        {"expired lease of its epoch", [&] { this->store.publish(this->lease(150, 151)); }, epoch, true},
    };
    for (const auto& [name, make, cleared, removed] : cases) {
        SCOPED_TRACE(name);
        fs::remove_all(this->root);
        fs::create_directories(this->root);
        make();
        // Reads the state of the path itself without following a link. The "no file" row starts
        // with nothing there, so the final check must not expect a file for it.
        const bool existed = fs::exists(fs::symlink_status(this->file));
        // Stays in place if the body does not run to its end, so the comparison with an empty text
        // cannot pass by accident.
        std::string outcome = "unfinished";
        ASSERT_TRUE(test::returnsWithoutWaitingOnPipe(this->file,
                                                      [&] { outcome = message([&] { this->store.clear(cleared); }); }));
        EXPECT_EQ(outcome, "");
        EXPECT_EQ(fs::exists(fs::symlink_status(this->file)), existed && !removed);
    }
}

} // namespace
} // namespace mirvak
