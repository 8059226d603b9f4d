#include "Mirvak/platform/KeyboardLayout.h"
#include "Mirvak/platform/X11Display.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <memory>
#include <optional>

namespace mirvak {
namespace {

struct KeyCase {
    const char* layout;
    const char* character;
    std::optional<std::uint16_t> keyCode;
};

class KeyboardLayoutKeyCode : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyboardLayoutKeyCode, FindsTheKeyThatTypesTheCharacter) {
    const KeyCase& row = GetParam();
    const auto layout = KeyboardLayout::named(row.layout);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->keyCode(row.character), row.keyCode) << row.layout << " " << row.character;
}

// X key codes (evdev + 8).
INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardLayoutKeyCode,
                         testing::Values(KeyCase{"us", "m", 58}, KeyCase{"us", "M", 58}, KeyCase{"us", "a", 38},
                                         KeyCase{"us", "q", 24},
                                         // The unshifted pass comes first: "1", then "!" only with Shift.
                                         KeyCase{"us", "1", 10}, KeyCase{"us", "!", 10},
                                         // AZERTY: "a" is on the key a US keyboard labels Q.
                                         KeyCase{"fr", "a", 24}, KeyCase{"fr", "q", 38},
                                         KeyCase{"fr", "é", 11},
                                         // No key types these; Return's text is not a character.
                                         KeyCase{"us", "\xE2\x98\x83", std::nullopt},
                                         KeyCase{"us", "\r", std::nullopt}, KeyCase{"us", "", std::nullopt}));

TEST(KeyboardLayout, CharacterOfAKeyWithAndWithoutShift) {
    const auto us = KeyboardLayout::named("us");
    ASSERT_TRUE(us);
    EXPECT_EQ(us->character(58, false), "m");
    EXPECT_EQ(us->character(58, true), "M");
    EXPECT_EQ(us->character(10, true), "!");
    // Shift_L types nothing; a code outside the keymap is none.
    EXPECT_EQ(us->character(50, false), std::nullopt);
    EXPECT_EQ(us->character(0, false), std::nullopt);
}

TEST(KeyboardLayout, TheTestServersCurrentLayoutIsUs) {
    const X11Display::Connection connection = X11Display::open();
    ASSERT_EQ(xcb_connection_has_error(connection.get()), 0);
    const auto layout = KeyboardLayout::current(connection.get());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->keyCode("m"), 58);
    EXPECT_EQ(layout->keyCode("a"), 38);
}

} // namespace
} // namespace mirvak
