/*
 * Answers which key types a character by asking libxkbcommon. Two factories build a layout,
 * current() from the X server's keyboard and named() from layout names, and both return nothing if
 * a step fails. keyCode() has no reverse table to consult: it tries key after key through
 * character() and compares the texts. The context and keymap are reference-counted, so copies of a
 * layout share them, and no connection is kept.
 */
#include "Mirvak/platform/KeyboardLayout.h"

#include <unicode/unistr.h>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>

namespace mirvak {

namespace {

std::shared_ptr<xkb_context> newContext() {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) {
        return nullptr;
    }
    return std::shared_ptr<xkb_context>(context, xkb_context_unref);
}

// Uses ICU's Unicode mapping, so that É matches é as well; lowering byte by byte would miss
// characters that take several UTF-8 bytes.
std::string lowercased(std::string_view text) {
    std::string result;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower()
        .toUTF8String(result);
    return result;
}

} // namespace

KeyboardLayout::KeyboardLayout(std::shared_ptr<xkb_context> context, std::shared_ptr<xkb_keymap> keymap,
                               std::uint32_t group)
    : context_(std::move(context)), keymap_(std::move(keymap)), group_(group) {}

std::optional<KeyboardLayout> KeyboardLayout::current(xcb_connection_t* connection) {
    // The extension must be set up on this connection before the other xkb_x11 calls can work.
    if (connection == nullptr ||
        !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
        return std::nullopt;
    }
    auto context = newContext();
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (!context || device < 0) {
        return std::nullopt;
    }
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        return std::nullopt;
    }
    std::shared_ptr<xkb_keymap> owned(keymap, xkb_keymap_unref);
    std::uint32_t group = 0;
    // Without a state the group stays 0, the first layout of the keymap.
    if (xkb_state* state = xkb_x11_state_new_from_device(keymap, connection, device)) {
        // The group the user switched to (a second layout), not the first.
        for (xkb_layout_index_t index = 0; index < xkb_keymap_num_layouts(keymap); ++index) {
            if (xkb_state_layout_index_is_active(state, index, XKB_STATE_LAYOUT_EFFECTIVE) > 0) {
                group = index;
                break;
            }
        }
        xkb_state_unref(state);
    }
    return KeyboardLayout(std::move(context), std::move(owned), group);
}

std::optional<KeyboardLayout> KeyboardLayout::named(const std::string& layout, const std::string& variant) {
    auto context = newContext();
    if (!context) {
        return std::nullopt;
    }
    // The fields left null, such as rules and model, take libxkbcommon's defaults.
    xkb_rule_names names{};
    names.layout = layout.c_str();
    names.variant = variant.empty() ? nullptr : variant.c_str();
    xkb_keymap* keymap = xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        return std::nullopt;
    }
    // Group 0 is the first layout named: "us,fr" would read as us.
    return KeyboardLayout(std::move(context), std::shared_ptr<xkb_keymap>(keymap, xkb_keymap_unref), 0);
}

std::optional<std::string> KeyboardLayout::character(std::uint16_t keyCode, bool shift) const {
    xkb_keymap* keymap = keymap_.get();
    if (keyCode < xkb_keymap_min_keycode(keymap) || keyCode > xkb_keymap_max_keycode(keymap)) {
        return std::nullopt;
    }
    // Read the level directly rather than through a key state: the text on
    // the key cap for this group, level 1 (plain) or level 2 (Shift) as the
    // key's own type places Shift.
    xkb_state* state = xkb_state_new(keymap);
    if (state == nullptr) {
        return std::nullopt;
    }
    const xkb_mod_index_t shiftIndex = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    // The invalid index must not reach the shift operator, where it would exceed the width of the
    // mask. A keymap without Shift gives the plain text both times.
    const xkb_mod_mask_t mods = shift && shiftIndex != XKB_MOD_INVALID ? (1u << shiftIndex) : 0;
    // The state is new, so locks and keys held on the real keyboard have no influence; group_ goes
    // in as the locked layout.
    xkb_state_update_mask(state, mods, 0, 0, 0, 0, group_);
    std::array<char, 64> buffer{};
    const int length = xkb_state_key_get_utf8(state, keyCode, buffer.data(), buffer.size());
    xkb_state_unref(state);
    // The length returned is the one needed, without the terminating zero, so 64 or more means the
    // text was cut off and 63 bytes still fit.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return std::nullopt;
    }
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::optional<std::uint16_t> KeyboardLayout::keyCode(std::string_view character) const {
    if (character.empty()) {
        return std::nullopt;
    }
    const std::string wanted = lowercased(character);
    xkb_keymap* keymap = keymap_.get();
    const xkb_keycode_t first = xkb_keymap_min_keycode(keymap);
    // X key codes end at 255, and GlobalKeyGrabber::grab() refuses higher ones, though a keymap
    // may define them.
    const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    // The whole keyboard is searched unshifted before Shift is tried. On a US layout "A" is
    // lowered to "a" and found in the first pass, while "!" is found in the second, on the key for
    // 1. The result does not tell which pass matched.
    for (bool shift : {false, true}) {
        for (xkb_keycode_t code = first; code <= last; ++code) {
            const auto text = this->character(static_cast<std::uint16_t>(code), shift);
            // Control characters (Return, Tab, Escape) are not characters a
            // shortcut names.
            if (text && static_cast<unsigned char>((*text)[0]) >= 0x20 && (*text)[0] != 0x7f &&
                lowercased(*text) == wanted) {
                return static_cast<std::uint16_t>(code);
            }
        }
    }
    return std::nullopt;
}

} // namespace mirvak
