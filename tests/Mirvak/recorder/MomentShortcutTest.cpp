#include "Mirvak/recorder/MomentShortcut.h"

#include "MirvakCore/platform/DomainError.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace mirvak {
namespace {

MomentShortcut shortcut(std::string key, bool command, bool control, bool option, bool shift) {
    return {std::move(key), command, control, option, shift};
}

const std::string choose = MomentShortcut::chooseKeyMessage;
const std::string hide = MomentShortcut::hideMessage;
const std::string taken = MomentShortcut::takenMessage;

TEST(MomentShortcutRules, EachRowOfTheRules) {
    // Columns: key, Super (command), Ctrl, Alt, Shift; the message or none.
    const struct {
        MomentShortcut shortcut;
        std::optional<std::string> message;
    } cases[] = {
        {MomentShortcut::defaultShortcut(), std::nullopt},
        {shortcut("M", false, true, false, false), choose},
        {shortcut("", true, true, false, false), choose},
        {shortcut("mm", false, true, false, false), choose},
        {shortcut("k", false, false, true, true), choose},
        {shortcut("k", false, false, false, false), choose},
        {shortcut("h", true, false, false, false), hide},
        {shortcut("h", true, false, true, false), hide},
        {shortcut("h", true, false, false, true), std::nullopt},
        {shortcut("h", true, true, false, false), std::nullopt},
        {shortcut("q", true, false, false, false), taken},
        {shortcut("q", true, false, true, false), std::nullopt},
        {shortcut("q", true, false, false, true), std::nullopt},
        {shortcut("z", true, false, false, true), taken},
        {shortcut("z", true, false, true, true), std::nullopt},
        {shortcut("1", true, false, false, false), std::nullopt},
        {shortcut("b", true, false, false, false), std::nullopt},
        // Ctrl alone or with Shift keeps the editing keys of every
        // application; with Alt or Super anything goes.
        {shortcut("q", false, true, false, false), taken},
        {shortcut("c", false, true, false, false), taken},
        {shortcut("v", false, true, false, false), taken},
        {shortcut("f", false, true, false, false), taken},
        {shortcut("r", false, true, false, false), std::nullopt},
        {shortcut("c", false, true, false, true), taken},
        {shortcut("r", false, true, false, true), taken},
        {shortcut("a", false, true, false, true), std::nullopt},
        {shortcut("c", false, true, true, false), std::nullopt},
        {shortcut("v", true, true, false, false), std::nullopt},
        {shortcut("z", false, true, true, true), std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.shortcut.displayText() + " key \"" + row.shortcut.key + "\"");
        EXPECT_EQ(row.shortcut.validationMessage(), row.message);
        if (row.message) {
            try {
                row.shortcut.validate();
                ADD_FAILURE() << "no error";
            } catch (const DomainError& error) {
                EXPECT_EQ(error.domain(), "Mirvak.Shortcut");
                EXPECT_EQ(error.code(), 1);
                EXPECT_EQ(error.description(), *row.message);
            }
        } else {
            EXPECT_NO_THROW(row.shortcut.validate());
        }
    }
}

TEST(MomentShortcutRules, DisplayTextAndX11Mask) {
    EXPECT_EQ(MomentShortcut::defaultShortcut().displayText(), "Ctrl+M");
    EXPECT_EQ(MomentShortcut::defaultShortcut().x11Modifiers(), 4) << "ControlMask";
    EXPECT_EQ(shortcut("9", true, true, true, true).displayText(), "Ctrl+Alt+Shift+Super+9");
    EXPECT_EQ(shortcut("9", true, true, true, true).x11Modifiers(), 1 | 4 | 8 | 64);
    EXPECT_EQ(shortcut("k", true, false, false, true).displayText(), "Shift+Super+K");
    EXPECT_EQ(shortcut("k", true, false, false, true).x11Modifiers(), 1 | 64);
    ASSERT_EQ(MomentShortcut::allowedKeys().size(), 36u);
    EXPECT_EQ(MomentShortcut::allowedKeys().front(), "a");
    EXPECT_EQ(MomentShortcut::allowedKeys()[25], "z");
    EXPECT_EQ(MomentShortcut::allowedKeys()[26], "0");
    EXPECT_EQ(MomentShortcut::allowedKeys().back(), "9");
}

class MomentShortcutStorage : public testing::Test {
protected:
    std::filesystem::path file() const { return folder.path() / "defaults.json"; }
    void write(const std::string& text) const { std::ofstream(file(), std::ios::trunc) << text; }
    std::string read() const {
        std::ifstream stream(file());
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
    test::TemporaryFolder folder;
};

TEST_F(MomentShortcutStorage, UnusableStoredValuesLoadAsTheDefaultAndStayStored) {
    const struct {
        const char* name;
        std::optional<std::string> file;
    } cases[] = {
        {"nothing stored", std::nullopt},
        {"not JSON", R"({"moments.shortcut": "{ not json"})"},
        {"without shift",
         R"({"moments.shortcut": {"key": "k", "command": false, "control": true, "option": true}})"},
        {"Super+Q", R"({"moments.shortcut": {"key": "q", "command": true, "control": false, "option": false,
            "shift": false}})"},
        {"Ctrl+V", R"({"moments.shortcut": {"key": "v", "command": false, "control": true, "option": false,
            "shift": false}})"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(file());
        if (row.file) {
            write(*row.file);
        }
        const std::string before = read();
        UserDefaults defaults(file());
        EXPECT_EQ(MomentShortcut::load(defaults), MomentShortcut::defaultShortcut());
        EXPECT_EQ(read(), before) << "loading never writes";
    }
}

TEST_F(MomentShortcutStorage, AnAcceptableShortcutComesBackAndABrokenOneIsNotWritten) {
    UserDefaults defaults(file());
    const MomentShortcut ctrlAltK = shortcut("k", false, true, true, false);
    ctrlAltK.save(defaults);
    EXPECT_EQ(MomentShortcut::load(UserDefaults(file())), ctrlAltK);
    const std::string stored = read();

    try {
        shortcut("w", true, false, false, false).save(defaults);
        ADD_FAILURE() << "no error";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.code(), 1);
    }
    EXPECT_EQ(read(), stored);
    EXPECT_EQ(MomentShortcut::load(UserDefaults(file())), ctrlAltK);
}

} // namespace
} // namespace mirvak
