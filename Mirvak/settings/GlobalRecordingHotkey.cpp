/*
 * Turns a key name and modifiers into a key code and an X modifier mask, and holds at most one
 * such grab at a time. update() resolves and grabs the new combination before it releases the old
 * one, and binding_ changes only after that succeeds. A press travels from the grabber through
 * `post` to `action`, guarded by a flag that the destructor clears.
 */
#include "Mirvak/settings/GlobalRecordingHotkey.h"

#include "Mirvak/platform/KeyboardLayout.h"
#include "MirvakCore/platform/DomainError.h"

#include <unicode/unistr.h>

namespace mirvak {

namespace {

std::uint16_t xModifiers(const GlobalRecordingHotkey::Modifiers& modifiers) {
    std::uint16_t mask = 0;
    if (modifiers.command) {
        mask |= GlobalKeyGrabber::super;
    }
    if (modifiers.control) {
        mask |= GlobalKeyGrabber::control;
    }
    if (modifiers.option) {
        mask |= GlobalKeyGrabber::alt;
    }
    if (modifiers.shift) {
        mask |= GlobalKeyGrabber::shift;
    }
    return mask;
}

// Uses Unicode case rules rather than ASCII ones, so "é" becomes "É" and a result can be longer
// than its input, as "ß" becomes "SS".
std::string uppercased(const std::string& text) {
    std::string result;
    icu::UnicodeString::fromUTF8(text).toUpper().toUTF8String(result);
    return result;
}

} // namespace

GlobalRecordingHotkey::GlobalRecordingHotkey(Kind kind, Post post, std::shared_ptr<GlobalKeyGrabber> grabber)
    : kind_(kind), post_(std::move(post)), grabber_(grabber ? std::move(grabber) : GlobalKeyGrabber::shared()) {}

GlobalRecordingHotkey::~GlobalRecordingHotkey() {
    *alive_ = false;
    if (binding_) {
        grabber_->ungrab(binding_->keyCode, binding_->modifiers);
    }
}

std::string GlobalRecordingHotkey::defaultKey(Kind kind) {
    switch (kind) {
    case Kind::recording: return "r";
    case Kind::moment: return "m";
    case Kind::ask: return "a";
    }
    return "r";
}

// With defaultKey(), the defaults read Shift+Super+R for a recording, Ctrl+M for a moment and
// Ctrl+Alt+A for asking.
GlobalRecordingHotkey::Modifiers GlobalRecordingHotkey::defaultModifiers(Kind kind) {
    // A global Command combination becomes Super, so that no shortcut of an
    // ordinary application is taken away.
    switch (kind) {
    case Kind::recording: return Modifiers{.command = true, .shift = true};
    case Kind::moment: return Modifiers{.control = true};
    case Kind::ask: return Modifiers{.control = true, .option = true};
    }
    return {};
}

std::string GlobalRecordingHotkey::displayText(const std::string& key, const Modifiers& modifiers) {
    std::string text;
    if (modifiers.control) {
        text += "Ctrl+";
    }
    if (modifiers.option) {
        text += "Alt+";
    }
    if (modifiers.shift) {
        text += "Shift+";
    }
    if (modifiers.command) {
        text += "Super+";
    }
    return text + uppercased(key);
}

void GlobalRecordingHotkey::update(bool enabled, const std::optional<std::string>& key,
                                   const std::optional<Modifiers>& modifiers) {
    if (!enabled) {
        if (binding_) {
            grabber_->ungrab(binding_->keyCode, binding_->modifiers);
            binding_.reset();
        }
        return;
    }
    // Key and modifiers fall back separately, and to the kind's defaults, not to the current
    // binding: update(true) without them moves a custom shortcut back to the default.
    const std::string wantedKey = key ? *key : defaultKey(kind_);
    const Modifiers wantedModifiers = modifiers ? *modifiers : defaultModifiers(kind_);
    const std::string shortcut = displayText(wantedKey, wantedModifiers);
    if (!grabber_->available()) {
        throw DomainError(errorDomain, noDisplay,
                          shortcut + " could not be registered. Global shortcuts need an X11 session.");
    }
    const auto layout = grabber_->layout();
    // The code depends on the layout, so it is looked up at each call. The binding keeps the code
    // that was grabbed, which is what must be released after a layout change.
    const auto keyCode = layout ? layout->keyCode(wantedKey) : std::nullopt;
    if (!keyCode) {
        throw DomainError(errorDomain, unavailableKey,
                          shortcut + " is unavailable in the current keyboard layout. Choose another key.");
    }
    const Binding wanted{*keyCode, xModifiers(wantedModifiers)};
    // Without this, the ungrab at the end would target the combination just grabbed.
    if (binding_ && binding_->keyCode == wanted.keyCode && binding_->modifiers == wanted.modifiers) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    // The press handler only posts, using its own copy of `post`. The members are touched in the
    // posted function, once the flag shows that the object still exists. `action` is read at that
    // moment, so it can be set or replaced after registering.
    const auto pressed = [this, alive, post = post_] {
        post([this, alive] {
            const auto token = alive.lock();
            if (token && *token && action) {
                action();
            }
        });
    };
    // The new combination first: when it is refused, the old one stays.
    if (grabber_->grab(wanted.keyCode, wanted.modifiers, pressed) != GlobalKeyGrabber::Result::grabbed) {
        throw DomainError(errorDomain, taken,
                          shortcut +
                              " could not be registered. It may already be used by another app. Your previous "
                              "shortcut is unchanged.");
    }
    if (binding_) {
        grabber_->ungrab(binding_->keyCode, binding_->modifiers);
    }
    binding_ = wanted;
}

} // namespace mirvak
