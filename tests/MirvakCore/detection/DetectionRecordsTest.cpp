/*
 * Checks the values that the detector hands out or journals: what their JSON contains, what
 * decoding refuses and what makes two actions equal. Absent optional facts are left out of the
 * JSON, while a missing required key or an unknown name throws a DecodingError that carries the
 * path to the failing key. The tests work on plain values, with evidence from the shared scenario
 * helpers, and run no detector.
 */
#include "MirvakCore/detection/DetectionAction.h"
#include "MirvakCore/detection/DetectionDecisionContext.h"
#include "MirvakCore/detection/DetectionEvent.h"

#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/detection/DetectorScenarios.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mirvak {
namespace {

TEST(DetectionDecisionContext, LeavesAbsentFactsOut) {
    DetectionDecisionContext context;
    context.graceSeconds = 90;
    // Comparing the whole object also catches an absent fact written as null. captureRunning is
    // not optional, so it appears even when false.
    EXPECT_EQ(nlohmann::json(context), nlohmann::json::parse(R"({"graceSeconds":90,"captureRunning":false})"));
    context.nativeContinuity = NativeContinuityDecision::windowHidden;
    context.lastSignal = MeetingSignal::reconnecting;
    const nlohmann::json encoded = context;
    EXPECT_EQ(encoded["nativeContinuity"], "windowHidden");
    EXPECT_EQ(DetectionDecisionContext::fromJSON(encoded), context);
    nlohmann::json wrong = encoded;
    // A present key with an unknown value has to throw; reading it as absent would hide the
    // damage.
    wrong["nativeContinuity"] = "hidden";
    EXPECT_THROW(DetectionDecisionContext::fromJSON(wrong), json::DecodingError);
}

TEST(DetectionEvent, NewEntriesDifferAndDecodedOnesKeepTheirStamps) {
    const DetectionEvent first = DetectionEvent::make(12.5, "retry", "User requested capture retry", "occ-1");
    const DetectionEvent second = DetectionEvent::make(12.5, "retry", "User requested capture retry", "occ-1");
    // The arguments are identical, so the difference must come from the id that make() assigns.
    EXPECT_NE(first.id, second.id);

    DetectionEvent stored = first;
    stored.evidence = test::meetTab("browser:chrome:p:1", "abc-defg-hij", MeetingSignal::joined);
    DetectionDecisionContext context;
    context.graceSeconds = 60;
    stored.context = context;
    const nlohmann::json encoded = stored;
    const DetectionEvent read = DetectionEvent::fromJSON(encoded);
    EXPECT_EQ(read.id, first.id);
    // The encoded time holds whole seconds, so a stamp ending in .7 reads back without the
    // fraction.
    EXPECT_EQ(read.utc.secondsSince1970, std::floor(first.utc.secondsSince1970));
    EXPECT_EQ(read.evidence, stored.evidence);
    // Compares the encoded forms, because the dropped fraction would make read and stored differ
    // as events.
    EXPECT_EQ(nlohmann::json(read), encoded);

    // These keys are required one by one; evidence and context are not among them.
    for (const char* key : {"id", "utc", "uptime", "kind", "detail"}) {
        SCOPED_TRACE(key);
        nlohmann::json missing = encoded;
        missing.erase(key);
        EXPECT_THROW(DetectionEvent::fromJSON(missing), json::DecodingError);
    }
    nlohmann::json badEvidence = encoded;
    badEvidence["evidence"].erase("signal");
    try {
        DetectionEvent::fromJSON(badEvidence);
        // Reached only if decoding did not throw. The try block replaces EXPECT_THROW because the
        // error's path is inspected too, outermost key first.
        ADD_FAILURE() << "decoded";
    } catch (const json::DecodingError& error) {
        EXPECT_EQ(error.codingPath(), (std::vector<std::string>{"evidence", "signal"}));
    }
}

TEST(DetectionAction, EqualOnlyWithTheSameCaseAndPayload) {
    const DetectionOccurrence occurrence(
        "occ-1", test::meetTab("browser:chrome:p:1", "abc-defg-hij", MeetingSignal::joined), DetectionPhase::starting);
    EXPECT_EQ(DetectionAction::stop("occ-1", "Explicit leave"), DetectionAction::stop("occ-1", "Explicit leave"));
    EXPECT_NE(DetectionAction::stop("occ-1", "Explicit leave"),
              DetectionAction::stop("occ-1", "Meeting signals lost after grace interval"));
    EXPECT_NE(DetectionAction::pause("occ-1", DetectionPause::manual),
              DetectionAction::pause("occ-1", DetectionPause::retarget));
    // Both actions carry the same occurrence, so only the case can tell them apart.
    EXPECT_NE(DetectionAction::start(occurrence), DetectionAction::resume(occurrence));
    DetectionOccurrence moved = occurrence;
    moved.phase = DetectionPhase::recovering;
    // The occurrences share their id and evidence and differ only in phase, so equality has to
    // compare the payload, not just the id.
    EXPECT_NE(DetectionAction::resume(occurrence), DetectionAction::resume(moved));
    // The id is found both in a case built from the bare id and in one that wraps an occurrence.
    EXPECT_EQ(DetectionAction::releaseToManual("occ-1").occurrenceID(), "occ-1");
    EXPECT_EQ(DetectionAction::resume(occurrence).occurrenceID(), "occ-1");
}

} // namespace
} // namespace mirvak
