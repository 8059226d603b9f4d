/*
 * Checks how the review model turns a request to show a moment into a selected marker, a problem
 * text and a reveal request. One resolve() call weighs the request against the current meeting,
 * its markers and the id of the note open in the editor. The outcome is state kept in the model,
 * so the tests call resolve() repeatedly to see what is replaced, cleared or left alone, and count
 * signals to see what is announced.
 */
#include "Mirvak/meeting/MomentReviewAnchor.h"
#include "Mirvak/meeting/MomentReviewModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

const std::string meetingID = "M1";

MomentMarker marker(const std::string& id, double offset, const std::string& title = "") {
    return MomentMarker{id, offset, title, ""};
}

// Every call draws a new random id, so two requests for the same marker compare unequal. A test
// that needs the same request twice has to keep it in a variable.
MomentReviewRequest request(const std::string& meeting, const std::string& markerID) {
    return MomentReviewRequest{Uuid::random(), meeting, markerID};
}

// A request that resolves gives a selection and a reveal. A refused one gives only a problem text,
// and one for another meeting, or none at all, gives nothing.
TEST(MomentReviewModelTest, ResolvesEachKindOfRequest) {
    const std::vector<MomentMarker> markers = {marker("A", 1), marker("B", 2)};
    const struct {
        const char* name;
        std::optional<MomentReviewRequest> request;
        std::vector<MomentMarker> markers;
        // The id of the note open in the editor. It blocks a request for that very marker: with
        // "B" open, a request for B is refused, while with "A" open, B is still selected.
        std::optional<std::string> excludingID;
        std::optional<std::string> selected;
        std::optional<std::string> problem;
        bool reveals;
    } cases[] = {
        {"no request", std::nullopt, markers, std::nullopt, std::nullopt, std::nullopt, false},
        {"another meeting clears everything quietly", request("M2", "A"), markers, std::nullopt, std::nullopt,
         std::nullopt, false},
        {"a removed marker", request(meetingID, "Z"), markers, std::nullopt, std::nullopt,
         MomentReviewModel::removedText, false},
        {"a meeting without moments", request(meetingID, "A"), {}, std::nullopt, std::nullopt, MomentReviewModel::removedText, false},
        {"the note open in the editor", request(meetingID, "B"), markers, std::string("B"), std::nullopt,
         MomentReviewModel::openInEditorText, false},
        {"another note open in the editor does not matter", request(meetingID, "B"), markers, std::string("A"),
         std::string("B"), std::nullopt, true},
        {"a listed marker", request(meetingID, "A"), markers, std::nullopt, std::string("A"), std::nullopt, true},
        {"duplicate ids: the first is found", request(meetingID, "A"), {marker("A", 1, "first"), marker("A", 5)}, std::nullopt, std::string("A"), std::nullopt, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        MomentReviewModel model;
        // Start from a refused request, so that every case shows what it
        // clears.
        model.resolve(request(meetingID, "gone"), meetingID, markers, std::nullopt);
        // Without a problem in place beforehand, the rows that expect none would pass even if
        // resolve() cleared nothing.
        ASSERT_TRUE(model.problem());
        model.resolve(row.request, meetingID, row.markers, row.excludingID);
        EXPECT_EQ(model.selectedMarkerID(), row.selected);
        EXPECT_EQ(model.problem(), row.problem);
        EXPECT_EQ(model.revealRequest().has_value(), row.reveals);
        if (row.reveals) {
            // The model passes on the request itself, with its id, and not merely the marker it
            // points to.
            EXPECT_EQ(*model.revealRequest(), *row.request);
        }
    }
}

// Reveals follow the identity of the request, selection follows the marker. That lets a user ask
// for the same moment again and have it revealed again, while resolving one request repeatedly has
// no further effect.
TEST(MomentReviewModelTest, TheSameRequestRevealsOnceAndANewOneForTheSameMarkerAgain) {
    const std::vector<MomentMarker> markers = {marker("A", 1)};
    MomentReviewModel model;
    // The spies count only signals sent after they are created, so they come before the first
    // resolve().
    QSignalSpy reveals(&model, &MomentReviewModel::revealRequestChanged);
    QSignalSpy selections(&model, &MomentReviewModel::selectedMarkerIDChanged);
    const MomentReviewRequest first = request(meetingID, "A");
    model.resolve(first, meetingID, markers, std::nullopt);
    model.resolve(first, meetingID, markers, std::nullopt);
    EXPECT_EQ(reveals.count(), 1);
    EXPECT_EQ(selections.count(), 1) << "an equal value is written silently";

    const MomentReviewRequest second = request(meetingID, "A");
    // The rest of the test depends on the two requests being different, so it stops here if they
    // are not.
    ASSERT_NE(first, second);
    model.resolve(second, meetingID, markers, std::nullopt);
    EXPECT_EQ(reveals.count(), 2);
    EXPECT_EQ(*model.revealRequest(), second);
    // The marker is still "A", so the second reveal comes without another selection signal.
    EXPECT_EQ(selections.count(), 1);
}

// An anchor is built from the meeting and marker ids alone, without the request's random id, so it
// stays equal across requests for one moment.
TEST(MomentReviewModelTest, RequestsForOneMomentDifferButShareTheirAnchor) {
    const MomentReviewRequest a = request(meetingID, "A");
    const MomentReviewRequest b = request(meetingID, "A");
    EXPECT_NE(a, b);
    EXPECT_EQ((MomentReviewAnchor{a.meetingID, a.markerID}), (MomentReviewAnchor{b.meetingID, b.markerID}));
    EXPECT_NE((MomentReviewAnchor{meetingID, "A"}), (MomentReviewAnchor{meetingID, "B"}));
}

} // namespace
} // namespace mirvak
