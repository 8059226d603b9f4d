/*
 * Checks how transcript passages are grouped by speaker and turned into profiles, scoped documents
 * and playback times. SpeakerReview::key digests meeting, source and speaker label, and that key
 * is what profiles, documents, validateScope and playbackPlan use to recognise a speaker. latest
 * decides which revision of a source counts, so profiles from older ones appear only as historical
 * when a summary still refers to them. SpeakerPlaybackPlan is tested first on bare intervals and
 * then through a meeting, where speech is cut down to what was recorded. said() and revision()
 * build the transcripts, and messageOf() turns a refusal into text that tables can compare.
 */
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/processing/SpeakerProfileAppearance.h"
#include "MirvakCore/processing/SpeakerReview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mirvak {
namespace {

using Interval = SilenceSkipInterval;

// Leaving out both the name and the id gives a passage of an unknown speaker, which has a key of
// its own.
TranscriptUtterance said(std::string id, double start, double end, std::optional<std::string> speaker = std::nullopt,
                         std::optional<std::string> speakerID = std::nullopt) {
    return {std::move(id), start, end, "words", std::move(speaker), std::move(speakerID)};
}

// Revisions built without a time are all created at 1000, so between unrelated ones of the same
// source the position in the list decides.
TranscriptDocument revision(std::string id, std::string source, std::vector<TranscriptUtterance> utterances,
                            double createdAt = 1000, std::optional<std::string> parent = std::nullopt,
                            std::string meeting = "m1") {
    TranscriptDocument document(std::move(id), std::move(meeting), std::move(source), "model", "en",
                                std::move(utterances));
    document.createdAt = Date(createdAt);
    document.parentVersionID = std::move(parent);
    return document;
}

// Catches CatalogError alone; any other exception escapes and fails the test. The text
// "(accepted)" stands for a body that returned normally.
std::string messageOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.message();
    }
    return "(accepted)";
}

TEST(SpeakerReview, KeyDigestsMeetingSourceAndLabel) {
    const auto document = revision("r", "mic", {});
    // Each part is preceded by its length: 2 for "m1", 3 for "mic", 5 for "id:ab". Without the
    // lengths, different splits of the same letters between meeting and source would give one key.
    // The id takes precedence, so the name "Ann" has no influence here.
    EXPECT_EQ(SpeakerReview::key(said("u", 0, 1, "Ann", "ab"), document), sha256Hex("2:m13:mic5:id:ab"));
    // With no id the name identifies the speaker. The "label:" prefix keeps a person named "ab"
    // apart from one whose id is "ab".
    EXPECT_EQ(SpeakerReview::key(said("u", 0, 1, "Ann"), document), sha256Hex("2:m13:mic9:label:Ann"));
    EXPECT_EQ(SpeakerReview::key(said("u", 0, 1), document), sha256Hex("2:m13:mic7:unknown"));
}

