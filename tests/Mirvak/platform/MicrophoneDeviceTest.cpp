/*
 * Checks the list of microphones and the reports of their coming and going against a real sound
 * server. Monitor sources, which replay what a sink plays, must appear in neither.
 */
#include "Mirvak/media/MicrophoneDevice.h"
#include "Mirvak/platform/MicrophoneDeviceMonitor.h"
#include "tests/support/Eventually.h"
#include "tests/support/app/SoundServer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mirvak {
namespace {

using test::Collected;
using test::SoundServer;
using test::TestMicrophone;

// The length check comes first because size() - 8 would wrap around for a shorter name. "test_mic"
// has exactly eight characters, is compared from position 0 and does not match.
bool isMonitorName(const std::string& id) {
    return id.size() >= 8 && id.compare(id.size() - 8, 8, ".monitor") == 0;
}

TEST(MicrophoneDevice, ListsTheTestMicrophoneAndNoMonitor) {
    auto devices = MicrophoneDeviceMonitor::available();
    auto found = std::find_if(devices.begin(), devices.end(), [](const auto& device) { return device.id == "test_mic"; });
    ASSERT_NE(found, devices.end());
    EXPECT_EQ(found->name, "Test-Microphone");
    for (const auto& device : devices) {
        EXPECT_FALSE(isMonitorName(device.id)) << device.id;
    }
}

// Keeps both arguments of the monitor's callback together, so that a report can be examined after
// the call.
struct DeviceChange {
    MicrophoneDeviceMonitor::Change change;
    MicrophoneDevice device;
};

// The monitor starts before the microphone is created, so that its arrival counts as a change. The
// collector is declared before the monitor and therefore outlives it and its callback.
TEST(MicrophoneDeviceMonitor, ReportsAMicrophoneThatComesAndGoes) {
    SoundServer server;
    Collected<DeviceChange> changes;
    MicrophoneDeviceMonitor monitor(
        [&](MicrophoneDeviceMonitor::Change change, const MicrophoneDevice& device) { changes.add({change, device}); });

    // Creating the feed sink also creates its monitor source, which is no
    // microphone and must not be reported.
    TestMicrophone microphone(server);
    MicrophoneDevice expected{microphone.sourceName(), microphone.description()};
    auto has = [&](MicrophoneDeviceMonitor::Change change) {
        // The change is captured by value because the returned predicate outlives this lambda's
        // parameter.
        return [&, change](const std::vector<DeviceChange>& seen) {
            return std::any_of(seen.begin(), seen.end(),
                               [&](const auto& c) { return c.change == change && c.device == expected; });
        };
    };
    ASSERT_TRUE(changes.waitUntil(has(MicrophoneDeviceMonitor::Change::connected)));

    microphone.disconnect();
    ASSERT_TRUE(changes.waitUntil(has(MicrophoneDeviceMonitor::Change::disconnected)));

    // Checked after the disconnection, so that reports from the microphone's whole life are
    // covered.
    for (const auto& change : changes.values()) {
        EXPECT_FALSE(isMonitorName(change.device.id)) << change.device.id;
        // Only this test's devices come and go here; the server's own test
        // microphone was present before the monitor started.
        EXPECT_NE(change.device.id, "test_mic");
    }
}

} // namespace
} // namespace mirvak
