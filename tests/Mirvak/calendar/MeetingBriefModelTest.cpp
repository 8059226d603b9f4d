// The brief model over a gated build service (each build waits until the
// test answers it) and a scripted enhancer (each request waits for its
// answer), with a real settings file.
#include "Mirvak/calendar/MeetingBriefModel.h"
#include "MirvakCore/calendar/MeetingBriefPrompt.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr double start = 1'741'183'200;

CalendarEvent standup(const std::string& title = "Standup") {
    return CalendarEvent::make("e1", CalendarProvider::google, "primary", title, Date{start}, Date{start + 900},
                               {{"Ana Lima", "ana@acme.com", false}, {"Sam Lee", std::nullopt, true}}, std::nullopt,
                               std::nullopt, std::nullopt, true, false, false);
}

MeetingBrief briefOf(const CalendarEvent& event, std::int64_t related = 0) {
    MeetingBrief brief;
    brief.eventIdentity = event.identity();
    brief.title = event.title;
    brief.start = event.start;
    brief.end = event.end;
    brief.relatedMeetingCount = related;
    brief.generatedAt = Date{start - 600};
    return brief;
}

// The builds asked for, each answered by the test.
struct GatedService {
    struct Call {
        MeetingBriefModel::BuildRequest request;
        std::stop_token stop;
        std::promise<MeetingBrief> answer;
    };
    std::vector<std::shared_ptr<Call>> calls;

    MeetingBriefModel::Builder builder() {
        return [this](MeetingBriefModel::BuildRequest request, std::stop_token stop) {
            auto call = std::make_shared<Call>();
            call->request = std::move(request);
            call->stop = std::move(stop);
            calls.push_back(call);
            return call->answer.get_future();
        };
    }
};

// An enhancer whose requests wait for the test's answers, in order.
class ScriptedEnhancer : public MeetingBriefEnhancing {
public:
    explicit ScriptedEnhancer(std::string description) : description_(std::move(description)) {}
    std::string providerDescription() const override { return description_; }
    std::string enhance(const MeetingBriefEnhancementRequest&) const override {
        std::future<std::string> answer;
        {
            std::lock_guard lock(mutex_);
            answer = answers_[calls_++].get_future();
        }
        return answer.get();
    }
    void answer(std::size_t call, std::string text) { answers_[call].set_value(std::move(text)); }
    void fail(std::size_t call, std::exception_ptr error) { answers_[call].set_exception(std::move(error)); }
    std::size_t calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::string description_;
    mutable std::mutex mutex_;
    mutable std::size_t calls_ = 0;
    mutable std::promise<std::string> answers_[4];
};

class MeetingBriefModelTest : public testing::Test {
protected:
    MeetingBriefModelTest() : defaults(std::make_shared<UserDefaults>(folder.path() / "defaults.json")) {}

    std::unique_ptr<MeetingBriefModel> makeModel(std::shared_ptr<ScriptedEnhancer> withEnhancer = nullptr) {
        MeetingBriefModel::Options options;
        options.defaults = defaults;
        options.selfNames = {"sam lee"};
        options.now = [] { return Date{start - 600}; };
        options.build = service.builder();
        if (withEnhancer) {
            options.enhancerSource = [withEnhancer] { return withEnhancer; };
        }
        return std::make_unique<MeetingBriefModel>(std::move(options));
    }

    // A load whose answer the test reads later.
    struct Answer {
        bool arrived = false;
        std::optional<MeetingBrief> brief;
    };
    std::shared_ptr<Answer> load(MeetingBriefModel& model, const CalendarEvent& event, const std::string& key,
                                 std::optional<std::string> excluding = std::nullopt) {
        auto answer = std::make_shared<Answer>();
        model.load(event, {}, key, excluding, [answer](std::optional<MeetingBrief> brief) {
            answer->arrived = true;
            answer->brief = std::move(brief);
        });
        return answer;
    }

    // A model holding `brief` for its event under `key`.
    void store(MeetingBriefModel& model, const MeetingBrief& brief, const CalendarEvent& event,
               const std::string& key) {
        auto answer = load(model, event, key);
        service.calls.back()->answer.set_value(brief);
        ASSERT_TRUE(test::processEventsUntil([&] { return answer->arrived; }));
    }

