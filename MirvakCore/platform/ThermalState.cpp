/*
 * Rates the machine by its worst thermal zone: each directory entry whose name starts with
 * "thermal_zone" is rated from its temperature and trip-point files, and the highest rating wins.
 * Whatever cannot be read adds nothing, so a missing folder or sensor leaves the answer at
 * nominal.
 */
#include "MirvakCore/platform/ThermalState.h"

#include <fstream>
#include <optional>
#include <string>

namespace mirvak {

namespace {

std::optional<long long> readNumber(const std::filesystem::path& file) {
    std::ifstream input(file);
    long long value = 0;
    if (input >> value) {
        return value;
    }
    return std::nullopt;
}

std::string readWord(const std::filesystem::path& file) {
    std::ifstream input(file);
    std::string word;
    input >> word;
    return word;
}

// The highest state among the trip points reached: at 85000, with a passive trip at 80000 and a
// critical one at 100000, the zone is fair.
ThermalState zoneState(const std::filesystem::path& zone) {
    const auto temperature = readNumber(zone / "temp");
    if (!temperature) {
        return ThermalState::nominal;
    }
    ThermalState state = ThermalState::nominal;
    for (int trip = 0; trip < 32; ++trip) {
        const auto prefix = "trip_point_" + std::to_string(trip) + "_";
        const auto limit = readNumber(zone / (prefix + "temp"));
        // The first number without a readable limit ends the scan.
        if (!limit) {
            break;
        }
        // A limit of 0 would otherwise count as reached at ordinary temperatures.
        if (*limit <= 0 || *temperature < *limit) {
            continue;
        }
        const std::string type = readWord(zone / (prefix + "type"));
        ThermalState reached = ThermalState::nominal;
        if (type == "critical") {
            reached = ThermalState::critical;
        } else if (type == "hot") {
            reached = ThermalState::serious;
        } else if (type == "passive") {
            reached = ThermalState::fair;
        }
        if (reached > state) {
            state = reached;
        }
    }
    return state;
}

} // namespace

ThermalState currentThermalState(const std::filesystem::path& zones) {
    ThermalState state = ThermalState::nominal;
    std::error_code error;
    // A failed step ends the loop and keeps the state found so far.
    for (std::filesystem::directory_iterator entry(zones, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().rfind("thermal_zone", 0) != 0) {
            continue;
        }
        const ThermalState zone = zoneState(entry->path());
        if (zone > state) {
            state = zone;
        }
    }
    return state;
}

} // namespace mirvak
