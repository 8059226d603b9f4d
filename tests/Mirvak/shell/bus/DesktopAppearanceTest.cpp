// The desktop's appearance read from, and followed on, a settings portal
// served on a private bus by another connection of this process (its own
// thread, so that the blocking reads at start are answered).
#include "Mirvak/shell/DesktopAppearance.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/qt/ServingThread.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace mirvak {
namespace {

using test::processEventsUntil;

using test::PrivateBus;

// Stands in for the desktop's settings portal. Once moved to the serving thread, its slot runs
// there while the test thread changes the values, so each access to them takes the mutex. The
// class info gives the interface name under which the exported slot answers.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakeSettingsPortal(std::map<QString, uint> values) : values_(std::move(values)) {}

    void setValue(const QString& key, uint value) {
        QMutexLocker lock(&mutex_);
        values_[key] = value;
    }
    // GNOME's enable-animations; unanswered until set.
    void setAnimations(bool enabled) {
        QMutexLocker lock(&mutex_);
        animations_ = enabled;
    }

public slots:
    QDBusVariant Read(const QString& group, const QString& key) {
        QMutexLocker lock(&mutex_);
        // Animations are a boolean and live outside the map of unsigned values. While the optional
        // is empty the request falls through to the lookup below, which has no such group, so
        // "never set" stays distinct from "switched off".
        if (group == "org.gnome.desktop.interface" && key == "enable-animations" && animations_) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(*animations_))));
        }
        const auto found = values_.find(key);
        // An unknown group or key gets a variant that holds no value, so a missing setting cannot
        // pass for the number 0.
        if (group != "org.freedesktop.appearance" || found == values_.end()) {
            return QDBusVariant(QVariant());
        }
        // The portal wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(found->second))));
    }

private:
    QMutex mutex_;
    std::map<QString, uint> values_;
    std::optional<bool> animations_;
};

// Sends the portal's change signal from `sender`.
void announce(QDBusConnection& sender, const QString& group, const QString& key, uint value) {
    QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                     "org.freedesktop.portal.Settings", "SettingChanged");
    // The signal carries its value in one variant, while Read nests it in two; the code under test
    // has to unwrap both forms.
    signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
    // A failed ASSERT here ends only this helper, not the test that called it. Success means the
    // message was queued, not that anyone has received it, so callers wait for its effect.
    ASSERT_TRUE(sender.send(signal));
}

// The same with a boolean value, as GNOME's interface settings carry.
void announceSwitch(QDBusConnection& sender, const QString& group, const QString& key, bool value) {
    QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                     "org.freedesktop.portal.Settings", "SettingChanged");
    signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
    ASSERT_TRUE(sender.send(signal));
}

// Serves the fake portal before each test body runs, with the color scheme at 1 and the contrast
// at 1, so that a DesktopAppearance built in the test finds answers at once.
class DesktopAppearanceTest : public testing::Test {
protected:
    void SetUp() override {
        portalThread.start();
        portal = new FakeSettingsPortal({{"color-scheme", 1}, {"contrast", 1}});
        // Only the thread that currently owns an object may move it elsewhere, so this happens
        // right after creation. From then on calls are handled on the portal's thread and are
        // answered even while the test thread blocks in a read.
        portal->moveToThread(&portalThread);
        portalConnection = bus.connect("portal");
        ASSERT_TRUE(portalConnection.registerService("org.freedesktop.portal.Desktop"));
        ASSERT_TRUE(portalConnection.registerObject("/org/freedesktop/portal/desktop", portal,
                                                    QDBusConnection::ExportAllSlots));
    }
    void TearDown() override {
        // The path is taken off the bus before the thread ends, so no further call is dispatched
        // to a portal that is going away.
        portalConnection.unregisterObject("/org/freedesktop/portal/desktop");
        test::endServingThread(portalThread, portal);
    }

    // Declared first and therefore destroyed last, after the connection made from it.
    PrivateBus bus;
    QThread portalThread;
    FakeSettingsPortal* portal = nullptr;
    // QDBusConnection has no default constructor; this unconnected one holds the place until SetUp
    // assigns the real connection.
    QDBusConnection portalConnection{QString()};
};

TEST_F(DesktopAppearanceTest, ReadsThePortalAtStartAndFollowsItsChanges) {
    DesktopAppearance appearance(bus.connect("application"));
    // Both expectations hold without running the event loop: the values were read during
    // construction, and the served color-scheme of 1 means dark.
    EXPECT_EQ(appearance.scheme(), Theme::Scheme::dark);
    EXPECT_TRUE(appearance.increasedContrast());
    int changes = 0;
    QObject::connect(&appearance, &DesktopAppearance::changed, [&] { ++changes; });

    announce(portalConnection, "org.freedesktop.appearance", "color-scheme", 2);
    ASSERT_TRUE(processEventsUntil([&] { return changes == 1; }));
    EXPECT_EQ(appearance.scheme(), Theme::Scheme::light);

    // The same value again, another group's key, then the contrast: only
    // the last is a change.
    announce(portalConnection, "org.freedesktop.appearance", "color-scheme", 2);
    // One sender's messages arrive in the order sent, so when the contrast change shows up the two
    // signals before it have been handled already. Had either counted as a change, the counter
    // would reach 2 too early or pass it.
    announce(portalConnection, "org.gnome.desktop.interface", "contrast", 0);
    announce(portalConnection, "org.freedesktop.appearance", "contrast", 0);
    ASSERT_TRUE(processEventsUntil([&] { return changes == 2; }));
    EXPECT_FALSE(appearance.increasedContrast());
    EXPECT_EQ(appearance.scheme(), Theme::Scheme::light);
}