    // A model with an enhancer consented to, holding the brief of standup().
    std::unique_ptr<MeetingBriefModel> consentedModel(const std::shared_ptr<ScriptedEnhancer>& withEnhancer) {
        auto model = makeModel(withEnhancer);
        model->refreshEnhancer();
        model->grantConsent();
        store(*model, briefOf(standup()), standup(), "k1");
        return model;
    }

    test::TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults;
    GatedService service;
};

TEST_F(MeetingBriefModelTest, TwoLoadsWithOneKeyShareOneBuild) {
    auto model = makeModel();
    const CalendarEvent event = standup();
    auto first = load(*model, event, "k1");
    auto second = load(*model, event, "k1");
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(model->loading(), std::set<std::string>{event.identity()});
    EXPECT_EQ(service.calls[0]->request.now, (Date{start - 600}));
    EXPECT_EQ(service.calls[0]->request.selfNames, MeetingBriefBuilder::Keys{"sam lee"});

    service.calls[0]->answer.set_value(briefOf(event, 3));
    ASSERT_TRUE(test::processEventsUntil([&] { return first->arrived && second->arrived; }));
    ASSERT_TRUE(first->brief && second->brief);
    EXPECT_EQ(*first->brief, *second->brief);
    EXPECT_EQ(first->brief->relatedMeetingCount, 3);
    EXPECT_TRUE(model->loading().empty());

    // The key is unchanged: answered at once from the stored brief.
    auto third = load(*model, event, "k1");
    EXPECT_TRUE(third->arrived);
    EXPECT_EQ(third->brief, first->brief);
    EXPECT_EQ(service.calls.size(), 1u);
}

TEST_F(MeetingBriefModelTest, ANewKeyStopsTheOlderBuildAndDropsItsResult) {
    auto model = makeModel();
    const CalendarEvent event = standup();
    auto older = load(*model, event, "k1");
    auto newer = load(*model, event, "k2");
    ASSERT_EQ(service.calls.size(), 2u);
    EXPECT_TRUE(service.calls[0]->stop.stop_requested());
    EXPECT_FALSE(service.calls[1]->stop.stop_requested());

    // The older build finishes anyway: its caller gets what is stored (none).
    service.calls[0]->answer.set_value(briefOf(event, 1));
    ASSERT_TRUE(test::processEventsUntil([&] { return older->arrived; }));
    EXPECT_FALSE(older->brief);
    EXPECT_TRUE(model->briefs().empty());
    EXPECT_EQ(model->loading(), std::set<std::string>{event.identity()});

    service.calls[1]->answer.set_value(briefOf(event, 2));
    ASSERT_TRUE(test::processEventsUntil([&] { return newer->arrived; }));
    ASSERT_TRUE(newer->brief);
    EXPECT_EQ(newer->brief->relatedMeetingCount, 2);
    EXPECT_EQ(model->briefs().at(event.identity()).relatedMeetingCount, 2);
    EXPECT_TRUE(model->loading().empty());
    EXPECT_TRUE(model->problems().empty());
}

TEST_F(MeetingBriefModelTest, GoingBackToAnEarlierKeyIsNotEndedByTheOldBuild) {
    auto model = makeModel();
    const CalendarEvent event = standup();
    auto first = load(*model, event, "k1");
    load(*model, event, "k2");
    auto again = load(*model, event, "k1");
    ASSERT_EQ(service.calls.size(), 3u);
    service.calls[0]->answer.set_exception(std::make_exception_ptr(CancellationError()));
    ASSERT_TRUE(test::processEventsUntil([&] { return first->arrived; }));
    // The first build carried the same key but is not the latest one.
    EXPECT_EQ(model->loading(), std::set<std::string>{event.identity()});
    service.calls[2]->answer.set_value(briefOf(event, 5));
    ASSERT_TRUE(test::processEventsUntil([&] { return again->arrived; }));
    EXPECT_EQ(again->brief->relatedMeetingCount, 5);
    EXPECT_TRUE(model->loading().empty());
}

