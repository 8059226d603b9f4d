#include "MirvakCore/platform/UserDefaults.h"

#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return folder.path() / "config" / "defaults.json"; }

    std::string contents() const {
        std::ifstream stream(file());
        std::stringstream buffer;
        buffer << stream.rdbuf();
        return buffer.str();
    }

    void writeFile(const std::string& text) const {
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file()) << text;
    }

    test::TemporaryFolder folder;
};

TEST_F(UserDefaultsTest, ValuesReadBackWithTheirTypes) {
    UserDefaults defaults(file());
    defaults.setBoolean("widget.showMeetingTitles", true);
    defaults.setInteger("capture.count", -42);
    defaults.setReal("capture.scale", 1.5);
    defaults.setString("capture.primaryMic", "alsa_input.usb-Ünïcode");
    defaults.setStringArray("capture.approvedMics", {"a", "b/c", ""});
    defaults.setData("ai.preferences", R"({"provider":"openAI","models":{"summary":"x"}})");

    EXPECT_EQ(defaults.boolean("widget.showMeetingTitles"), true);
    EXPECT_EQ(defaults.integer("capture.count"), -42);
    EXPECT_EQ(defaults.real("capture.scale"), 1.5);
    EXPECT_EQ(defaults.string("capture.primaryMic"), "alsa_input.usb-Ünïcode");
    EXPECT_EQ(defaults.stringArray("capture.approvedMics"), (std::vector<std::string>{"a", "b/c", ""}));
    EXPECT_EQ(defaults.data("ai.preferences"), R"({"models":{"summary":"x"},"provider":"openAI"})");
    EXPECT_FALSE(defaults.contains("missing"));
    EXPECT_EQ(defaults.string("missing"), std::nullopt);
}

TEST_F(UserDefaultsTest, DottedKeysAreFlatKeysOfOneObject) {
    UserDefaults defaults(file());
    defaults.setString("capture.primaryMic", "mic");
    defaults.setStringArray("capture.approvedMics", {});
    const auto stored = nlohmann::json::parse(contents());
    EXPECT_EQ(stored, (nlohmann::json{{"capture.primaryMic", "mic"}, {"capture.approvedMics", nlohmann::json::array()}}));
}

TEST_F(UserDefaultsTest, AValueOfAnotherTypeReadsAsMissing) {
    writeFile(R"({
        "bool": true, "int": 7, "integralReal": 3.0, "real": 2.5, "string": "text",
        "strings": ["a", "b"], "mixed": ["a", 1], "object": {"k": 1}, "null": null,
        "huge": 18446744073709551615
    })");
    UserDefaults defaults(file());
    struct Case {
        const char* key;
        bool boolean, integer, real, string, stringArray;
    };
    const std::vector<Case> cases = {
        // key            bool   int    real   string array
        {"bool", true, false, false, false, false},
        {"int", false, true, true, false, false},
        {"integralReal", false, true, true, false, false},
        {"real", false, false, true, false, false},
        {"string", false, false, false, true, false},
        {"strings", false, false, false, false, true},
        {"mixed", false, false, false, false, false},
        {"object", false, false, false, false, false},
        {"null", false, false, false, false, false},
        {"huge", false, false, true, false, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.key);
        EXPECT_EQ(defaults.boolean(item.key).has_value(), item.boolean);
        EXPECT_EQ(defaults.integer(item.key).has_value(), item.integer);
        EXPECT_EQ(defaults.real(item.key).has_value(), item.real);
        EXPECT_EQ(defaults.string(item.key).has_value(), item.string);
        EXPECT_EQ(defaults.stringArray(item.key).has_value(), item.stringArray);
        // Any stored value is data.
        EXPECT_TRUE(defaults.data(item.key).has_value());
    }
    EXPECT_EQ(defaults.integer("integralReal"), 3);
    EXPECT_EQ(defaults.real("int"), 7.0);
    EXPECT_EQ(defaults.data("object"), R"({"k":1})");
    EXPECT_EQ(defaults.data("null"), "null");
}

