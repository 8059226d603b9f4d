/*
 * Keeps the desktop's colour scheme, contrast and motion preferences, read from the settings
 * portal over D-Bus. The constructor asks for each value once, blocking, and then subscribes to
 * SettingChanged, after which settingChanged() updates the same fields. Where no scheme preference
 * is given, the lightness of the widget style's own palette decides. changed() is emitted only
 * when a resulting value differs from the one before, not for every signal from the bus.
 */
#include "Mirvak/shell/DesktopAppearance.h"

#include <QApplication>
#include <QDBusMessage>
#include <QPalette>
#include <QStyle>

namespace mirvak {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString contrastKey = QStringLiteral("contrast");
const QString reducedMotionKey = QStringLiteral("reduced-motion");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// Read answers a variant inside a variant; a signal carries one.
QVariant unwrapped(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

DesktopAppearance::DesktopAppearance(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    const auto scheme = read(appearanceGroup, colorSchemeKey);
    // An answer of 1 gives dark and 2 gives light; 0, another number or no answer at all gives
    // none, and the style decides.
    const auto preferred = scheme ? schemeOf(scheme->toUInt()) : std::nullopt;
    scheme_ = preferred ? *preferred : styleScheme();
    if (const auto contrast = read(appearanceGroup, contrastKey)) {
        increasedContrast_ = contrast->toUInt() == 1;
    }
    // A portal without the setting answers nothing (or an empty value).
    if (const auto reduced = read(appearanceGroup, reducedMotionKey); reduced && reduced->isValid()) {
        reducedMotion_ = reduced->toUInt();
    }
    if (const auto animations = read(interfaceGroup, animationsKey); animations && animations->isValid()) {
        animationsEnabled_ = animations->toBool();
    }
    if (bus_.isConnected()) {
        // Qt finds the slot by this text, so the parameter types here have to change together with
        // those of settingChanged(); the compiler does not compare them.
        bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
}

std::optional<Theme::Scheme> DesktopAppearance::schemeOf(uint value) {
    if (value == 1) {
        return Theme::Scheme::dark;
    }
    if (value == 2) {
        return Theme::Scheme::light;
    }
    return std::nullopt;
}

// The reduced-motion setting wins over the animations switch: with 0 there and animations off,
// motion is not reduced. The switch counts only while the first is absent; with both absent,
// comparing an empty optional with false gives false.
bool DesktopAppearance::reduceMotionOf(std::optional<uint> reducedMotion, std::optional<bool> animationsEnabled) {
    if (reducedMotion) {
        return *reducedMotion == 1;
    }
    return animationsEnabled == false;
}

// None means no bus, an error or an empty reply. A reply can still hold an invalid variant, which
// is why the motion settings are also checked with isValid().
std::optional<QVariant> DesktopAppearance::read(const QString& group, const QString& key) const {
    if (!bus_.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, "Read");
    message << group << key;
    // Asked once at start; a desktop without a portal answers at once, a
    // stuck one must not hold the launch back for long.
    const QDBusMessage answer = bus_.call(message, QDBus::Block, 500);
    // A call that runs past its 500 milliseconds comes back as an error message and so ends here
    // too.
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        return std::nullopt;
    }
    return unwrapped(answer.arguments().first());
}

Theme::Scheme DesktopAppearance::styleScheme() {
    const QColor window = QApplication::style()->standardPalette().color(QPalette::Window);
    return window.lightnessF() < 0.5 ? Theme::Scheme::dark : Theme::Scheme::light;
}

void DesktopAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    const QVariant setting = unwrapped(value.variant());
    // Taken before the fields change, so that the motion answer as a whole is compared below and
    // not the single setting that arrived.
    const bool reduced = reduceMotion();
    if (group == interfaceGroup && key == animationsKey) {
        animationsEnabled_ = setting.toBool();
    } else if (group == appearanceGroup && key == reducedMotionKey) {
        reducedMotion_ = setting.toUInt();
    }
    if (reduceMotion() != reduced) {
        emit changed();
        return;
    }
    if (group != appearanceGroup) {
        return;
    }
    if (key == colorSchemeKey) {
        const auto preferred = schemeOf(setting.toUInt());
        // A preference taken back to none falls to the style again, whose palette is read at this
        // moment.
        const Theme::Scheme scheme = preferred ? *preferred : styleScheme();
        if (scheme != scheme_) {
            scheme_ = scheme;
            emit changed();
        }
    } else if (key == contrastKey) {
        const bool increased = setting.toUInt() == 1;
        if (increased != increasedContrast_) {
            increasedContrast_ = increased;
            emit changed();
        }
    }
}

} // namespace mirvak
