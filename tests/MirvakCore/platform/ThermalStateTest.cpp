#include "MirvakCore/platform/ThermalState.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

void zone(const fs::path& root, int index, long long temperature, const std::vector<std::pair<std::string, long long>>& trips) {
    const fs::path folder = root / ("thermal_zone" + std::to_string(index));
    fs::create_directories(folder);
    std::ofstream(folder / "temp") << temperature << "\n";
    for (std::size_t trip = 0; trip < trips.size(); ++trip) {
        std::ofstream(folder / ("trip_point_" + std::to_string(trip) + "_type")) << trips[trip].first << "\n";
        std::ofstream(folder / ("trip_point_" + std::to_string(trip) + "_temp")) << trips[trip].second << "\n";
    }
}

TEST(ThermalStateTest, TheHottestZoneDecides) {
    test::TemporaryFolder folder;
    EXPECT_EQ(currentThermalState(folder.path()), ThermalState::nominal);
    const std::vector<std::pair<std::string, long long>> trips{{"passive", 80000}, {"hot", 95000}, {"critical", 105000}};
    zone(folder.path(), 0, 50000, trips);
    EXPECT_EQ(currentThermalState(folder.path()), ThermalState::nominal);
    zone(folder.path(), 1, 85000, trips);
    EXPECT_EQ(currentThermalState(folder.path()), ThermalState::fair);
    zone(folder.path(), 2, 95000, trips);
    EXPECT_EQ(currentThermalState(folder.path()), ThermalState::serious);
    EXPECT_TRUE(isHot(currentThermalState(folder.path())));
    zone(folder.path(), 3, 110000, trips);
    EXPECT_EQ(currentThermalState(folder.path()), ThermalState::critical);
}

} // namespace
} // namespace mirvak