TEST_F(UserDefaultsTest, ValuesPersistAcrossInstancesAndRemoveDeletes) {
    {
        UserDefaults defaults(file());
        defaults.setInteger("a", 1);
        defaults.setString("b", "two");
        defaults.setInteger("a", 3); // replaces
    }
    UserDefaults reopened(file());
    EXPECT_EQ(reopened.integer("a"), 3);
    EXPECT_EQ(reopened.string("b"), "two");
    reopened.remove("a");
    reopened.remove("never-set");
    EXPECT_FALSE(reopened.contains("a"));
    EXPECT_FALSE(UserDefaults(file()).contains("a"));
    EXPECT_EQ(UserDefaults(file()).string("b"), "two");
}

TEST_F(UserDefaultsTest, InstancesSeeEachOthersWritesAndNeverLoseThem) {
    UserDefaults first(file());
    UserDefaults second(file());
    first.setString("first", "1");
    EXPECT_EQ(second.string("first"), "1");
    second.setString("second", "2");
    EXPECT_EQ(first.string("second"), "2");
    EXPECT_EQ(first.string("first"), "1");

    // Writers on several threads, each with its own instance, as separate
    // processes would have: every key survives.
    {
        std::vector<std::jthread> writers;
        for (int t = 0; t < 4; ++t) {
            writers.emplace_back([this, t] {
                UserDefaults own(file());
                for (int i = 0; i < 10; ++i) {
                    own.setInteger("key." + std::to_string(t) + "." + std::to_string(i), i);
                }
            });
        }
    }
    UserDefaults after(file());
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(after.integer("key." + std::to_string(t) + "." + std::to_string(i)), i);
        }
    }
}

TEST_F(UserDefaultsTest, WritesReplaceTheFileWholeAndPrivately) {
    UserDefaults defaults(file());
    defaults.setString("k", "v");
    struct stat status {};
    ASSERT_EQ(::stat(file().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_TRUE(nlohmann::json::parse(contents()).is_object());
    // Nothing but the file itself is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(file().parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"defaults.json"}));
}

TEST_F(UserDefaultsTest, RefusedValuesChangeNothing) {
    UserDefaults defaults(file());
    defaults.setReal("kept", 1.0);
    const std::string before = contents();
    EXPECT_THROW(defaults.setReal("bad", std::numeric_limits<double>::infinity()), json::EncodingError);
    EXPECT_THROW(defaults.setReal("bad", std::nan("")), json::EncodingError);
    EXPECT_THROW(defaults.setData("bad", "{not json"), json::DecodingError);
    EXPECT_THROW(defaults.setString("bad", "\xFF"), json::EncodingError);
    EXPECT_EQ(contents(), before);
    EXPECT_FALSE(defaults.contains("bad"));
    EXPECT_EQ(defaults.real("kept"), 1.0);
}

TEST_F(UserDefaultsTest, AnUnreadableFileReadsAsEmptyAndIsKeptAside) {
    for (const std::string broken : {"{\"truncated\": ", "[1, 2]", "\"text\"", ""}) {
        SCOPED_TRACE(broken);
        std::filesystem::remove_all(file().parent_path());
        writeFile(broken);
        UserDefaults defaults(file());
        EXPECT_FALSE(defaults.contains("truncated"));
        EXPECT_EQ(defaults.integer("0"), std::nullopt);
        defaults.setBoolean("fresh", true);
        EXPECT_EQ(UserDefaults(file()).boolean("fresh"), true);
        std::ifstream aside(file().string() + ".unreadable");
        std::stringstream kept;
        kept << aside.rdbuf();
        EXPECT_EQ(kept.str(), broken);
    }
}

// Only a regular file is read. Anything else in its place reads as empty at
// once (a FIFO used to stall every read and write of the settings) and is
// moved aside untouched by the next write. Columns: the entry planted at
// the file's place, and what must still be true of the entry kept aside.
TEST_F(UserDefaultsTest, AnEntryThatIsNotARegularFileIsUnreadableAndNeverOpenedThrough) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& file)> plant;
        std::function<bool(const std::filesystem::path& aside)> keptAside;
    };
    const std::filesystem::path elsewhere = folder.path() / "elsewhere.json";
    const Case cases[] = {
        {"FIFO", [](const auto& at) { test::makeNamedPipe(at); },
         [](const auto& aside) { return std::filesystem::is_fifo(std::filesystem::symlink_status(aside)); }},
        {"symbolic link",
         [&](const auto& at) {
             std::ofstream(elsewhere) << "{\"linked\" : true}";
             std::filesystem::create_symlink(elsewhere, at);
         },
         [&](const auto& aside) {
             return std::filesystem::is_symlink(aside) && test::readFile(elsewhere) == "{\"linked\" : true}";
         }},
        {"folder", [](const auto& at) { std::filesystem::create_directory(at); },
         [](const auto& aside) { return std::filesystem::is_directory(std::filesystem::symlink_status(aside)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file().parent_path());
        std::filesystem::create_directories(file().parent_path());
        c.plant(file());
        EXPECT_TRUE(test::returnsWithoutWaitingOnPipe(file(), [&] {
            UserDefaults defaults(file());
            EXPECT_FALSE(defaults.contains("linked"));
            defaults.setBoolean("fresh", true);
        }));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file())));
        EXPECT_EQ(UserDefaults(file()).boolean("fresh"), true);
        EXPECT_FALSE(UserDefaults(file()).contains("linked"));
        EXPECT_TRUE(c.keptAside(file().string() + ".unreadable"));
    }
}