TEST_F(MeetingBriefModelTest, AFailedBuildKeepsTheOlderBriefBesideItsProblem) {
    auto model = makeModel();
    const CalendarEvent event = standup();
    store(*model, briefOf(event, 1), event, "k1");

    auto failed = load(*model, event, "k2");
    service.calls.back()->answer.set_exception(std::make_exception_ptr(Error("The disk went away.")));
    ASSERT_TRUE(test::processEventsUntil([&] { return failed->arrived; }));
    ASSERT_TRUE(failed->brief);
    EXPECT_EQ(failed->brief->relatedMeetingCount, 1);
    EXPECT_EQ(model->briefs().at(event.identity()).relatedMeetingCount, 1);
    EXPECT_EQ(model->problems().at(event.identity()), "The brief could not read the archive: The disk went away.");
    EXPECT_TRUE(model->loading().empty());

    // A cancelled build records nothing; the next accepted one clears it.
    auto cancelled = load(*model, event, "k3");
    service.calls.back()->answer.set_exception(std::make_exception_ptr(CancellationError()));
    ASSERT_TRUE(test::processEventsUntil([&] { return cancelled->arrived; }));
    EXPECT_EQ(model->problems().size(), 1u);
    store(*model, briefOf(event, 4), event, "k4");
    EXPECT_TRUE(model->problems().empty());
}

TEST_F(MeetingBriefModelTest, TheSameKeyWithAnotherExcludedMeetingBuildsAgain) {
    auto model = makeModel();
    const CalendarEvent event = standup();
    store(*model, briefOf(event), event, "k1");
    load(*model, event, "k1", std::string("M1"));
    ASSERT_EQ(service.calls.size(), 2u);
    EXPECT_EQ(service.calls[1]->request.excluding, std::optional<std::string>("M1"));
}

TEST_F(MeetingBriefModelTest, NotificationsAreOnUnlessAFalseIsStored) {
    // stored JSON value (none: missing) | reads as
    const std::vector<std::pair<std::optional<std::string>, bool>> rows{
        {std::nullopt, true}, {"\"false\"", true}, {"0", true}, {"false", false}, {"true", true}};
    for (const auto& [stored, expected] : rows) {
        SCOPED_TRACE(stored.value_or("missing"));
        if (stored) {
            defaults->setData(MeetingBriefModel::notificationsEnabledKey, *stored);
        } else {
            defaults->remove(MeetingBriefModel::notificationsEnabledKey);
        }
        EXPECT_EQ(makeModel()->notificationsEnabled(), expected);
    }
    auto model = makeModel();
    model->setNotificationsEnabled(false);
    EXPECT_EQ(defaults->boolean(MeetingBriefModel::notificationsEnabledKey), std::optional<bool>(false));
    EXPECT_FALSE(makeModel()->notificationsEnabled());
}

TEST_F(MeetingBriefModelTest, AnEnhancementIsStoredAndRevokingConsentRemovesIt) {
    auto enhancer = std::make_shared<ScriptedEnhancer>("OpenAI · gpt-test");
    auto model = consentedModel(enhancer);
    EXPECT_EQ(defaults->string(MeetingBriefModel::consentedProviderKey), std::optional<std::string>("OpenAI · gpt-test"));
    const MeetingBrief brief = model->briefs().at(standup().identity());

    bool done = false;
    model->enhance(brief, [&done] { done = true; });
    EXPECT_EQ(model->enhancementState(brief), MeetingBriefModel::EnhancementState::running());
    enhancer->answer(0, "  Ask Ana about the launch.\n");
    ASSERT_TRUE(test::processEventsUntil([&] { return done; }));
    ASSERT_TRUE(model->enhancement(brief));
    EXPECT_EQ(model->enhancement(brief)->text, "Ask Ana about the launch.");
    EXPECT_EQ(model->enhancement(brief)->providerDescription, "OpenAI · gpt-test");
    EXPECT_EQ(model->enhancementState(brief), MeetingBriefModel::EnhancementState::idle());

    model->revokeConsent();
    EXPECT_FALSE(defaults->contains(MeetingBriefModel::consentedProviderKey));
    EXPECT_TRUE(model->enhancements().empty());
    EXPECT_TRUE(model->enhancementStates().empty());
    EXPECT_FALSE(model->hasConsent());
}

