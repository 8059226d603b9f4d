#pragma once

#include "Mirvak/ui/Theme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace mirvak {

// The desktop's appearance as its settings portal reports it: dark or light
// windows, the contrast setting and whether animations are off (the
// portal's reduced-motion where offered, else GNOME's enable-animations,
// read through the same portal). Read once at start, then followed as
// the user changes them (the portal's SettingChanged signal, accepted only
// from the portal's own name), so open windows repaint without a restart.
// Without a portal the scheme falls back to the lightness of the style's
// standard window colour, contrast is off and animations are on.
class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    explicit DesktopAppearance(QDBusConnection bus, QObject* parent = nullptr);

    Theme::Scheme scheme() const { return scheme_; }
    bool increasedContrast() const { return increasedContrast_; }
    // Animations are to be left out: the portal's reduced-motion setting
    // where the desktop offers it, else GNOME's animations switch.
    bool reduceMotion() const { return reduceMotionOf(reducedMotion_, animationsEnabled_); }
    static bool reduceMotionOf(std::optional<uint> reducedMotion, std::optional<bool> animationsEnabled);

    // The portal's color-scheme value: 1 prefers dark, 2 prefers light,
    // anything else states no preference.
    static std::optional<Theme::Scheme> schemeOf(uint value);

signals:
    void changed();

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    std::optional<QVariant> read(const QString& group, const QString& key) const;
    static Theme::Scheme styleScheme();

    QDBusConnection bus_;
    Theme::Scheme scheme_ = Theme::Scheme::light;
    bool increasedContrast_ = false;
    std::optional<uint> reducedMotion_;
    std::optional<bool> animationsEnabled_;
};

} // namespace mirvak
