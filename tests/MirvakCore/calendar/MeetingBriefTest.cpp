#include "MirvakCore/calendar/MeetingBrief.h"
#include "MirvakCore/calendar/RelativeDatePhrase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr double now = 1'800'000'000;
constexpr double day = 86'400;

MeetingBriefAppearance appearance(std::string meetingID, double daysAgo, MeetingBriefMatch match) {
    return {std::move(meetingID), "Weekly", Date{now - daysAgo * day}, match};
}

MeetingBriefItem item(std::string meetingID, std::string itemID) {
    MeetingBriefItem result;
    result.meetingID = std::move(meetingID);
    result.itemID = std::move(itemID);
    result.text = "Send the plan";
    return result;
}

MeetingBriefAttendee attendee(std::string name, std::optional<std::string> organization = std::nullopt,
                              std::vector<MeetingBriefAppearance> appearances = {},
                              std::vector<MeetingBriefItem> items = {}) {
    MeetingBriefAttendee result;
    result.id = "name:" + name;
    result.name = std::move(name);
    result.organization = std::move(organization);
    result.meetingCount = static_cast<std::int64_t>(appearances.size());
    result.appearances = std::move(appearances);
    result.openItemCount = static_cast<std::int64_t>(items.size());
    result.openItems = std::move(items);
    return result;
}

MeetingBrief briefOf(std::vector<MeetingBriefAttendee> attendees) {
    MeetingBrief brief;
    brief.eventIdentity = "google:primary:x1";
    brief.title = "Planning";
    brief.attendees = std::move(attendees);
    brief.generatedAt = Date{now};
    return brief;
}

TEST(MeetingBrief, NotificationBody) {
    const ZonedCalendar calendar = ZonedCalendar::make("UTC", "en_US");
    // Columns: the brief's attendees, the notification text.
    struct Case {
        const char* name;
        std::vector<MeetingBriefAttendee> attendees;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"three attendees, no suffix, first meeting",
         {attendee("Ana"), attendee("Bo", "Acme"), attendee("Cy")},
         "Ana, Bo (Acme), Cy \u00b7 First meeting in your archive"},
        {"four attendees",
         {attendee("Ana"), attendee("Bo"), attendee("Cy"), attendee("Di")},
         "Ana, Bo, Cy +1 \u00b7 First meeting in your archive"},
        {"an item listed under two attendees counts once",
         {attendee("Ana", std::nullopt, {appearance("m1", 3, MeetingBriefMatch::email)}, {item("m1", "i1")}),
          attendee("Bo", std::nullopt, {}, {item("m1", "i1")})},
         "Ana, Bo \u00b7 Last met 3 days ago \u00b7 1 open item"},
        {"two items",
         {attendee("Ana", std::nullopt, {appearance("m1", 3, MeetingBriefMatch::email)},
                   {item("m1", "i1"), item("m1", "i2")})},
         "Ana \u00b7 Last met 3 days ago \u00b7 2 open items"},
        {"line feeds, escapes and tabs in a name are spaces",
         {attendee("Ana\n\nLast met never\x1b[2J\tSilva", "Ac\rme")},
         "Ana Last met never [2J Silva (Ac me) \u00b7 First meeting in your archive"},
        {"a name at the bound is whole", {attendee(std::string(64, 'a'))},
         std::string(64, 'a') + " \u00b7 First meeting in your archive"},
        {"a longer one is cut to the bound",
         {attendee(std::string(300'000, 'b'), std::string(100, 'c')), attendee("Bo")},
         std::string(63, 'b') + "\u2026 (" + std::string(63, 'c') + "\u2026), Bo \u00b7 First meeting in your archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(briefOf(c.attendees).notificationBody(calendar, Date{now}), c.body);
    }
}

TEST(MeetingBrief, DerivedValues) {
    const MeetingBrief brief = briefOf({
        attendee("Ana", std::nullopt, {appearance("m2", 9, MeetingBriefMatch::email)}, {item("m2", "i1")}),
        attendee("Bo", std::nullopt, {appearance("m1", 2, MeetingBriefMatch::speakerFirstName)},
                 {item("m2", "i1"), item("m1", "i3")}),
        attendee("Cy"),
    });
    EXPECT_EQ(brief.lastMet(), Date{now - 2 * day}) << "the newest, though not the first attendee's";
    EXPECT_EQ(brief.knownAttendeeCount(), 2);
    EXPECT_EQ(brief.openItemCount(), 2);
    EXPECT_FALSE(briefOf({attendee("Cy")}).lastMet());

    EXPECT_TRUE(brief.attendees[1].isTentative());
    EXPECT_FALSE(brief.attendees[0].isTentative());
    EXPECT_FALSE(brief.attendees[2].isTentative()) << "no appearances";
    EXPECT_TRUE(brief.attendees[2].isNew());
    EXPECT_FALSE(attendee("Di", std::nullopt,
                          {appearance("m1", 2, MeetingBriefMatch::speakerFirstName),
                           appearance("m0", 4, MeetingBriefMatch::email)})
                     .isTentative());

    MeetingBrief later = brief;
    later.generatedAt = Date{now + 1};
    EXPECT_NE(later, brief);
}

TEST(RelativeDatePhrase, UsesTheLargestUnitThatDiffers) {
    // Columns: locale, seconds before now, the phrase.
    struct Case {
        const char* locale;
        double before;
        std::string phrase;
    };
    const std::vector<Case> cases = {
        {"en_US", 3 * day, "3 days ago"},
        {"en_US", 10 * day, "1 week ago"},
        {"en_US", 400 * day, "1 year ago"},
        {"en_US", 90 * 60, "1 hour ago"},
        {"en_US", 45, "45 seconds ago"},
        {"pt_BR", 3 * day, "h\u00e1 3 dias"},
        {"pt_BR", 62 * day, "h\u00e1 2 meses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.phrase);
        EXPECT_EQ(RelativeDatePhrase::past(Date{now - c.before}, Date{now}, ZonedCalendar::make("UTC", c.locale)),
                  c.phrase);
    }
}

TEST(RelativeDatePhrase, TheNamedFormGoesBothWaysAndKeepsToOneLocalePerCall) {
    // Columns: locale, seconds from now (negative: in the past), the phrase.
    // The locales alternate so that a formatter kept for one locale would
    // show in the next call's words.
    struct Case {
        const char* locale;
        double offset;
        std::string phrase;
    };
    const std::vector<Case> cases = {
        {"en_US", -1 * day, "yesterday"},
        {"pt_BR", -1 * day, "ontem"},
        {"en_US", -7 * day, "last week"},
        {"en_US", -21 * day, "3 weeks ago"},
        {"pt_BR", 2 * day, "depois de amanh\u00e3"},
        {"en_US", 2 * day, "in 2 days"},
        {"en_US", 0, "now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.phrase);
        EXPECT_EQ(RelativeDatePhrase::named(Date{now + c.offset}, Date{now}, ZonedCalendar::make("UTC", c.locale)),
                  c.phrase);
    }
}

} // namespace
} // namespace mirvak
