#pragma once

#include "Mirvak/platform/GlobalKeyGrabber.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mirvak {

// One system-wide hot key: start or stop a recording, mark a moment, or ask
// about the call. It works while any application is frontmost. The key is
// named by the character it types and found on the current keyboard layout;
// the platform's Command becomes Super, Option becomes Alt.
//
// Registration failures throw a DomainError in "Mirvak.Shortcut" whose
// description the settings and the detection status show; the previous
// binding then stays registered.
class GlobalRecordingHotkey {
public:
    enum class Kind { recording, moment, ask };
    struct Modifiers {
        bool command = false;
        bool control = false;
        bool option = false;
        bool shift = false;
        bool operator==(const Modifiers&) const = default;
    };
    // How a press reaches the main thread.
    using Post = std::function<void(std::function<void()>)>;

    static constexpr const char* errorDomain = "Mirvak.Shortcut";
    // Code 1 is a broken rule of the moment shortcut; these are the
    // registration's own.
    enum ErrorCode : int { unavailableKey = 2, taken = 3, noDisplay = 4 };

    GlobalRecordingHotkey(Kind kind, Post post, std::shared_ptr<GlobalKeyGrabber> grabber = nullptr);
    ~GlobalRecordingHotkey();
    GlobalRecordingHotkey(const GlobalRecordingHotkey&) = delete;
    GlobalRecordingHotkey& operator=(const GlobalRecordingHotkey&) = delete;

    Kind kind() const { return kind_; }
    // Run on the main thread at each press.
    std::function<void()> action;

    // Not wanted: unregisters (never fails). Wanted: registers `key` with
    // `modifiers` (the kind's defaults when absent) on the current layout.
    // Registering again after a layout change moves the grab to the key's
    // new code.
    void update(bool enabled, const std::optional<std::string>& key = std::nullopt,
                const std::optional<Modifiers>& modifiers = std::nullopt);
    bool isRegistered() const { return binding_.has_value(); }

    static std::string defaultKey(Kind kind);
    static Modifiers defaultModifiers(Kind kind);
    // "Shift+Super+R": the shortcut as the messages name it, modifiers in
    // the order Ctrl, Alt, Shift, Super.
    static std::string displayText(const std::string& key, const Modifiers& modifiers);

private:
    struct Binding {
        std::uint16_t keyCode = 0;
        std::uint16_t modifiers = 0;
    };

    Kind kind_;
    Post post_;
    std::shared_ptr<GlobalKeyGrabber> grabber_;
    std::optional<Binding> binding_;
    // Presses already posted do nothing once the hot key is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace mirvak
