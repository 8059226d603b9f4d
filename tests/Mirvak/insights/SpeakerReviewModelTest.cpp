// The speaker review model over a real meeting folder and the real catalog
// service: what one load gives with and without a selected speaker, the
// plan keys per microphone, the stored names and avatars with their
// problems, and what a failed or superseded load leaves.
#include "Mirvak/insights/SpeakerReviewModel.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "tests/Mirvak/insights/SpeakerReviewLibrary.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

using Plans = SpeakerReviewModel::Plans;

std::vector<std::string> keysOf(const std::optional<Plans>& plans) {
    std::vector<std::string> keys;
    if (plans) {
        for (const auto& [key, plan] : *plans) {
            keys.push_back(key);
        }
    }
    return keys;
}

std::vector<std::string> namesOf(const std::vector<MeetingSpeakerProfile>& profiles) {
    std::vector<std::string> names;
    for (const MeetingSpeakerProfile& profile : profiles) {
        names.push_back(profile.name);
    }
    return names;
}

SummaryDocument speakerSummary(const std::string& profileID, std::vector<std::string> transcriptIDs) {
    SummaryDocument summary;
    summary.id = "S-" + profileID.substr(0, 4);
    summary.meetingID = "M";
    summary.speakerProfileID = profileID;
    summary.transcriptIDs = std::move(transcriptIDs);
    summary.overview.text = "Earlier notes.";
    summary.overview.evidence = {SummaryCitation{"OLD", "application_audio", "o1", 0, 1, "earlier"}};
    return summary;
}

class SpeakerReviewModelTest : public SpeakerReviewLibrary {};

TEST_F(SpeakerReviewModelTest, WithoutASelectionProfilesAndAppearancesButNoScopePlansOrFingerprint) {
    service.saveSpeakerProfile({"Ana Lima", "star.fill"}, ana, entry()).get();
    load(std::nullopt);
    EXPECT_EQ(namesOf(model.profiles()), (std::vector<std::string>{"Ana", "Bruno", "You"}));
    EXPECT_EQ(model.appearances(), (SpeakerReviewModel::Appearances{{ana, {"Ana Lima", "star.fill"}}}));
    EXPECT_TRUE(model.documents().empty());
    EXPECT_FALSE(model.plans());
    EXPECT_FALSE(model.fingerprint());
    EXPECT_FALSE(model.isLoading());
    EXPECT_FALSE(model.problem());
}

TEST_F(SpeakerReviewModelTest, ASelectedSpeakerGetsItsPassagesAPlanPerMicrophoneAndTheSummaryFingerprint) {
    load(ana);
    ASSERT_EQ(model.documents().size(), 1u);
    EXPECT_EQ(model.documents()[0].id, "APP");
    EXPECT_EQ(model.documents()[0].utterances.size(), 2u) << "Ana's two passages only";
    ASSERT_EQ(keysOf(model.plans()), (std::vector<std::string>{"", "mic/main"}));
    // Ana speaks on the meeting audio, which both choices play.
    const std::vector<SilenceSkipInterval> spoken{{0, 5}, {10, 15}};
    EXPECT_EQ(model.plans()->at("").intervals(), spoken);
    EXPECT_EQ(model.plans()->at("mic/main").intervals(), spoken);
    EXPECT_EQ(model.fingerprint(), SummaryPlanner::fingerprint(model.documents(), "summary/4", ana));
    EXPECT_FALSE(model.isLoading());

    // The microphone's voice plays only with its microphone.
    const std::string unknown = SpeakerReview::key(mic.utterances[0], mic);
    load(unknown);
    EXPECT_TRUE(model.plans()->at("").intervals().empty());
    EXPECT_EQ(model.plans()->at("mic/main").intervals(), (std::vector<SilenceSkipInterval>{{20, 25}}));
}

TEST_F(SpeakerReviewModelTest, AProfileKnownOnlyFromASummaryHasPlansButNoFingerprint) {
    const std::string earlier(64, 'c');
    load(earlier, {speakerSummary(earlier, {"OLD"})});
    ASSERT_EQ(model.profiles().size(), 4u);
    EXPECT_EQ(model.profiles().back().name, "Earlier speaker");
    EXPECT_TRUE(model.profiles().back().isHistorical);
    EXPECT_TRUE(model.documents().empty());
    EXPECT_FALSE(model.fingerprint());
    ASSERT_EQ(keysOf(model.plans()), (std::vector<std::string>{"", "mic/main"}));
    EXPECT_TRUE(model.plans()->at("").intervals().empty());
}

TEST_F(SpeakerReviewModelTest, TwoMicrophonesGiveExactlyThreePlanKeys) {
    folder = addMeeting({Source{"mic/desk", "Desk microphone", "microphone"},
                         Source{"mic/headset", "Headset", "microphone"}});
    const std::string meetingID = Archive::read(folder).id();
    const TranscriptDocument desk("DESK", meetingID, "mic/desk", "model", "en",
                                  {{"d1", 1, 4, "Hello there.", std::string("Ana"), std::nullopt}});
    TranscriptArtifacts::save(desk, folder);
    load(entry(), {desk}, {}, SpeakerReview::key(desk.utterances[0], desk));
    EXPECT_EQ(keysOf(model.plans()), (std::vector<std::string>{"", "mic/desk", "mic/headset"}));
    EXPECT_TRUE(model.plans()->at("").intervals().empty());
    EXPECT_EQ(model.plans()->at("mic/desk").intervals(), (std::vector<SilenceSkipInterval>{{1, 4}}));
    EXPECT_TRUE(model.plans()->at("mic/headset").intervals().empty());
}

