/*
 * Supplies transcript rows for tests, and a table of rows at and beyond the limits of validity
 * that is built with the same helper.
 */
#pragma once

#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"

#include <limits>
#include <string>
#include <vector>

namespace mirvak::test {

// Called without text and source it fills in valid ones, so a case names just what it is about.
// The arguments are ordered differently from the row's fields, where the source comes second.
inline LiveTranscriptUpdate liveRow(std::string id, double start, double end, std::string text = "words",
                                    std::string source = "microphone") {
    return {std::move(id), std::move(source), start, end, std::move(text)};
}

// Each row breaks one validity rule (or sits exactly on a limit); the same
// table decides what the history, the windows and the planner accept.
struct ValidityCase {
    const char* name;
    LiveTranscriptUpdate update;
    bool valid;
};

inline std::vector<ValidityCase> liveRowValidityCases() {
    // Comparisons with NaN are false, so a check that merely rejects a start below zero would let
    // it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The row from 4 to 20 ends past 16 but lasts exactly 16 s: the limit applies to the length,
    // not the end.
    return {
        {"ordinary", liveRow("a", 1, 2), true},
        {"exactly16Seconds", liveRow("a", 4, 20), true},
        {"exactly32000Bytes", liveRow("a", 0, 1, std::string(32000, 'x')), true},
        {"emptyId", liveRow("", 0, 1), false},
        {"emptySource", liveRow("a", 0, 1, "words", ""), false},
        {"emptyText", liveRow("a", 0, 1, ""), false},
        {"startBelowZero", liveRow("a", -0.5, 1), false},
        {"endEqualsStart", liveRow("a", 3, 3), false},
        {"endBeforeStart", liveRow("a", 3, 2), false},
        {"16.5Seconds", liveRow("a", 0, 16.5), false},
        {"notANumberStart", liveRow("a", nan, 1), false},
        {"infiniteEnd", liveRow("a", 0, infinity), false},
        {"32001Bytes", liveRow("a", 0, 1, std::string(32001, 'x')), false},
    };
}

} // namespace mirvak::test