TEST_F(MeetingBriefModelTest, EnhanceDoesNothingWhileRunningOrWithoutConsentOrEnhancer) {
    const MeetingBrief brief = briefOf(standup());
    {
        SCOPED_TRACE("without an enhancer");
        auto model = makeModel();
        model->refreshEnhancer();
        bool done = false;
        model->enhance(brief, [&done] { done = true; });
        EXPECT_TRUE(done);
        EXPECT_TRUE(model->enhancementStates().empty());
    }
    {
        SCOPED_TRACE("without consent");
        auto enhancer = std::make_shared<ScriptedEnhancer>("Local · llama");
        auto model = makeModel(enhancer);
        model->refreshEnhancer();
        bool done = false;
        model->enhance(brief, [&done] { done = true; });
        EXPECT_TRUE(done);
        EXPECT_TRUE(model->enhancementStates().empty());
        EXPECT_EQ(enhancer->calls(), 0u);
    }
    {
        SCOPED_TRACE("while running");
        auto enhancer = std::make_shared<ScriptedEnhancer>("Local · llama");
        auto model = consentedModel(enhancer);
        bool first = false;
        bool second = false;
        model->enhance(brief, [&first] { first = true; });
        model->enhance(brief, [&second] { second = true; });
        EXPECT_TRUE(second);
        EXPECT_FALSE(first);
        enhancer->fail(0, std::make_exception_ptr(Error("The model is asleep.")));
        ASSERT_TRUE(test::processEventsUntil([&] { return first; }));
        EXPECT_EQ(enhancer->calls(), 1u);
        EXPECT_EQ(model->enhancementState(brief), MeetingBriefModel::EnhancementState::failed("The model is asleep."));
    }
}

TEST_F(MeetingBriefModelTest, ALateEnhancementCountsOnlyForTheSameFacts) {
    // rebuilt brief | the late text kept
    struct Row {
        const char* name;
        MeetingBrief rebuilt;
        bool kept;
    };
    const std::vector<Row> rows{
        {"same facts", briefOf(standup()), true},
        {"other facts", briefOf(standup("Standup moved")), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto enhancer = std::make_shared<ScriptedEnhancer>("Local · llama");
        auto model = consentedModel(enhancer);
        const MeetingBrief brief = model->briefs().at(standup().identity());
        bool done = false;
        model->enhance(brief, [&done] { done = true; });
        store(*model, row.rebuilt, standup(), "k2");
        enhancer->answer(0, "Notes");
        ASSERT_TRUE(test::processEventsUntil([&] { return done; }));
        EXPECT_EQ(model->enhancement(brief).has_value(), row.kept);
        EXPECT_EQ(model->enhancementState(brief), MeetingBriefModel::EnhancementState::idle());
    }
}

TEST_F(MeetingBriefModelTest, ARebuildWithOtherFactsRemovesTheStoredEnhancement) {
    auto enhancer = std::make_shared<ScriptedEnhancer>("Local · llama");
    auto model = consentedModel(enhancer);
    const MeetingBrief brief = model->briefs().at(standup().identity());
    bool done = false;
    model->enhance(brief, [&done] { done = true; });
    enhancer->answer(0, "Notes");
    ASSERT_TRUE(test::processEventsUntil([&] { return done; }));
    ASSERT_TRUE(model->enhancement(brief));

    store(*model, briefOf(standup()), standup(), "k2"); // same facts
    EXPECT_TRUE(model->enhancement(brief));
    store(*model, briefOf(standup("Standup moved")), standup(), "k3");
    EXPECT_FALSE(model->enhancement(brief));
    EXPECT_TRUE(model->enhancementStates().empty());
}

TEST_F(MeetingBriefModelTest, TheLoadKeyWritesNumbersInTheirShortestForm) {
    // start | revisions and entry count | key
    struct Row {
        double start;
        std::string key;
    };
    const std::vector<Row> rows{
        {1741183200, "3:5:2:1741183200.0:Standup:ana@acme.comAna Lima,Sam Lee"},
        {1741183200.25, "3:5:2:1741183200.25:Standup:ana@acme.comAna Lima,Sam Lee"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        CalendarEvent event = standup();
        event.start = Date{row.start};
        EXPECT_EQ(MeetingBriefModel::loadKey(event, 3, 5, 2), row.key);
    }
    CalendarEvent noAttendees = standup();
    noAttendees.attendees.clear();
    EXPECT_EQ(MeetingBriefModel::loadKey(noAttendees, 0, 0, 0), "0:0:0:1741183200.0:Standup:");
}

} // namespace
} // namespace mirvak