TEST_F(SpeakerReviewModelTest, StoredNamesAndAvatarsAndTheirProblems) {
    // name | what the test does to the meeting | the model's problem (empty: none)
    struct Case {
        const char* name;
        std::function<ArchiveEntry()> prepare;
        std::string problem;
    };
    const std::string prefix = "Speaker display preferences could not be read: ";
    const std::vector<Case> cases = {
        {"no file", [this] { return entry(); }, ""},
        {"a 63-character key",
         [this] {
             writeText(folder / "speaker-profiles.json",
                       "{\"" + std::string(63, 'a') + "\": {\"name\": \"Ana\", \"symbol\": \"\"}}");
             return entry();
         },
         prefix + "Invalid meeting speaker profile."},
        {"an avatar outside the table",
         [this] {
             writeText(folder / "speaker-profiles.json", "{\"" + ana + "\": {\"name\": \"Ana\", \"symbol\": \"flame\"}}");
             return entry();
         },
         prefix + "Choose a valid speaker name and avatar."},
        {"a meeting in the trash",
         [this] {
             const Meeting meeting = Archive::read(folder);
             const fs::path trashed = Archive(root()).moveToTrash(folder, meeting.id());
             return ArchiveEntry(trashed, meeting);
         },
         prefix + "Choose a meeting in the live archive."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh meeting that has a stored choice.
        fs::remove_all(root());
        fs::create_directories(root());
        folder = addMeeting({Source{"mic/main", "Built-in microphone", "microphone"}});
        app.meetingID = Archive::read(folder).id();
        TranscriptArtifacts::save(app, folder);
        ana = SpeakerReview::key(app.utterances[0], app);
        service.saveSpeakerProfile({"Ana Lima", ""}, ana, entry()).get();
        load(entry(), {app}, {}, std::nullopt);
        ASSERT_EQ(model.appearances().size(), 1u);
        if (row.name == std::string("no file")) {
            fs::remove(folder / "speaker-profiles.json");
        }

        const ArchiveEntry prepared = row.prepare();
        load(prepared, {app}, {}, ana);
        EXPECT_EQ(model.problem().value_or(""), row.problem);
        EXPECT_TRUE(model.appearances().empty());
        EXPECT_EQ(namesOf(model.profiles()), (std::vector<std::string>{"Ana", "Bruno"})) << "the results stay";
        EXPECT_TRUE(model.fingerprint());
        EXPECT_FALSE(model.isLoading());
    }
}

TEST_F(SpeakerReviewModelTest, AFailedFingerprintKeepsTheEarlierProfilesAndAppearances) {
    service.saveSpeakerProfile({"Ana Lima", "leaf.fill"}, ana, entry()).get();
    load(std::nullopt);
    const std::vector<MeetingSpeakerProfile> earlier = model.profiles();

    // A revision whose speaker evidence is unusable cannot make evidence.
    TranscriptDocument damaged = app;
    damaged.utterances.push_back({"u4", 16, 18, "One more thing.", std::string("Cleo"), std::nullopt});
    damaged.speakerEvidenceFingerprint = "not a digest";
    load(entry(), {damaged, mic}, {}, ana);
    EXPECT_EQ(model.problem(), std::optional<std::string>("Invalid speaker evidence fingerprint"));
    EXPECT_EQ(model.profiles(), earlier) << "Cleo is not shown: the load failed";
    EXPECT_EQ(model.appearances(), (SpeakerReviewModel::Appearances{{ana, {"Ana Lima", "leaf.fill"}}}));
    EXPECT_TRUE(model.documents().empty());
    EXPECT_EQ(model.plans(), std::optional<Plans>(Plans{})) << "as the reset left them";
    EXPECT_FALSE(model.fingerprint());
    EXPECT_FALSE(model.isLoading());

    // The next good load clears the problem.
    load(ana);
    EXPECT_FALSE(model.problem());
    EXPECT_TRUE(model.fingerprint());
}

TEST_F(SpeakerReviewModelTest, TheComputationStopsBeforeAPlanOnceCancelled) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(SpeakerReviewModel::compute(entry().meeting, {app}, {}, ana, stop.get_token()), CancellationError);
    // Without a selection no plan is made, so nothing stops it.
    EXPECT_EQ(SpeakerReviewModel::compute(entry().meeting, {app}, {}, std::nullopt, stop.get_token()).profiles.size(),
              2u);
}

TEST_F(SpeakerReviewModelTest, AnOlderLoadChangesNothingAndEqualValuesNotifyNobody) {
    load(ana);
    QSignalSpy changes(&model, &SpeakerReviewModel::changed);
    const Uuid older = model.begin(true);
    const Uuid newer = model.begin(false);
    EXPECT_NE(older, newer);
    EXPECT_EQ(model.generation(), newer);
    ASSERT_EQ(changes.count(), 2) << "the documents notify on every reset";

    EXPECT_FALSE(model.apply(older, SpeakerReviewModel::compute(entry().meeting, {app}, {}, bruno)));
    model.fail(older, "late failure");
    model.applyAppearances(older, {{bruno, {"B", ""}}});
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(model.plans()) << "the newer reset stands";
    EXPECT_FALSE(model.problem());
    EXPECT_TRUE(model.isLoading());

    EXPECT_TRUE(model.apply(newer, SpeakerReviewModel::compute(entry().meeting, {app, mic}, {}, std::nullopt)));
    model.applyAppearances(newer, {});
    EXPECT_EQ(changes.count(), 4);
    EXPECT_FALSE(model.isLoading());
    // Preferences read again and found equal, with nothing loading: silence.
    model.applyAppearances(newer, {});
    EXPECT_EQ(changes.count(), 4);
    // A saved choice always tells, even an equal one.
    model.setAppearance(ana, {"Ana", ""});
    model.setAppearance(ana, {"Ana", ""});
    EXPECT_EQ(changes.count(), 6);
}

} // namespace
} // namespace mirvak::test
