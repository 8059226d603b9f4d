// The "Speakers" section's and the speaker summaries' rules as plain
// functions: names, initials, texts, what a profile offers, the consent
// texts per provider and the job a speaker's status line reports.
#include "Mirvak/insights/SpeakerReviewRules.h"
#include "Mirvak/insights/SpeakerSummaryRules.h"
#include "MirvakCore/llm/LLMError.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

using Rules = SpeakerReviewRules;
using Summaries = SpeakerSummaryRules;

MeetingSpeakerProfile profileOf(std::string id, std::string name, bool individual = true, bool historical = false) {
    return MeetingSpeakerProfile{std::move(id), "application_audio", std::move(name), individual, 3, historical};
}

TEST(SpeakerReviewRules, Initials) {
    // display name | initials
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Ana", "A"},
        {"ana maria lima", "AM"},
        {"  Ana   Lima  ", "AL"},
        {"", ""},
        {"   ", ""},
        {"\xC3\xA9lodie durand", "\xC3\x89"
                                 "D"}, // élodie → ÉD
        {"Speaker 2", "S2"},
    };
    for (const auto& [name, initials] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Rules::initials(name), initials);
    }
}

TEST(SpeakerReviewRules, NamesSourcesAndAvatars) {
    const MeetingSpeakerProfile ana = profileOf("a", "Speaker 1");
    const Rules::Appearances named{{"a", {"Ana Lima", ""}}};
    const Rules::Appearances symbolOnly{{"a", {"", "star.fill"}}};
    EXPECT_EQ(Rules::displayName(ana, {}), "Speaker 1");
    EXPECT_EQ(Rules::displayName(ana, named), "Ana Lima");
    EXPECT_EQ(Rules::displayName(ana, symbolOnly), "Speaker 1") << "an empty stored name falls back";
    EXPECT_FALSE(Rules::avatarSymbol(ana, named)) << "no symbol: the initials";
    EXPECT_EQ(Rules::avatarSymbol(ana, symbolOnly), std::optional<std::string>("star.fill"));

    Meeting meeting("Sync", 0, {Source{"application_audio", "Meeting audio", "audio"}});
    EXPECT_EQ(Rules::sourceName(meeting, "application_audio"), "Meeting audio");
    EXPECT_EQ(Rules::sourceName(meeting, "gone"), "gone");
    EXPECT_EQ(Rules::chipSourceLine(ana, "Meeting audio"), "Meeting audio");
    EXPECT_EQ(Rules::chipSourceLine(profileOf("h", "Earlier speaker", true, true), "Meeting audio"),
              "Earlier \u00B7 Meeting audio");
    EXPECT_EQ(Rules::chipAccessibleName("Ana Lima", "Meeting audio", 3), "Ana Lima, Meeting audio, 3 passages");
    EXPECT_EQ(Rules::passagesText(12), "12 attributed passages \u00B7 Meeting-local labels may be incorrect. Mixed "
                                       "audio can include other voices.");
    EXPECT_EQ(Rules::savedName("  Ana Lima\n"), "Ana Lima");
}

TEST(SpeakerReviewRules, SelectionOffersAndStates) {
    const std::vector<MeetingSpeakerProfile> profiles{profileOf("a", "Ana"), profileOf("g", "Multiple speakers", false),
                                                      profileOf("h", "Earlier speaker", true, true)};
    EXPECT_EQ(Rules::selectedProfile(profiles, std::nullopt), nullptr);
    EXPECT_EQ(Rules::selectedProfile(profiles, std::string("gone")), nullptr);
    EXPECT_EQ(Rules::selectedProfile(profiles, std::string("g")), &profiles[1]);
    EXPECT_EQ(Rules::offer(profiles[0]), Rules::Offer::editAndSummaries);
    EXPECT_EQ(Rules::offer(profiles[1]), Rules::Offer::groupNote);
    EXPECT_EQ(Rules::offer(profiles[2]), Rules::Offer::nothing);

    EXPECT_TRUE(Rules::showsEmptyText(false, false));
    EXPECT_FALSE(Rules::showsEmptyText(false, true)) << "loading shows its own row instead";
    EXPECT_FALSE(Rules::showsEmptyText(true, false));
    const SpeakerPlaybackPlan none;
    const SpeakerPlaybackPlan some({{1, 2}});
    EXPECT_TRUE(Rules::showsNoPlayable(none, false));
    EXPECT_FALSE(Rules::showsNoPlayable(none, true));
    EXPECT_FALSE(Rules::showsNoPlayable(some, false));
    EXPECT_FALSE(Rules::showsNoPlayable(std::nullopt, false)) << "an absent plan never";

    EXPECT_EQ(Rules::shownProblem(std::string("save"), std::string("load")), std::optional<std::string>("save"));
    EXPECT_EQ(Rules::shownProblem(std::nullopt, std::string("load")), std::optional<std::string>("load"));

    std::vector<SummaryDocument> summaries(3);
    summaries[0].id = "whole";
    summaries[1].id = "a1";
    summaries[1].speakerProfileID = "a";
    summaries[2].id = "g1";
    summaries[2].speakerProfileID = "g";
    ASSERT_EQ(Rules::selectedSummaries(summaries, std::string("a")).size(), 1u);
    EXPECT_EQ(Rules::selectedSummaries(summaries, std::string("a"))[0].id, "a1");
    EXPECT_TRUE(Rules::selectedSummaries(summaries, std::nullopt).empty());
}