TEST(SpeakerReview, LatestRevisionOfEachSource) {
    // name, revisions in list order, ids expected
    struct Case {
        std::string name;
        std::vector<TranscriptDocument> revisions;
        std::vector<std::string> latest;
    };
    // Descent is stronger than time: b, created at 1000, beats its parent a, created at 2000, in
    // either list order. In the row with two sources, c names p as parent but p belongs to source
    // t, so p remains the latest there while d, a child of c, wins source s.
    const std::vector<Case> cases{
        {"a correction beats its parent even when created earlier",
         {revision("a", "s", {}, 2000), revision("b", "s", {}, 1000, "a")},
         {"b"}},
        {"an ancestor met later does not replace its descendant",
         {revision("b", "s", {}, 1000, "a"), revision("a", "s", {}, 2000)},
         {"b"}},
        {"unrelated: the later creation wins", {revision("a", "s", {}, 2000), revision("b", "s", {}, 1000)}, {"a"}},
        {"unrelated, equal times: the later in the list", {revision("a", "s", {}, 1000), revision("b", "s", {}, 1000)}, {"b"}},
        // x and y name each other as parent: y counts as x's ancestor, and
        // the walks from x and from z end although the chain is a loop.
        {"a parent cycle ends the walk",
         {revision("x", "s", {}, 1000, "y"), revision("y", "s", {}, 3000, "x"), revision("z", "s", {}, 500)},
         {"x"}},
        {"a parent of another source is no ancestor",
         {revision("p", "t", {}, 5000), revision("c", "s", {}, 3000, "p"), revision("d", "s", {}, 4000, "c"),
          revision("e", "s", {}, 2000)},
         {"d", "p"}},
        {"one per meeting and source, sorted by id",
         {revision("z", "s", {}), revision("y", "t", {}), revision("x", "s", {}, 1000, std::nullopt, "m2")},
         {"x", "y", "z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ids;
        // The order of the result is compared too, which pins the sorting by id.
        for (const auto& document : SpeakerReview::latest(c.revisions)) {
            ids.push_back(document.id);
        }
        EXPECT_EQ(ids, c.latest);
    }
}

TEST(SpeakerReview, ProfilesOfTheLatestRevisions) {
    // Passages 1 and 2 share the id "a" and become one profile, shown under the later name "Anna".
    // Passages 3 and 4 have no label and are counted together as a group, while passage 6 has an
    // id and so is an individual, though its name is unknown.
    const auto mic = revision("r1", "mic",
                              {said("1", 0, 1, "Ann", "a"), said("2", 1, 2, "Anna", "a"), said("3", 2, 3),
                               said("4", 3, 4), said("5", 4, 5, "Multiple speakers"), said("6", 5, 6, std::nullopt, "z")});
    // The same id on another source is a separate profile, since the source is part of the key.
    const auto app = revision("r2", "app", {said("1", 0, 1, "Ann", "a")});
    const auto profiles = SpeakerReview::profiles({mic, app});
    // name, source, individual, passages
    const std::vector<std::tuple<std::string, std::string, bool, std::int64_t>> expected{
        {"Ann", "app", true, 1},
        {"Anna", "mic", true, 2},
        {"Multiple speakers", "mic", false, 1},
        {"Unknown speaker", "mic", false, 2},
        {"Unknown speaker", "mic", true, 1},
    };
    ASSERT_EQ(profiles.size(), expected.size());
    // The two "Unknown speaker" profiles are ordered by id.
    std::vector<std::tuple<std::string, std::string, bool, std::int64_t>> actual;
    for (const auto& profile : profiles) {
        actual.emplace_back(profile.name, profile.sourceID, profile.isIndividual, profile.passageCount);
        EXPECT_FALSE(profile.isHistorical);
    }
    auto sortedExpected = expected;
    const auto unknownIndividual = SpeakerReview::key(said("6", 5, 6, std::nullopt, "z"), mic);
    const auto unknownGroup = SpeakerReview::key(said("3", 2, 3), mic);
    // Both profiles have the same name and their order depends on two digests, which cannot be
    // read off the table. The table lists the group first, so the rows are swapped when the
    // individual's key is the smaller.
    if (unknownIndividual < unknownGroup) {
        std::swap(sortedExpected[3], sortedExpected[4]);
    }
    EXPECT_EQ(actual, sortedExpected);
}

TEST(SpeakerReview, ProfilesOfAMeetingsSourcesArePeopleNeverTracks) {
    // The source's kind decides the wording: on a microphone even the named passage is shown as
    // "You", yet it stays a profile separate from the unlabelled one.
    const auto mic = revision("r1", "mic", {said("1", 0, 1), said("2", 1, 2, "Ann", "a")});
    // Bob keeps his name on application audio. The label of two spaces is shown as "Others" but
    // still counts as an individual, unlike the passage with no label at all.
    const auto app = revision("r2", "app", {said("1", 0, 1), said("2", 1, 2, "Bob", "b"), said("3", 2, 3, "  ")});
    const auto other = revision("r3", "gone", {said("1", 0, 1)});
    const std::vector<Source> sources{{"app", "Application audio", "audio"}, {"mic", "Microphone", "microphone"}};
    // name, source, individual, passages; a source the meeting no longer
    // lists keeps the plain label.
    std::vector<std::tuple<std::string, std::string, bool, std::int64_t>> actual;
    for (const auto& profile : SpeakerReview::profiles({mic, app, other}, sources)) {
        actual.emplace_back(profile.name, profile.sourceID, profile.isIndividual, profile.passageCount);
    }
    // Profiles with equal names come in the order of their digests, so both sides are compared in
    // tuple order instead, where false sorts before true.
    std::sort(actual.begin(), actual.end());
    const std::vector<std::tuple<std::string, std::string, bool, std::int64_t>> expected{
        {"Bob", "app", true, 1},
        {"Others", "app", false, 1},
        {"Others", "app", true, 1},
        {"Unknown speaker", "gone", false, 1},
        {"You", "mic", false, 1},
        {"You", "mic", true, 1},
    };
    EXPECT_EQ(actual, expected);
}

TEST(SpeakerReview, HistoricalProfilesOfSpeakerSummaries) {
    const auto old = revision("old", "mic", {said("1", 0, 1, "Bea", "b")}, 1000);
    // Naming "old" as its parent makes this the latest revision, so Bea's passage no longer
    // belongs to a current profile.
    const auto current = revision("new", "mic", {said("1", 0, 1, "Ann", "a")}, 2000, "old");
    const auto ann = SpeakerReview::key(current.utterances[0], current);
    const auto bea = SpeakerReview::key(old.utterances[0], old);
    // Has the form of a key but matches no passage, like that of a speaker whose revisions are
    // gone.
    const std::string gone(64, 'c');
    const std::vector<SpeakerReview::SummaryTrace> summaries{
        {{"new"}, ann, "mic"},       // still current: nothing
        {{"old"}, bea, "mic"},       // found in its own revisions
        {{"old"}, bea, "mic"},       // repeated: nothing
        {{"lost"}, gone, "app"},     // nowhere: an earlier speaker
        {{"old"}, std::nullopt, ""}, // no speaker: nothing
    };
    const auto profiles = SpeakerReview::profiles({old, current}, summaries);
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(profiles[0].id, ann);
    EXPECT_EQ(profiles[1], (MeetingSpeakerProfile{bea, "mic", "Bea", true, 1, true}));
    // With no revision left to read, the source comes from the summary's trace, the name is a
    // general one and the passage count is 0.
    EXPECT_EQ(profiles[2], (MeetingSpeakerProfile{gone, "app", "Earlier speaker", true, 0, true}));
}

TEST(SpeakerReview, DocumentsAndScopeOfOneSpeaker) {
    const auto mic = revision("r1", "mic", {said("1", 0, 1, "Ann", "a"), said("2", 1, 2, "Bob", "b")});
    const auto app = revision("r2", "app", {said("1", 0, 1, "Bob", "b")});
    const auto ann = SpeakerReview::key(mic.utterances[0], mic);
    // Keeps the revision with Ann's passage and removes Bob's passage from it; the other revision
    // has nothing of hers and is dropped instead of being returned empty.
    const auto scoped = SpeakerReview::documents({mic, app}, ann);
    ASSERT_EQ(scoped.size(), 1u);
    EXPECT_EQ(scoped[0].id, "r1");
    EXPECT_EQ(scoped[0].utterances, std::vector<TranscriptUtterance>{mic.utterances[0]});
    // A key that matches nobody gives an empty list, which validateScope would refuse.
    EXPECT_TRUE(SpeakerReview::documents({mic, app}, std::string(64, '0')).empty());

    const std::string refused = "Speaker summary contains passages outside its attributed speaker.";
    auto empty = scoped[0];
    // Still carries the id of a real revision, so its lack of utterances is the one reason to
    // refuse it.
    empty.utterances.clear();
    // name, key, documents, accepted
    const std::vector<std::tuple<std::string, std::string, std::vector<TranscriptDocument>, bool>> cases{
        {"scoped", ann, scoped, true},
        {"63 digits", ann.substr(1), scoped, false},
        {"65 digits", ann + "0", scoped, false},
        {"not hexadecimal", std::string(63, '0') + "g", scoped, false},
        {"no revision", ann, {}, false},
        {"revision without utterances", ann, {scoped[0], empty}, false},
        {"another speaker inside", ann, {mic}, false},
    };
    // A key must be 64 hexadecimal digits, and every passage in every document has to belong to
    // it. The last row passes the unscoped revision, which still contains Bob. All refusals share
    // one message.
    for (const auto& [name, key, documents, accepted] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(messageOf([&] { SpeakerReview::validateScope(key, documents); }),
                  accepted ? "(accepted)" : refused);
    }
}

TEST(SpeakerProfileAppearance, Validation) {
    // name, appearance, valid
    const std::vector<std::tuple<std::string, SpeakerProfileAppearance, bool>> cases{
        {"empty name, no symbol", {"", ""}, true},
        {"name and symbol", {"Ann", "star.fill"}, true},
        {"240 characters", {std::string(240, 'a'), "leaf.fill"}, true},
        {"241 characters", {std::string(241, 'a'), ""}, false},
        {"a line feed", {"Ann\nB", ""}, false},
        {"only spaces", {"   ", ""}, false},
        {"symbol outside the table", {"Ann", "heart.fill"}, false},
    };
    // The limit of 240 characters is inclusive. An empty name is accepted, but one made only of
    // spaces is not, and a symbol must be empty or come from the known table.
    for (const auto& [name, appearance, valid] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(messageOf([&] { appearance.validate(); }),
                  valid ? "(accepted)" : "Choose a valid speaker name and avatar.");
    }
    const SpeakerProfileAppearance appearance{"Ann", "sun.max.fill"};
    EXPECT_EQ(SpeakerProfileAppearance::fromJSON(nlohmann::json(appearance)), appearance);
    // A missing field is an error when reading; it is not taken as the empty value that validation
    // would accept.
    EXPECT_THROW(SpeakerProfileAppearance::fromJSON(nlohmann::json{{"name", "Ann"}}), json::DecodingError);
}

TEST(SpeakerPlaybackPlan, NormalisationIntersectionAndTarget) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Intervals are sorted first, then joined where they overlap or touch: 1 to 2 and 2 to 3
    // become 1 to 3, and 5 to 7 with 6 to 9 becomes 5 to 9. Those that are empty, start below zero
    // or have an end that is not finite are dropped whole; -1 to 0.5 is not trimmed to start at 0.
    const SpeakerPlaybackPlan plan({{5, 7}, {1, 2}, {2, 3}, {6, 9}, {4, 4}, {-1, 0.5}, {nan, 1}, {1, infinity}});
    EXPECT_EQ(plan.intervals(), (std::vector<Interval>{{1, 3}, {5, 9}}));

    // time, target (none: -1)
    const std::vector<std::pair<double, double>> targets{{0, 1}, {1, 1}, {2, 2}, {3, 5}, {8.5, 8.5}, {9, -1}, {10, -1}, {nan, -1}, {-infinity, -1}};
    // A time inside an interval is its own target, and one outside moves to the next start. Ends
    // are exclusive, so 3 leads to 5 and 9 leads nowhere. Times that are not finite have no target
    // either. Using -1 for none is unambiguous because the plan holds no negative times.
    for (const auto& [time, expected] : targets) {
        SCOPED_TRACE(time);
        EXPECT_EQ(plan.target(time).value_or(-1), expected);
    }
    EXPECT_EQ(SpeakerPlaybackPlan().target(0), std::nullopt);

    // speech, recorded, result
    const std::vector<std::tuple<std::vector<Interval>, std::vector<Interval>, std::vector<Interval>>> cuts{
        {{{0, 10}}, {{2, 4}, {6, 8}}, {{2, 4}, {6, 8}}},
        {{{3, 7}}, {{2, 4}, {6, 8}}, {{3, 4}, {6, 7}}},
        {{{0, 1}, {3, 5}, {7, 9}}, {{0.5, 8}}, {{0.5, 1}, {3, 5}, {7, 8}}},
        {{{0, 1}}, {{1, 2}}, {}},
        {{{5, 6}}, {{0, 1}}, {}},
    };
    // Speech from 3 to 7 against recordings 2 to 4 and 6 to 8 leaves 3 to 4 and 6 to 7. Intervals
    // that merely meet at 1 share no time and give nothing, and one recording may cut several
    // stretches of speech.
    for (const auto& [speech, recorded, expected] : cuts) {
        EXPECT_EQ(SpeakerPlaybackPlan(speech).intersecting(recorded).intervals(), expected);
    }
}

TEST(SpeakerReview, PlaybackPlanKeepsHeardAndRecordedTimes) {
    Meeting meeting("Call", 0,
                    {{"screen", "Screen", "video"}, {"app", "Application", "audio"}, {"mic1", "Mic", "microphone"}, {"mic2", "Mic 2", "microphone"}});
    const auto segment = [](std::string source, double start, double duration) {
        Segment s;
        s.id = "seg";
        s.sourceID = std::move(source);
        s.file = "f.mov";
        s.start = start;
        s.duration = duration;
        return s;
    };
    // The application's audio has a hole from 10 to 20, while the first microphone and the screen
    // are recorded throughout.
    meeting.segments = {segment("app", 0, 10), segment("app", 20, 10), segment("mic1", 0, 30),
                        segment("screen", 0, 30)};
    const auto on = [&](std::string id, std::string source, std::vector<TranscriptUtterance> utterances) {
        // The revisions must carry the meeting's own id, because it goes into the key; keyOn uses
        // the same id for that reason.
        return revision(std::move(id), std::move(source), std::move(utterances), 1000, std::nullopt, meeting.id());
    };
    const std::vector<TranscriptDocument> revisions{
        on("a", "app", {said("1", 5, 12, "Ann", "a"), said("2", 15, 22, "Ann", "a")}),
        on("b", "mic1", {said("1", 12, 14, "Ann", "a")}),
        on("c", "screen", {said("1", 0, 30, "Ann", "a")}),
    };
    const auto keyOn = [&](const std::string& source) {
        // The key takes only meeting and source from the document, so a throwaway revision without
        // utterances yields the same one as the real transcript.
        return SpeakerReview::key(said("1", 0, 1, "Ann", "a"),
                                  revision("x", source, {}, 1000, std::nullopt, meeting.id()));
    };
    // Speech from 5 to 12 is cut at 10, where the recording stops, and 15 to 22 begins at 20,
    // where it resumes.
    EXPECT_EQ(SpeakerReview::playbackPlan(meeting, revisions, keyOn("app"), std::nullopt).intervals(),
              (std::vector<Interval>{{5, 10}, {20, 22}}));
    // Only the passage on this microphone counts, although the application's audio has a speaker
    // with the same id.
    EXPECT_EQ(SpeakerReview::playbackPlan(meeting, revisions, keyOn("mic1"), std::string("mic1")).intervals(),
              (std::vector<Interval>{{12, 14}}));
    // Heard only on a microphone: none chosen, or another chosen.
    EXPECT_TRUE(SpeakerReview::playbackPlan(meeting, revisions, keyOn("mic1"), std::nullopt).intervals().empty());
    EXPECT_TRUE(SpeakerReview::playbackPlan(meeting, revisions, keyOn("mic1"), std::string("mic2")).intervals().empty());
    // The passage and the video segment both span 0 to 30, yet nothing is planned, since a video
    // source is not heard.
    EXPECT_TRUE(SpeakerReview::playbackPlan(meeting, revisions, keyOn("screen"), std::nullopt).intervals().empty());
}

} // namespace
} // namespace mirvak