TEST_F(DesktopAppearanceTest, ReduceMotionFollowsGnomeAnimations) {
    {
        // The portal has no animation value yet, and a missing answer must leave motion on. The
        // inner scope ends this object before the setting is changed.
        DesktopAppearance unanswered(bus.connect("unanswered"));
        EXPECT_FALSE(unanswered.reduceMotion());
    }
    // Has to come before the next object is built, because that one takes its starting value from
    // Read and no signal announces this change.
    portal->setAnimations(false);
    DesktopAppearance appearance(bus.connect("application"));
    EXPECT_TRUE(appearance.reduceMotion());
    int changes = 0;
    QObject::connect(&appearance, &DesktopAppearance::changed, [&] { ++changes; });
    QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                     "org.freedesktop.portal.Settings", "SettingChanged");
    signal << QString("org.gnome.desktop.interface") << QString("enable-animations")
           << QVariant::fromValue(QDBusVariant(QVariant::fromValue(true)));
    ASSERT_TRUE(portalConnection.send(signal));
    ASSERT_TRUE(processEventsUntil([&] { return changes == 1; }));
    // Motion is the inverse of the setting: animations false gave reduceMotion true at the start,
    // and the signal with true turns it off again.
    EXPECT_FALSE(appearance.reduceMotion());
}

TEST_F(DesktopAppearanceTest, IgnoresTheSignalFromAPeerThatIsNotThePortal) {
    DesktopAppearance appearance(bus.connect("application"));
    int changes = 0;
    QObject::connect(&appearance, &DesktopAppearance::changed, [&] { ++changes; });
    QDBusConnection stranger = bus.connect("stranger");
    // Path, interface, member and arguments equal those of a real change; the sending connection
    // is the only difference, so ignoring it must rest on the sender.
    announce(stranger, "org.freedesktop.appearance", "color-scheme", 2);
    // A round trip to the bus daemon on the same connection: once answered,
    // the daemon has routed the signal, so it reaches us before the portal's
    // own change sent next, which marks the point to look.
    ASSERT_TRUE(stranger.interface()->isServiceRegistered("org.freedesktop.DBus").value());
    announce(portalConnection, "org.freedesktop.appearance", "contrast", 0);
    ASSERT_TRUE(processEventsUntil([&] { return !appearance.increasedContrast(); }));
    // Exactly one change belongs to the portal's contrast signal. A second would be the
    // stranger's, and the scheme would then have gone from dark to light.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(appearance.scheme(), Theme::Scheme::dark);
}

TEST_F(DesktopAppearanceTest, FollowsTheDesktopsReduceMotionSetting) {
    DesktopAppearance appearance(bus.connect("application"));
    EXPECT_FALSE(appearance.reduceMotion()) << "animations on unless the desktop says otherwise";
    int changes = 0;
    QObject::connect(&appearance, &DesktopAppearance::changed, [&] { ++changes; });
    announceSwitch(portalConnection, "org.gnome.desktop.interface", "enable-animations", false);
    ASSERT_TRUE(processEventsUntil([&] { return changes == 1; }));
    EXPECT_TRUE(appearance.reduceMotion());
    // Where the desktop offers the portal's own setting, it decides.
    announce(portalConnection, "org.freedesktop.appearance", "reduced-motion", 0);
    ASSERT_TRUE(processEventsUntil([&] { return changes == 2; }));
    // The desktop's animations are still off at this point, so the result can only come from the
    // portal's reduced-motion value of 0. This is the last row of the table in the next test,
    // reached through signals.
    EXPECT_FALSE(appearance.reduceMotion());
}

// Checks the rule for combining the two settings directly, without a bus or an instance.
TEST(DesktopAppearanceReduceMotion, PortalSettingFirstThenAnimations) {
    // reduced-motion, enable-animations → reduce motion
    const std::tuple<std::optional<uint>, std::optional<bool>, bool> rows[] = {
        {std::nullopt, std::nullopt, false},
        {std::nullopt, true, false},
        {std::nullopt, false, true},
        {1u, true, true},
        {0u, false, false},
    };
    // A reduced-motion value decides alone: 1 gives true although animations are on, and 0 gives
    // false although they are off. Only when it is absent does enable-animations count, inverted,
    // and with neither present motion is not reduced.
    for (const auto& [reduced, animations, expected] : rows) {
        EXPECT_EQ(DesktopAppearance::reduceMotionOf(reduced, animations), expected);
    }
}

// Only 1 and 2 name a scheme. The value 0 and the unassigned 3 both give no scheme, so a number
// outside the known range is treated like "no preference" and not as light or dark.
TEST(DesktopAppearanceScheme, PortalValues) {
    struct Case {
        uint value;
        std::optional<Theme::Scheme> scheme;
    };
    for (const Case& row : {Case{0, std::nullopt}, Case{1, Theme::Scheme::dark}, Case{2, Theme::Scheme::light},
                            Case{3, std::nullopt}}) {
        EXPECT_EQ(DesktopAppearance::schemeOf(row.value), row.scheme) << row.value;
    }
}

} // namespace
} // namespace mirvak

#include "DesktopAppearanceTest.moc"
