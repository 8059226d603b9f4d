// The brief view and its AI notes offscreen, over a real brief model whose
// builds answer at once and whose enhancer waits for the test's answers.
#include "Mirvak/calendar-views/MeetingBriefEnhancementSection.h"
#include "Mirvak/calendar-views/MeetingBriefView.h"
#include "Mirvak/calendar-views/MeetingBriefViewRules.h"
#include "Mirvak/calendar/MeetingBriefModel.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace mirvak {
namespace {

// The event's start, in seconds; the other times of this file are counted from it.
constexpr double start = 1'800'000'000;
constexpr double day = 86'400;

// Fifteen minutes long (900 seconds), with one attendee who has an email address and one who has
// none.
CalendarEvent standup() {
    return CalendarEvent::make("e1", CalendarProvider::google, "primary", "Standup", Date{start}, Date{start + 900},
                               {{"Ana Lima", "ana@acme.com", false}, {"Sam Lee", std::nullopt, true}}, std::nullopt,
                               std::nullopt, std::nullopt, true, false, false);
}

// The counts are larger than the lists on purpose of the "more" lines: one open item of 3 leaves
// "2 more open items", and one listed meeting of 3 leaves "2 older related meetings".
MeetingBrief fullBrief() {
    MeetingBrief brief;
    brief.eventIdentity = standup().identity();
    brief.title = "Standup";
    brief.start = Date{start};
    brief.end = Date{start + 900};
    brief.joinURL = "https://meet.example.com/abc";
    MeetingBriefAttendee ana;
    ana.id = "ana@acme.com";
    ana.name = "Ana Lima";
    ana.email = "ana@acme.com";
    ana.organization = "Acme";
    ana.isOrganizer = true;
    for (int index = 0; index < 5; ++index) {
        // m0 to m4 lie one to five days before the start, the newest first.
        ana.appearances.push_back({"m" + std::to_string(index), "Planning " + std::to_string(index),
                                   Date{start - (1 + index) * day}, MeetingBriefMatch::email});
    }
    ana.meetingCount = 5;
    MeetingBriefItem item;
    item.meetingID = "m0";
    item.meetingTitle = "Planning 0";
    item.itemID = "i1";
    item.text = "Send the budget";
    item.owner = "Ana";
    // The source and the offset are what a click on this item hands to the open action.
    item.sourceID = "s1";
    item.offset = 42;
    ana.openItems = {item};
    ana.openItemCount = 3;
    // Bo has no email and no past meetings, which gives the "First meeting in your archive" line
    // beside Ana's full card.
    MeetingBriefAttendee bo;
    bo.id = "name:bo";
    bo.name = "Bo";
    brief.attendees = {ana, bo};
    MeetingBriefMeeting meeting;
    meeting.meetingID = "m0";
    meeting.title = "Planning 0";
    meeting.startedAt = Date{start - day};
    meeting.attendeeIDs = {"ana@acme.com"};
    meeting.sameSeries = true;
    // The decision has an offset and becomes a button; the question has none and stays text.
    meeting.points = {{MeetingBriefPoint::Kind::decision, "Ship on Friday", "s1", 12.0},
                      {MeetingBriefPoint::Kind::question, "Who tests?", std::nullopt, std::nullopt}};
    meeting.hasSummary = true;
    brief.recentMeetings = {meeting};
    brief.relatedMeetingCount = 3;
    brief.problems = {"a.json", "b.json"};
    brief.generatedAt = Date{start - 600};
    return brief;
}

// An enhancer whose requests wait for the test's answers, in order.
class ScriptedEnhancer : public MeetingBriefEnhancing {
public:
    explicit ScriptedEnhancer(std::string description) : description_(std::move(description)) {}
    std::string providerDescription() const override { return description_; }
    // Blocks its thread until the test calls answer() or fail(). It therefore has to run away from
    // the test's own thread, which would otherwise wait for an answer that only it can give.
    std::string enhance(const MeetingBriefEnhancementRequest&) const override {
        std::future<std::string> answer;
        {
            // Held only while the request takes its number. Were it held during the wait below,
            // calls() would block for as long as the request runs.
            std::lock_guard lock(mutex_);
            // The first request gets answers_[0], the second answers_[1]. A promise hands out its
            // future once, so each request needs its own.
            answer = answers_[calls_++].get_future();
        }
        return answer.get();
    }
    // May come before or after the request starts to wait, as the promise keeps the value. Each
    // call is answered once, by this or by fail(); a second answer throws.
    void answer(std::size_t call, std::string text) { answers_[call].set_value(std::move(text)); }
    void fail(std::size_t call, const std::string& message) {
        // The exception comes out of get() inside enhance(), so the caller sees a request that
        // throws with this message.
        answers_[call].set_exception(std::make_exception_ptr(std::runtime_error(message)));
    }
    std::size_t calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::string description_;
    // Mutable, like the count and the promises, because enhance() is const and still has to record
    // the request.
    mutable std::mutex mutex_;
    mutable std::size_t calls_ = 0;
    // Four slots are the limit: a test may start at most four requests on one enhancer.
    mutable std::promise<std::string> answers_[4];
};

// Labels come first and then buttons, so the order is not that on screen; the callers only search
// it.
std::vector<std::string> texts(const QWidget& widget) {
    std::vector<std::string> result;
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        // isHidden() is the label's own state and does not look at its parents, so a label inside
        // a hidden parent would still be listed.
        if (!label->isHidden() && !label->text().isEmpty()) {
            result.push_back(label->text().toStdString());
        }
    }
    for (const QPushButton* button : widget.findChildren<QPushButton*>()) {
        if (!button->isHidden()) {
            result.push_back(button->text().toStdString());
        }
    }
    return result;
}