TEST(SpeakerSummaryRules, ConsentNamesTheConfiguredProvider) {
    // stored provider configuration (none: the built-in default) | name | destination in the message
    struct Case {
        std::optional<nlohmann::json> llm;
        const char* name;
        const char* destination;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "OpenAI", "sent to OpenAI ("},
        {nlohmann::json{{"provider", "anthropic"}, {"model", "claude-x"}}, "Anthropic",
         "sent to Anthropic (claude-x) with your API key, and each attempt may incur a charge."},
        {nlohmann::json{{"provider", "openAICompatible"}, {"model", "qwen3:8b"}, {"baseURL", "http://127.0.0.1:8080/v1"}},
         "the local model server", "sent to your model server at 127.0.0.1 (qwen3:8b) without an API key."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SummaryPreferences preferences;
        preferences.enabled = true;
        preferences.llm = row.llm;
        EXPECT_TRUE(Summaries::needsConsent(preferences));
        EXPECT_EQ(Summaries::consentTitle(preferences), std::string("Summarize this speaker with ") + row.name + "?");
        const std::string message = Summaries::consentMessage(preferences);
        EXPECT_TRUE(message.starts_with(
            "Only this profile's attributed transcript text and citation identifiers are sent to "));
        EXPECT_NE(message.find(row.destination), std::string::npos) << message;
        EXPECT_TRUE(message.ends_with(
            ". Original audio and video stay on this computer. Speaker attribution may be incorrect."));
    }
    SummaryPreferences local;
    local.provider = SummaryProvider::local;
    EXPECT_FALSE(Summaries::needsConsent(local));
    EXPECT_FALSE(Summaries::preferences(std::nullopt).enabled) << "no settings: summaries off";

    SummaryPreferences broken;
    broken.llm = nlohmann::json{{"provider", "elsewhere"}};
    EXPECT_THROW(Summaries::consentTitle(broken), std::exception);
}

TEST(SpeakerSummaryRules, TheJobAStatusLineReports) {
    const std::string ana(64, 'a');
    const auto job = [](std::string id, std::string meeting, std::string source, std::string fingerprint,
                        ProcessingJobState state = ProcessingJobState::queued) {
        ProcessingJob made;
        made.id = std::move(id);
        made.state = state;
        made.request.kind = ProcessingKind::summary;
        made.request.meetingID = std::move(meeting);
        made.request.sourceID = std::move(source);
        made.request.inputFingerprint = std::move(fingerprint);
        return made;
    };
    const std::vector<ProcessingJob> jobs{job("J1", "M", "speaker:" + ana, "F", ProcessingJobState::failed),
                                          job("J2", "M", "speaker:" + ana, "F", ProcessingJobState::succeeded),
                                          job("J3", "M", "speaker:" + ana, "OLD"),
                                          job("J4", "other", "speaker:" + ana, "F"),
                                          job("J5", "M", "application_audio", "F")};
    // requested job | fingerprint | the job reported (empty: none)
    struct Case {
        std::optional<std::string> requested;
        std::optional<std::string> fingerprint;
        const char* reported;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::string("F"), "J2"}, // the last matching one
        {std::nullopt, std::nullopt, ""},       // no fingerprint: only a requested job
        {std::string("J3"), std::nullopt, "J3"},
        {std::string("J3"), std::string("F"), "J3"}, // searched from the end: J3 comes after J2
        {std::string("gone"), std::string("NEW"), ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.reported) + " " + row.fingerprint.value_or("-"));
        const ProcessingJob* found = Summaries::matchingJob(jobs, row.requested, "M", ana, row.fingerprint);
        EXPECT_EQ(found ? found->id : std::string(), row.reported);
    }
    EXPECT_EQ(Summaries::jobStatus(ProcessingJobState::running), "Speaker summary: running");
    EXPECT_TRUE(Summaries::canSummarize(false, false, true, false, false));
    EXPECT_FALSE(Summaries::canSummarize(true, false, true, false, false));
    EXPECT_FALSE(Summaries::canSummarize(false, true, true, false, false));
    EXPECT_FALSE(Summaries::canRetry(false, false, false));
    EXPECT_FALSE(Summaries::canRetry(true, true, false));
    EXPECT_FALSE(Summaries::canRetry(true, false, true));
}

} // namespace
} // namespace mirvak
