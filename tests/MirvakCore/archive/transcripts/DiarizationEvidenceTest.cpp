/*
 * Checks which diarization results are accepted and how a runtime is looked up. The tests build
 * evidence from a runtime's own model and revision, change one thing, and compare the exact
 * message that validate() gives. Support depends on the pair of model and revision, while
 * scheduled() matches the pair of model and fingerprint, so the two checks do not share a key. The
 * last test takes evidence through JSON and back.
 */
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/archive/transcripts/DiarizationEvidence.h"
#include "MirvakCore/archive/transcripts/DiarizationRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// Turns the outcome into text so that a test can tell which rule refused the evidence. Only
// CatalogError is caught; another exception escapes and fails the test.
std::string messageOf(const DiarizationEvidence& evidence) {
    try {
        evidence.validate();
    } catch (const CatalogError& error) {
        return error.message();
    }
    return "(accepted)";
}

DiarizationEvidence pinned(std::vector<SpeakerTurn> turns) {
    const auto& runtime = DiarizationRuntime::python();
    return {runtime.model, runtime.revision, std::move(turns)};
}

TEST(DiarizationEvidence, OnlyPinnedRuntimesAreSupported) {
    EXPECT_EQ(messageOf(pinned({})), "(accepted)");
    const auto& coreML = DiarizationRuntime::coreML();
    EXPECT_EQ(messageOf({coreML.model, coreML.revision, {}}), "(accepted)");
    EXPECT_EQ(messageOf({DiarizationRuntime::python().model, coreML.revision, {}}), "Unsupported diarization result");
    // Copies of one turn overlap each other, which alone would give "Invalid speaker interval".
    // The other message expected here shows that the count is judged before the turns.
    std::vector<SpeakerTurn> tooMany(1'000'001, SpeakerTurn{0, 0, 1});
    EXPECT_EQ(messageOf(pinned(tooMany)), "Unsupported diarization result");
}

// A turn is speaker, start, end. Starts may not go back, whoever speaks, but overlap is refused
// only within one speaker: after a turn that ends at 12.5, speaker 3 may start again at 12.5 but
// not at 12.49.
TEST(DiarizationEvidence, TurnRules) {
    const std::vector<std::pair<std::vector<SpeakerTurn>, bool>> cases{
        {{{0, 1, 2}, {1, 1, 3}}, true},           // equal starts of two speakers
        {{{3, 0, 12.5}, {3, 12.5, 13}}, true},    // one speaker touching
        {{{3, 0, 12.5}, {3, 12.49, 13}}, false},  // one speaker overlapping
        {{{0, 2, 3}, {1, 1, 3}}, false},          // earlier than the one before
        {{{8, 0, 1}}, false},
        {{{-1, 0, 1}}, false},
        {{{0, 1, 1}}, false},
        {{{0, -0.5, 1}}, false},
        {{{0, 0, std::nan("")}}, false},
        {{{0, 0, 315'576'000}}, true},
        {{{0, 0, 315'576'000.5}}, false},
    };
    for (const auto& [turns, valid] : cases) {
        EXPECT_EQ(messageOf(pinned(turns)), valid ? "(accepted)" : "Invalid speaker interval")
            << turns.back().speaker << " " << turns.back().start << " " << turns.back().end;
    }
}

TEST(DiarizationRuntime, ScheduledFindsTheRuntimeByModelAndFingerprint) {
    const auto& python = DiarizationRuntime::python();
    const auto& onDevice = DiarizationRuntime::coreML();
    EXPECT_EQ(DiarizationRuntime::scheduled(python.model, python.fingerprint), python);
    EXPECT_EQ(DiarizationRuntime::scheduled(onDevice.model, onDevice.fingerprint), onDevice);
    EXPECT_EQ(DiarizationRuntime::scheduled(python.model, onDevice.fingerprint), std::nullopt);
    EXPECT_EQ(DiarizationRuntime::scheduled(onDevice.model, python.fingerprint), std::nullopt);
    EXPECT_EQ(DiarizationRuntime::scheduled(python.model, python.revision), std::nullopt);
    EXPECT_EQ(DiarizationRuntime::scheduled("NVIDIA/Nemotron-3-Diarization", python.fingerprint), std::nullopt);
    // The on-device fingerprint is a digest of its tuning.
    EXPECT_EQ(onDevice.fingerprint.size(), 64u);
    EXPECT_EQ(onDevice.fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(DiarizationEvidence, JSONFormRequiresEveryKey) {
    const auto evidence = pinned({{0, 0, 1.5}, {2, 1, 4}});
    const nlohmann::json json = evidence;
    EXPECT_EQ(DiarizationEvidence::fromJSON(json), evidence);
    auto noEnd = json;
    // The second turn loses its key, so the decoder has to check past the first one.
    noEnd["turns"][1].erase("end");
    EXPECT_THROW(DiarizationEvidence::fromJSON(noEnd), json::DecodingError);
}

} // namespace
} // namespace mirvak
