/*
 * Feeds SpeakerAttributor::apply small series of speaker samples together with a transcript and
 * checks which utterances receive a name. Consecutive samples showing the same single remote
 * participant form a run, which is narrowed by the uncertainty at both ends; an utterance is named
 * when it lies wholly inside. seen(), unavailable() and transcript() build the input, and
 * speakers() reduces the result to a list that is easy to compare. The later tests cover what must
 * stay as it was: utterances already attributed, sources of another kind, and documents whose
 * evidence is refused with an exception.
 */
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/SpeakerArtifacts.h"
#include "MirvakCore/processing/SpeakerAttributor.h"

#include <gtest/gtest.h>

#include <functional>

namespace mirvak {
namespace {

// Samples and transcripts both carry this id by default; evidence with a different one is refused.
const std::string meeting = "7D4C3E1A-6E1B-4C1B-9A57-2E2C1F0A9B11";
const std::string epochA = "1B7F7C4E-0D59-4A43-8F3B-9E5C2D6A7B01";
const std::string epochB = "2C8E8D5F-1E6A-4B54-9F4C-AF6D3E7B8C02";
const SpeakerParticipant ann{"ann", "Ann", false};
const SpeakerParticipant bob{"bob", "Bob", false};
// The true flag marks the local user, who is not attributed: a sample showing only this
// participant ends a run.
const SpeakerParticipant me{"me", "Me", true};

// With the default uncertainty, samples at 1 and 2 support the interval from 1.1 to 1.9, the
// figures behind most expectations below. Sequence numbers must rise by one within an epoch for a
// run to continue.
SpeakerSample seen(double time, std::int64_t sequence, std::vector<SpeakerParticipant> participants,
                   const std::string& epoch = epochA, double uncertainty = 0.1) {
    SpeakerSample s;
    s.meetingID = meeting;
    s.epoch = epoch;
    s.sequence = sequence;
    s.time = time;
    s.uncertainty = uncertainty;
    s.participants = std::move(participants);
    return s;
}

// Takes up a sequence number like any other sample, so the run it interrupts ends because of its
// state and not because of a skipped number.
SpeakerSample unavailable(double time, std::int64_t sequence) {
    auto s = seen(time, sequence, {});
    s.state = SpeakerSample::State::unavailable;
    return s;
}

// Utterances start with neither a name nor an id, since either one would keep apply from
// attributing them.
TranscriptDocument transcript(std::vector<std::pair<double, double>> times) {
    std::vector<TranscriptUtterance> utterances;
    for (std::size_t i = 0; i < times.size(); ++i) {
        utterances.push_back({"u" + std::to_string(i), times[i].first, times[i].second, "words", {}, {}});
    }
    return TranscriptDocument("r1", meeting, "app", "model", "en", std::move(utterances));
}

// The speaker id of each utterance, "-" for none.
std::vector<std::string> speakers(const TranscriptDocument& document) {
    std::vector<std::string> ids;
    for (const auto& utterance : document.utterances) {
        // Looks at the id alone, so an utterance that has a name but no id also shows as "-".
        ids.push_back(utterance.speakerID.value_or("-"));
    }
    return ids;
}

TEST(SpeakerAttributor, IntervalsOfOneRemoteSpeaker) {
    // name, samples, utterances, speaker id per utterance
    struct Case {
        std::string name;
        std::vector<SpeakerSample> samples;
        std::vector<std::pair<double, double>> utterances;
        std::vector<std::string> speakers;
    };
    // The ends of an interval belong to it: in the first row 1.1 to 1.9 is named, while 1.05 to
    // 1.5 begins too early and 1.5 to 1.95 ends too late. Steps of 1 s keep a run together in
    // several rows, but a step of 1.5 s splits it, here into 1.1 to 1.4 and 3.1 to 3.4. In the row
    // with two epochs at time 2, the sequence restarts at 0 and the new epoch begins its own run,
    // 2.1 to 2.9.
    const std::vector<Case> cases{
        {"a run of three: first + 0.1 to last - 0.1",
         {seen(1, 1, {ann}), seen(1.5, 2, {ann}), seen(2, 3, {ann})},
         {{1.05, 1.5}, {1.1, 1.9}, {1.5, 1.95}},
         {"-", "ann", "-"}},
        {"a gap of 1.5 s splits the run",
         {seen(1, 1, {ann}), seen(1.5, 2, {ann}), seen(3, 3, {ann}), seen(3.5, 4, {ann})},
         {{1.2, 1.3}, {1.6, 2.9}, {3.1, 3.4}},
         {"ann", "-", "ann"}},
        {"a skipped sequence splits the run",
         {seen(1, 1, {ann}), seen(1.5, 3, {ann})},
         {{1.2, 1.3}},
         {"-"}},
        {"a change of epoch splits the run",
         {seen(1, 1, {ann}), seen(1.5, 2, {ann}, epochB)},
         {{1.2, 1.3}},
         {"-"}},
        {"a single sample gives nothing", {seen(1, 1, {ann})}, {{0.95, 1.05}}, {"-"}},
        {"a run shorter than both uncertainties gives nothing", {seen(1, 1, {ann}), seen(1.2, 2, {ann})}, {{1.1, 1.11}}, {"-"}},
        {"A then B", {seen(1, 1, {ann}), seen(2, 2, {ann}), seen(2.5, 3, {bob}), seen(3.5, 4, {bob})}, {{1.1, 1.9}, {1.9, 2.5}, {2.6, 3.4}}, {"ann", "-", "bob"}},
        {"two speakers end the run",
         {seen(1, 1, {ann}), seen(1.5, 2, {ann, bob}), seen(2, 3, {ann}), seen(2.5, 4, {ann})},
         {{1.1, 1.4}, {2.1, 2.4}},
         {"-", "ann"}},
        {"only the local user ends the run",
         {seen(1, 1, {ann}), seen(1.5, 2, {me}), seen(2, 3, {ann}), seen(2.5, 4, {ann})},
         {{1.1, 1.4}, {2.1, 2.4}},
         {"-", "ann"}},
        {"unavailable ends the run",
         {seen(1, 1, {ann}), unavailable(1.5, 2), seen(2, 3, {ann}), seen(2.5, 4, {ann})},
         {{1.1, 1.4}, {2.1, 2.4}},
         {"-", "ann"}},
        {"equal times across a change of epoch",
         {seen(1, 1, {ann}), seen(2, 2, {ann}), seen(2, 0, {bob}, epochB), seen(3, 1, {bob}, epochB)},
         {{1.2, 1.8}, {2.2, 2.8}},
         {"ann", "bob"}},
        {"an utterance running past its interval stays unnamed; later ones are still compared",
         {seen(1, 1, {ann}), seen(2, 2, {ann}), seen(3, 3, {ann})},
         {{1.5, 3.5}, {2, 2.5}, {2.5, 2.9}},
         {"-", "ann", "ann"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = transcript(c.utterances);
        SpeakerAttributor::apply(document, c.samples, "audio");
        EXPECT_EQ(speakers(document), c.speakers);
        // The fingerprint covers the samples as given and is expected in each row, including those
        // where no utterance gets a name.
        EXPECT_EQ(document.speakerEvidenceFingerprint, SpeakerArtifacts::fingerprint(c.samples));
        EXPECT_EQ(document.speakerAttributionVersion, 1);
        for (const auto& utterance : document.utterances) {
            if (utterance.speakerID) {
                EXPECT_EQ(utterance.speaker, *utterance.speakerID == "ann" ? "Ann" : "Bob");
            }
        }
    }
}

TEST(SpeakerAttributor, NamedUtterancesKeepTheirSpeaker) {
    // All four utterances fit inside the run from 1.1 to 1.9, so only what they already carry can
    // keep the first three from becoming Ann.
    auto document = transcript({{1.1, 1.2}, {1.3, 1.4}, {1.5, 1.6}, {1.7, 1.8}});
    document.utterances[0].speaker = "Carol";
    document.utterances[1].speakerID = "carol";
    document.utterances[2].speaker = "Dan";
    document.utterances[2].speakerID = "dan";
    SpeakerAttributor::apply(document, {seen(1, 1, {ann}), seen(2, 2, {ann})}, "audio");
    EXPECT_EQ(document.utterances[0].speaker, "Carol");
    // A name without an id, or an id without a name, is enough to leave the utterance alone; the
    // other half is not filled in.
    EXPECT_EQ(document.utterances[0].speakerID, std::nullopt);
    EXPECT_EQ(document.utterances[1].speaker, std::nullopt);
    EXPECT_EQ(document.utterances[1].speakerID, "carol");
    EXPECT_EQ(speakers(document), (std::vector<std::string>{"-", "carol", "dan", "ann"}));
}

TEST(SpeakerAttributor, OtherSourcesAndNoSamplesChangeNothing) {
    const std::vector<SpeakerSample> samples{seen(1, 1, {ann}), seen(2, 2, {ann})};
    // source kind, samples
    const std::vector<std::pair<std::string, std::vector<SpeakerSample>>> cases{
        {"microphone", samples}, {"video", samples}, {"Audio", samples}, {"audio", {}}};
    for (const auto& [kind, given] : cases) {
        SCOPED_TRACE(kind);
        const auto before = transcript({{1.2, 1.8}});
        auto document = before;
        SpeakerAttributor::apply(document, given, kind);
        EXPECT_EQ(document, before);
    }
}

TEST(SpeakerAttributor, RefusedEvidenceLeavesTheRevisionUnchanged) {
    auto otherMeeting = seen(3, 3, {ann});
    // Any id other than the transcript's would do; time and sequence continue properly, so that
    // the meeting is the only thing wrong.
    otherMeeting.meetingID = epochB;
    auto invalid = seen(3, 3, {ann});
    // An uncertainty of 1 alone makes this sample invalid.
    invalid.uncertainty = 1;
    // name, samples, message
    const std::vector<std::tuple<std::string, std::vector<SpeakerSample>, std::string>> cases{
        {"another meeting", {seen(1, 1, {ann}), seen(2, 2, {ann}), otherMeeting}, "Speaker evidence belongs to another meeting"},
        {"clock backwards", {seen(2, 1, {ann}), seen(1, 0, {ann}, epochB)}, "Speaker clock moved backwards"},
        {"epoch reused", {seen(1, 1, {ann}), seen(2, 1, {ann}, epochB), seen(3, 2, {ann})}, "Speaker epoch was reused"},
        {"equal times in one epoch", {seen(1, 1, {ann}), seen(1, 2, {ann})}, "Duplicate or reordered speaker observation"},
        {"sequence not rising", {seen(1, 2, {ann}), seen(2, 2, {ann})}, "Duplicate or reordered speaker observation"},
        {"invalid sample", {seen(1, 1, {ann}), invalid}, "Invalid speaker observation"},
    };
    for (const auto& [name, samples, message] : cases) {
        // Rows are built so that one check answers. Going back in time is tried across two epochs,
        // because inside one epoch the same disorder is reported as a reordered observation.
        SCOPED_TRACE(name);
        const auto before = transcript({{1.2, 1.8}});
        auto document = before;
        try {
            SpeakerAttributor::apply(document, samples, "audio");
            ADD_FAILURE() << "accepted";
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.message(), message);
        }
        // In the first row the two leading samples would already name the utterance, so applying
        // evidence before all of it is checked would show up here.
        EXPECT_EQ(document, before);
    }
}

TEST(SpeakerAttributor, NoMatchStillRecordsTheEvidence) {
    // Lies far beyond the run's interval of 1.1 to 1.9, so nothing can match.
    auto document = transcript({{10, 11}});
    const std::vector<SpeakerSample> samples{seen(1, 1, {ann}), seen(2, 2, {ann})};
    SpeakerAttributor::apply(document, samples, "audio");
    EXPECT_EQ(speakers(document), std::vector<std::string>{"-"});
    ASSERT_TRUE(document.speakerEvidenceFingerprint.has_value());
    EXPECT_EQ(document.speakerEvidenceFingerprint->size(), 64u);
    // Fingerprint and version tell that attribution ran even though it named nobody, unlike the
    // case without samples, which leaves the document as it was.
    EXPECT_EQ(document.speakerAttributionVersion, 1);
    EXPECT_NO_THROW(document.validate());
}

} // namespace
} // namespace mirvak