// Writers killed part way leave their temporary files beside the settings;
// a later write removes those untouched for longer than a live write could
// take, and nothing else.
TEST_F(UserDefaultsTest, AWriteRemovesTemporariesOfKilledWritersAndNothingElse) {
    namespace fs = std::filesystem;
    const fs::path settings = file().parent_path();
    const std::string stale1 = ".mirvak-00000000-0000-4000-8000-000000000001.tmp";
    const std::string stale2 = ".mirvak-00000000-0000-4000-8000-000000000002.tmp";
    const std::string fresh = ".mirvak-00000000-0000-4000-8000-000000000003.tmp";
    const std::vector<std::string> kept = {fresh,
                                           ".mirvak-00000000-0000-4000-8000-00000000000a.tmp", // lower case
                                           ".mirvak-not-a-uuid.tmp", "notes.tmp",
                                           ".mirvak-00000000-0000-4000-8000-000000000004.tmp"}; // a link
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(11);
    for (const std::string& name : {stale1, stale2, kept[1], kept[2], kept[3]}) {
        test::writeFile(settings / name, "left behind");
        fs::last_write_time(settings / name, old);
    }
    test::writeFile(settings / fresh, "being written");
    fs::create_symlink(stale1, settings / kept[4]);

    UserDefaults(file()).setString("capture.primaryMic", "mic");
    EXPECT_FALSE(fs::exists(settings / stale1));
    EXPECT_FALSE(fs::exists(settings / stale2));
    for (const std::string& name : kept) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(settings / name))) << name;
    }
    EXPECT_EQ(UserDefaults(file()).string("capture.primaryMic"), "mic");
}

TEST_F(UserDefaultsTest, StandardLocationFollowsTheConfigHome) {
    test::ScopedEnvironment environment;
    environment.set("XDG_CONFIG_HOME", (folder.path() / "xdg-config").string());
    EXPECT_EQ(UserDefaults::standardLocation(), folder.path() / "xdg-config" / "Mirvak" / "defaults.json");
    UserDefaults defaults;
    defaults.setBoolean("onboarding.done", true);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "xdg-config" / "Mirvak" / "defaults.json"));
}

} // namespace
} // namespace mirvak
