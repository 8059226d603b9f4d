#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
typedef struct xcb_connection_t xcb_connection_t;

namespace mirvak {

// The keyboard layout in use, for finding the key that types a character:
// system-wide hot keys are grabbed by X key code, while shortcuts name
// characters, and which key types "a" depends on the layout (on AZERTY it
// is the key a US keyboard labels Q).
class KeyboardLayout {
public:
    // The X server's current keymap and group of the core keyboard; none
    // when the server lacks the keyboard extension.
    static std::optional<KeyboardLayout> current(xcb_connection_t* connection);
    // A layout compiled from its names ("us", "fr"; variant may be empty),
    // without any server.
    static std::optional<KeyboardLayout> named(const std::string& layout, const std::string& variant = {});

    // The key code that types `character` on this layout: the lowest code
    // whose unshifted level gives it, else the lowest whose Shift level
    // does, compared lower-cased. None when no key types it.
    std::optional<std::uint16_t> keyCode(std::string_view character) const;
    // The text the key types on this layout's active group, with or
    // without Shift; none for a key that types nothing.
    std::optional<std::string> character(std::uint16_t keyCode, bool shift) const;

private:
    KeyboardLayout(std::shared_ptr<xkb_context> context, std::shared_ptr<xkb_keymap> keymap, std::uint32_t group);

    std::shared_ptr<xkb_context> context_;
    std::shared_ptr<xkb_keymap> keymap_;
    std::uint32_t group_ = 0;
};

} // namespace mirvak