// processEvents() called outside a running loop leaves deleteLater() deletions pending. Sending
// them by hand, after the events that may have asked for them, keeps replaced widgets from being
// found as children.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Compares whole texts: "Standup" is not found in "Brief: Standup".
bool shows(const QWidget& widget, const std::string& text) {
    const std::vector<std::string> all = texts(widget);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// Several buttons may share a name, and the first one not hidden is returned. Null means that the
// button is not offered, which the tests check with EXPECT_FALSE.
QPushButton* button(const QWidget& widget, const char* name) {
    for (QPushButton* candidate : widget.findChildren<QPushButton*>(name)) {
        if (!candidate->isHidden()) {
            return candidate;
        }
    }
    return nullptr;
}

// Besides saving the picture this shows the widget and lays it out, and tests rely on that before
// they look for texts. A failed save ends this helper only, and the test goes on.
void savePicture(QWidget& widget, const std::string& name) {
    widget.resize(640, widget.sizeHint().height());
    widget.show();
    settle();
    ASSERT_TRUE(widget.grab().save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
}

class MeetingBriefViewTest : public testing::Test {
protected:
    // Returns a model that has already loaded the standup's brief. Without an enhancer the source
    // stays unset, which is the case of no AI service.
    std::unique_ptr<MeetingBriefModel> makeModel(std::shared_ptr<ScriptedEnhancer> withEnhancer = nullptr) {
        MeetingBriefModel::Options options;
        options.defaults = defaults;
        options.now = [] { return Date{start - 600}; };
        options.build = [](MeetingBriefModel::BuildRequest, std::stop_token) {
            // The value is set before the future is returned, so the build is finished at once;
            // the future keeps it after the promise is gone.
            std::promise<MeetingBrief> answer;
            answer.set_value(fullBrief());
            return answer.get_future();
        };
        if (withEnhancer) {
            options.enhancerSource = [withEnhancer] { return withEnhancer; };
        }
        auto model = std::make_unique<MeetingBriefModel>(std::move(options));
        // Reads the enhancer source; until this is called the model does not know the service.
        model->refreshEnhancer();
        bool arrived = false;
        // The callback writes to a local variable, so the wait below has to come before the
        // return.
        model->load(standup(), {}, "k1", std::nullopt, [&](std::optional<MeetingBrief>) { arrived = true; });
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // the model.
        EXPECT_TRUE(test::processEventsUntil([&] { return arrived; }));
        return model;
    }

    // Declared before `defaults`, whose file path is taken from it; members are initialized in
    // this order.
    test::TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
};

TEST_F(MeetingBriefViewTest, AFullBriefWithItsOpenActions) {
    auto model = makeModel();
    // Declared before the view, whose open action writes to it by reference.
    std::vector<std::tuple<std::string, std::optional<std::string>, std::optional<double>>> opened;
    MeetingBriefView view(
        fullBrief(), model.get(),
        [&](const std::string& id, const std::optional<std::string>& source,
            std::optional<double> offset) { opened.emplace_back(id, source, offset); },
        true);
    // Two hours before the start, hence "in 2 hours". The last meeting was 24 hours before the
    // start, so it is 24 - 2 = 22 hours ago.
    view.setClock([] { return Date{start - 2 * 3600}; });
    // Comes before the checks because it shows the view, and texts() passes over hidden widgets.
    savePicture(view, "meeting-brief-full.png");

    for (const char* text : {"Standup", "Who\u2019s on the call", "Ana Lima", "Organizer", "Acme",
                             "Met 5 times \u00b7 last 22 hours ago", "First meeting in your archive", "Send the budget",
                             "2 more open items", "Earlier meetings", "With Ana Lima \u00b7 Same recurring meeting",
                             "Who tests?", "Ship on Friday", "2 older related meetings",
                             "Built on this computer from 3 related meetings; nothing was sent.",
                             "2 saved files could not be read and were skipped.", "in 2 hours"}) {
        EXPECT_TRUE(shows(view, text)) << text;
    }
    EXPECT_FALSE(shows(view, "AI notes")) << "no AI service, no AI notes";
    EXPECT_EQ(view.findChildren<QPushButton*>("brief-appearance").size(), 3u) << "three of five appearances";

    // The four clicks are recorded in this order, and the comparison below depends on it.
    button(view, "brief-appearance")->click();
    button(view, "brief-item-meeting")->click();
    button(view, "brief-meeting-title")->click();
    const QList<QPushButton*> points = view.findChildren<QPushButton*>("brief-point");
    ASSERT_EQ(points.size(), 1) << "the point without an offset is text";
    points.front()->click();
    using Call = std::tuple<std::string, std::optional<std::string>, std::optional<double>>;
    // An appearance and a meeting's title open the meeting as a whole, so they pass neither source
    // nor offset. The item and the point pass their own: 42 and 12 seconds are told apart by the
    // test.
    EXPECT_EQ(opened, (std::vector<Call>{{"m0", std::nullopt, std::nullopt},
                                         {"m0", "s1", 42.0},
                                         {"m0", std::nullopt, std::nullopt},
                                         {"m0", "s1", 12.0}}));

    // An item's text can be selected from the first press on it on.
    QLabel* item = nullptr;
    // Found by its text, as the label is a plain child of a card.
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text() == "Send the budget") {
            item = label;
        }
    }
    ASSERT_NE(item, nullptr);
    const QPointF inside(4, 4);
    // Press and release are sent straight to the label and handled before sendEvent() returns, so
    // the flags can be read right after.
    QMouseEvent press(QEvent::MouseButtonPress, inside, item->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(item, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, item->mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item, &release);
    EXPECT_TRUE(item->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
}

// A brief longer than a screen: the first cards are there at once, the
// others hold named places and follow after the first paint, in order.
TEST_F(MeetingBriefViewTest, ALargeBriefMakesTheCardsBeyondTheFirstScreenAfterItsFirstPaint) {
    auto model = makeModel();
    MeetingBrief brief = fullBrief();
    const MeetingBriefAttendee ana = brief.attendees.front();
    brief.attendees.clear();
    // Forty copies of Ana's card with five items each are far taller than the window of 480
    // pixels, so some of the cards have to wait.
    for (int index = 0; index < 40; ++index) {
        MeetingBriefAttendee person = ana;
        person.id = "p" + std::to_string(index);
        person.name = "Person " + std::to_string(index);
        person.isOrganizer = false;
        person.openItems.assign(5, ana.openItems.front());
        brief.attendees.push_back(person);
    }
    std::vector<std::string> opened;
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.resize(640, 480);
    // Made with new because setWidget() below hands it to the scroll area, which deletes it.
    // `opened` is declared before the scroll area and so outlives the view's callback.
    auto* view = new MeetingBriefView(
        brief, model.get(),
        [&](const std::string& id, const std::optional<std::string>&, std::optional<double>) {
            opened.push_back(id);
        },
        true);
    scroll.setWidget(view);

    // No event has been processed yet, so what is found here is what the constructor made.
    const QList<QWidget*> places = view->findChildren<QWidget*>("brief-attendee-placeholder");
    ASSERT_FALSE(view->cardsComplete());
    ASSERT_FALSE(places.empty());
    // Fewer places than attendees means that at least one card was made at once.
    EXPECT_LT(places.size(), 40);
    EXPECT_EQ(places.back()->accessibleName(), "Person 39") << "a screen reader finds every attendee";
    const int madeFirst = static_cast<int>(view->findChildren<QWidget*>("brief-attendee").size());
    // Each attendee has either a card or a place, with nobody missing or there twice.
    EXPECT_EQ(madeFirst + places.size(), 40);

    scroll.show();
    // Showing the scroll area brings the first paint, and the remaining cards are made as the
    // event loop runs.
    ASSERT_TRUE(test::processEventsUntil([&] { return view->cardsComplete(); }));
    settle();
    EXPECT_TRUE(view->findChildren<QWidget*>("brief-attendee-placeholder").empty());
    const QList<QWidget*> cards = view->findChildren<QWidget*>("brief-attendee");
    ASSERT_EQ(cards.size(), 40);
    // The cards stand in the attendees' order, one below the other.
    std::vector<std::pair<int, std::string>> names;
    for (const QWidget* card : cards) {
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            if (label->text().startsWith("Person ")) {
                // Kept with the card's y, since findChildren() gives no promise about the order on
                // screen.
                names.emplace_back(card->y(), label->text().toStdString());
            }
        }
    }
    // Sorts by y first. If two cards shared a y, their names would decide, and "Person 10" would
    // come before "Person 2"; the check for growing y below rules that out as well.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 40u);
    for (int index = 0; index < 40; ++index) {
        EXPECT_EQ(names[static_cast<std::size_t>(index)].second, "Person " + std::to_string(index));
        if (index > 0) {
            EXPECT_GT(names[static_cast<std::size_t>(index)].first, names[static_cast<std::size_t>(index - 1)].first);
        }
    }
    // A card made late opens its meetings as the first ones do.
    cards.back()->findChild<QPushButton*>("brief-appearance")->click();
    // The copied appearances still point to Ana's meetings, so the first one opens m0.
    EXPECT_EQ(opened, std::vector<std::string>{"m0"});

    // The picture is taken at the lower end, where the cards made last are.
    scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
    settle();
    ASSERT_TRUE(scroll.grab().save(QString::fromStdString(test::testArtifact("meeting-brief-large-end.png").string()),
                                   "PNG"));
}

TEST_F(MeetingBriefViewTest, WithoutAnOpenActionOrAHeaderNothingIsClickable) {
    auto model = makeModel();
    MeetingBrief brief = fullBrief();
    brief.recentMeetings.clear();
    brief.problems.clear();
    // An empty open action and no header: the two arguments that the full brief's test sets.
    MeetingBriefView view(brief, model.get(), {}, false);
    savePicture(view, "meeting-brief-plain.png");
    EXPECT_FALSE(shows(view, "Standup"));
    EXPECT_EQ(view.findChild<QWidget*>("brief-header"), nullptr);
    EXPECT_FALSE(shows(view, "Earlier meetings")) << "no recent meetings, no section";
    // The footer counts the related meetings and not the listed ones, so it still says 3 after the
    // list is cleared.
    EXPECT_TRUE(shows(view, "Built on this computer from 3 related meetings; nothing was sent."));
    // Buttons may exist but have to be hidden. The view was shown above, so a hidden one was
    // hidden for its own sake and not for want of showing.
    for (QPushButton* control : view.findChildren<QPushButton*>()) {
        EXPECT_TRUE(control->isHidden()) << control->text().toStdString();
    }
}

// Follows the consent through its whole course on one section: refused, given, used for a request
// and withdrawn.
TEST_F(MeetingBriefViewTest, AINotesAskForConsentBeforeSending) {
    auto enhancer = std::make_shared<ScriptedEnhancer>("Service B");
    auto model = makeModel(enhancer);
    // Declared after the model, whose pointer it is given, so it is destroyed first.
    MeetingBriefEnhancementSection section(fullBrief(), model.get());
    section.resize(560, 200);
    section.show();
    settle();
    EXPECT_TRUE(shows(section, "AI notes"));
    EXPECT_FALSE(button(section, "brief-ai-stop"));

    // Cancel records nothing and sends nothing.
    button(section, "brief-ai-enhance")->click();
    // The click returns while the alert is open, which lets the test read it and press its
    // buttons.
    ASSERT_NE(section.consentAlert(), nullptr);
    EXPECT_EQ(section.consentAlert()->text().toStdString(), MeetingBriefViewRules::consentMessage());
    EXPECT_NE(section.consentAlert()->text().indexOf("with the title and date of the meeting each comes from"), -1);
    EXPECT_EQ(section.consentAlert()->windowTitle().toStdString(), "Send this brief to Service B?");
    // The escape button is the alert's Cancel, the one the Escape key would press.
    section.consentAlert()->escapeButton()->click();
    settle();
    EXPECT_FALSE(model->consentedProvider());
    EXPECT_EQ(enhancer->calls(), 0u);
    EXPECT_EQ(button(section, "brief-ai-enhance")->text().toStdString(), "Enhance with AI\u2026");

    // Send records the consent, then asks.
    button(section, "brief-ai-enhance")->click();
    ASSERT_NE(section.consentAlert(), nullptr);
    // The default button is the one that sends.
    section.consentAlert()->defaultButton()->click();
    // The consent is stored under the service's description and is there as soon as the click
    // returns; the request itself is awaited below.
    EXPECT_EQ(model->consentedProvider(), "Service B");
    // From here to answer(0) the request hangs in the enhancer, so the running state holds still
    // for the checks and the picture.
    ASSERT_TRUE(test::processEventsUntil([&] { return enhancer->calls() == 1; }));
    settle();
    EXPECT_TRUE(shows(section, "Asking Service B\u2026"));
    EXPECT_FALSE(button(section, "brief-ai-enhance")) << "no second request while one runs";
    EXPECT_TRUE(button(section, "brief-ai-stop"));
    savePicture(section, "meeting-brief-ai-running.png");

    enhancer->answer(0, "- Ask Ana about the budget");
    // The answer travels from the enhancer's thread to the section through the event loop, so the
    // text is awaited.
    ASSERT_TRUE(test::processEventsUntil([&] { return shows(section, "- Ask Ana about the budget"); }));
    EXPECT_TRUE(shows(section, "Generated by Service B from the brief above. Check it against your meetings."));
    EXPECT_EQ(button(section, "brief-ai-enhance")->text().toStdString(), "Regenerate");
    savePicture(section, "meeting-brief-ai-notes.png");

    // Stopping clears every brief's notes.
    button(section, "brief-ai-stop")->click();
    settle();
    EXPECT_FALSE(model->consentedProvider());
    EXPECT_FALSE(shows(section, "- Ask Ana about the budget"));
    EXPECT_EQ(button(section, "brief-ai-enhance")->text().toStdString(), "Enhance with AI\u2026");
}

// Builds its own model rather than using makeModel(), because the service has to change while the
// model lives.
TEST_F(MeetingBriefViewTest, AFailureOffersOnlyTryAgainAndTheCaptionKeepsItsService) {
    auto serviceA = std::make_shared<ScriptedEnhancer>("Service A");
    auto serviceB = std::make_shared<ScriptedEnhancer>("Service B");
    // A shared cell that holds the current service. The source below reads the cell at each call,
    // so assigning to it changes what the next refreshEnhancer() finds.
    auto current = std::make_shared<std::shared_ptr<ScriptedEnhancer>>(serviceA);
    MeetingBriefModel::Options options;
    options.defaults = defaults;
    options.now = [] { return Date{start - 600}; };
    options.build = [](MeetingBriefModel::BuildRequest, std::stop_token) {
        std::promise<MeetingBrief> answer;
        answer.set_value(fullBrief());
        return answer.get_future();
    };
    options.enhancerSource = [current]() -> std::shared_ptr<MeetingBriefEnhancing> { return *current; };
    MeetingBriefModel model(std::move(options));
    model.refreshEnhancer();
    bool arrived = false;
    model.load(standup(), {}, "k1", std::nullopt, [&](std::optional<MeetingBrief>) { arrived = true; });
    ASSERT_TRUE(test::processEventsUntil([&] { return arrived; }));
    // Consent goes to the service in use, so it comes after refreshEnhancer(). With it in place
    // the first click below sends without an alert.
    model.grantConsent();
    MeetingBriefEnhancementSection section(fullBrief(), &model);
    section.resize(560, 200);
    section.show();
    settle();

    // A failed request: its message and "Try Again", no other button.
    button(section, "brief-ai-enhance")->click();
    ASSERT_TRUE(test::processEventsUntil([&] { return serviceA->calls() == 1; }));
    // Request 0 fails and the retry is request 1, since each request takes the next slot of the
    // enhancer.
    serviceA->fail(0, "The service answered 503.");
    ASSERT_TRUE(test::processEventsUntil([&] { return shows(section, "The service answered 503."); }));
    EXPECT_TRUE(button(section, "brief-ai-retry"));
    EXPECT_EQ(button(section, "brief-ai-retry")->text().toStdString(), "Try Again");
    EXPECT_FALSE(button(section, "brief-ai-enhance")) << "neither \"Enhance with AI…\" nor \"Regenerate\"";
    savePicture(section, "meeting-brief-ai-failed.png");

    button(section, "brief-ai-retry")->click();
    // The second call shows that the retry really asks again instead of showing a stored result.
    ASSERT_TRUE(test::processEventsUntil([&] { return serviceA->calls() == 2; }));
    serviceA->answer(1, "- Budget first");
    ASSERT_TRUE(test::processEventsUntil([&] { return shows(section, "- Budget first"); }));

    // Service B configured now: the stored text keeps naming A, the stop
    // link waits for consent to B, and the alert asks about B.
    *current = serviceB;
    // Changing the cell alone has no effect on the model; this call makes it take up Service B.
    model.refreshEnhancer();
    settle();
    EXPECT_TRUE(shows(section, "Generated by Service A from the brief above. Check it against your meetings."));
    EXPECT_FALSE(button(section, "brief-ai-stop"));
    // The consent on record is for Service A and does not count for B, so this click opens the
    // alert instead of sending.
    button(section, "brief-ai-enhance")->click();
    ASSERT_NE(section.consentAlert(), nullptr);
    EXPECT_EQ(section.consentAlert()->windowTitle().toStdString(), "Send this brief to Service B?");
    section.consentAlert()->escapeButton()->click();
    settle();
    // Cancelling leaves things as they were: B was not asked, and the consent to A still stands.
    EXPECT_EQ(serviceB->calls(), 0u);
    EXPECT_EQ(model.consentedProvider(), "Service A");
}

TEST_F(MeetingBriefViewTest, TheAlertNamesTheMeetingOfAnItemFromBeyondTheListedMeetings) {
    // Ana's open item comes from a fifth meeting, not among the four listed.
    MeetingBrief brief = fullBrief();
    // Adds m1 to m3 to the m0 that is already there, which makes four listed meetings.
    for (int index = 1; index < 4; ++index) {
        MeetingBriefMeeting meeting = brief.recentMeetings.front();
        meeting.meetingID = "m" + std::to_string(index);
        meeting.title = "Planning " + std::to_string(index);
        brief.recentMeetings.push_back(meeting);
    }
    // "old" matches none of m0 to m3, so the item's meeting title is found nowhere but in the item
    // itself.
    brief.attendees.front().openItems.front().meetingID = "old";
    brief.attendees.front().openItems.front().meetingTitle = "Vendor kickoff";
    auto enhancer = std::make_shared<ScriptedEnhancer>("Service B");
    auto model = makeModel(enhancer);
    // The section is given the changed brief, while the model has loaded the plain one.
    MeetingBriefEnhancementSection section(brief, model.get());
    section.show();
    settle();
    button(section, "brief-ai-enhance")->click();
    ASSERT_NE(section.consentAlert(), nullptr);
    const std::string text = section.consentAlert()->text().toStdString();
    // consentMessage() takes no brief, so its words have to cover items from any meeting, whether
    // it is listed or not.
    EXPECT_NE(text.find("\u2022 Text of open action items involving them, with the title and date of the meeting each "
                        "comes from"),
              std::string::npos)
        << text;
    section.consentAlert()->escapeButton()->click();
    settle();
    // Opening and cancelling the alert must not have started a request.
    EXPECT_EQ(enhancer->calls(), 0u);
}

// makeModel() without an enhancer leaves the source unset, so the section has no service to name
// and offers no button.
TEST_F(MeetingBriefViewTest, WithoutAnAIServiceTheSectionIsEmpty) {
    auto model = makeModel();
    MeetingBriefEnhancementSection section(fullBrief(), model.get());
    EXPECT_TRUE(section.isHidden());
    EXPECT_FALSE(button(section, "brief-ai-enhance"));
}

} // namespace
} // namespace mirvak
