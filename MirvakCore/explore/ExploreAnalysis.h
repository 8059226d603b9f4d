#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvak {

// The version of what Explore works out of one meeting folder
// (ExploreMeeting::make and what it calls: the language features, the
// prepared texts, the board parts), which the Explore cache file is kept
// under, so that an update of the program that does not change the
// analysis keeps the analysis of every meeting.
namespace ExploreAnalysis {

// Raised whenever the analysis of some meeting gives another result: a
// rule, a word list, a score, a field of ExploreMeeting or of its parts.
// Code that only makes the same result faster keeps it.
inline constexpr std::uint32_t version = 4;

// The SHA-256 of the analysis of the fixture meetings under
// tests/MirvakCore/explore/fixtures/analysis-corpus (ExploreAnalysisTest),
// recorded with `version`: the test fails when the analysis gives another
// result while the version stays the same.
inline constexpr std::string_view fixtureDigest = "852cf2af44d178303a6b5b5906cf2b551ec044bceb1df1b233167dd4b9885876";

// What decides the analysis of a meeting in this process, one text: the
// version, the ICU version, and a digest of the size and modification time
// (or "-" when missing) of each file read at run time whose content the
// result depends on: the word analysers, the language fingerprints and
// their list, the English word list, and the loaded libraries of the word
// analysers, the stemmer, the language guess and ICU. The program's own build is not
// part of it: another build of the same analysis keeps the cache. Worked
// out once, on first use; any thread may call.
const std::string& identity();

} // namespace ExploreAnalysis

} // namespace mirvak
