#include "MirvakCore/calendar/MeetingBriefPeople.h"

#include "MirvakCore/archive/library/manifest/CalendarTextBounds.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using People = MeetingBriefPeople;
using Text = std::optional<std::string>;

TEST(MeetingBriefPeople, NormalizedEmail) {
    // Columns: the value, the normalised address.
    struct Case {
        const char* name;
        Text value;
        Text address;
    };
    // White space around the value and a leading "mailto:" go, and the rest is lower-cased. What
    // remains needs exactly one at sign with something before it, a dot after it and no white
    // space inside, the no-break space included. The dot may stand anywhere, so "jane@.example"
    // passes.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
        {"spaces", "   ", std::nullopt},
        {"mixed case, spaces and MAILTO:", "  MAILTO:Jane.Doe@Example.COM \n", "jane.doe@example.com"},
        {"two at signs", "jane@doe@example.com", std::nullopt},
        {"nothing before the at sign", "@example.com", std::nullopt},
        {"no dot after it", "jane@localhost", std::nullopt},
        {"a space inside", "jane doe@example.com", std::nullopt},
        {"a no-break space inside", "jane\u00a0doe@example.com", std::nullopt},
        {"a domain beginning with a dot", "jane@.example", "jane@.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares optionals, so an empty string in place of std::nullopt would fail.
        EXPECT_EQ(People::normalizedEmail(c.value), c.address);
    }
}

TEST(MeetingBriefPeople, NameKey) {
    // Columns: the display name, its key.
    struct Case {
        const char* name;
        Text value;
        Text key;
    };
    // Bracketed parts go first, then two comma parts change places, then letters are folded: "DOE,
    // Jane [Sales]" becomes "DOE, Jane", "Jane DOE" and "jane doe". An opening bracket pairs with
    // the next closing one of either kind, so "Jane (a (b) c) Doe" loses "(a (b)" and keeps the c.
    // Without a closing bracket the words stay. A suffix such as "Jr." is dropped and not swapped,
    // three comma parts keep their order, and digits leave no word.
    const std::vector<Case> cases = {
        {"an organisation in parentheses", "Jane Doe (Acme)", "jane doe"},
        {"last name first", "Doe, Jane", "jane doe"},
        {"capitals and a bracketed team", "DOE, Jane [Sales]", "jane doe"},
        {"crosswise brackets", "Jane (Sales] Doe", "jane doe"},
        {"a bracket inside brackets", "Jane ((Acme) Doe", "jane doe"},
        {"the rest after nested brackets stays", "Jane (a (b) c) Doe", "jane c doe"},
        {"a bracket left open", "Jane (Acme Doe", "jane acme doe"},
        {"a closing bracket first", "Jane) Doe (Acme)", "jane doe"},
        {"two parts, spaces and tabs before them", "Jane \t(Acme)  [Sales] Doe", "jane doe"},
        {"a line feed inside brackets", "Jane (Ac\nme) Doe", "jane doe"},
        {"accents", "Jos\u00e9 \u00c1lvarez", "jose alvarez"},
        {"decomposed accent", "Jose\u0301 A\u0301lvarez", "jose alvarez"},
        {"full-width letters", "\uff2a\uff41\uff4e\uff45 Doe", "jane doe"},
        {"a suffix", "Smith, Jr.", "smith"},
        {"a suffix after a full name", "John Smith, PhD", "john smith"},
        {"apostrophe and hyphen", "O'Neil-Smith, Mary", "mary o'neil-smith"},
        {"hyphens at word ends", "-Jane- 'Doe'", "jane doe"},
        {"a room", "Room 4.2", "room"},
        {"an address", "jane@example.com", std::nullopt},
        {"only a bracketed part", "(Acme)", std::nullopt},
        {"three comma parts", "Doe, Jane, Acme", "doe jane acme"},
        {"digits only", "4 2", std::nullopt},
        {"absent", std::nullopt, std::nullopt},
        {"white space", " \n ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(People::nameKey(c.value), c.key);
    }
}

// Anyone who sends an invitation chooses its names. Up to the bound a name
// is read whole, brackets and all; a longer one is not read. Columns: the
// display name, its key.
TEST(MeetingBriefPeople, NameKeyOfLongAndHostileNames) {
    // Four bytes of "Jane", this padding and the five of "Doe (" add up to exactly the bound; "Doe
    // (x" makes it one more.
    const std::string padding(attendeeNameLimit - 9, ' ');
    // "Ann", these brackets and one closing bracket also fill the bound exactly. That single
    // closing bracket removes all of them.
    const std::string brackets(attendeeNameLimit - 4, '(');
    std::string openPairs;
    std::string openWords;
    // Leaves four bytes for "Ann ". Both strings grow together, as an unclosed bracket only
    // separates words: each "[a" must come out as " a" in the key.
    while (openPairs.size() + 2 <= attendeeNameLimit - 4) {
        openPairs += "[a";
        openWords += " a";
    }
    struct Case {
        const char* name;
        std::string value;
        Text key;
    };
    const std::vector<Case> cases = {
        {"a name at the bound", "Jane" + padding + "Doe (", "jane doe"},
        {"a name one byte over", "Jane" + padding + "Doe (x", std::nullopt},
        {"open brackets up to the bound", "Ann" + brackets + ")", "ann"},
        {"open brackets never closed", "Ann " + std::string(attendeeNameLimit - 4, '('), "ann"},
        {"unclosed brackets with letters at the bound", "Ann " + openPairs, "ann" + openWords},
        {"60,000 opening brackets", std::string(60'000, '('), std::nullopt},
        {"100,000 times \"[a\"", [] {
             // This makes 200,000 bytes. Within the bound such text does give a key, as the case
             // with openPairs shows, so having none here comes from the length alone.
             std::string pairs;
             for (int i = 0; i < 100'000; ++i) {
                 pairs += "[a";
             }
             return pairs;
         }(),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(People::nameKey(c.value), c.key);
    }
}

TEST(MeetingBriefPeople, NameKeyFromEmailAndFirstName) {
    // Columns: the address, its name key, the key's first name.
    struct Case {
        const char* name;
        Text address;
        Text key;
        Text firstName;
    };
    // The part before the at sign is split at dots, underscores and hyphens. It gives a key only
    // with two words or more, none of them a single letter or holding a digit; "jdoe" could not be
    // told from a first name.
    const std::vector<Case> cases = {
        {"first dot last", "Jane.Doe@example.com", "jane doe", "jane"},
        {"underscore and hyphen", "jane_doe-smith@example.com", "jane doe smith", "jane"},
        {"mailto", "mailto:jane.doe@example.com", "jane doe", "jane"},
        {"one word", "jdoe@example.com", std::nullopt, std::nullopt},
        {"an initial", "j.doe@example.com", std::nullopt, std::nullopt},
        {"a digit", "jane.doe2@example.com", std::nullopt, std::nullopt},
        {"not an address", "jane.doe", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(People::nameKeyFromEmail(c.address), c.key);
        // Fed with the key from the table, so an absent key has to give an absent first name.
        EXPECT_EQ(People::firstNameKey(c.key), c.firstName);
    }
    // An initial is no first name, while a key of one word is its own.
    EXPECT_EQ(People::firstNameKey("j doe"), std::nullopt);
    EXPECT_EQ(People::firstNameKey("jane"), "jane");
    EXPECT_EQ(People::firstNameKey(std::nullopt), std::nullopt);
}

TEST(MeetingBriefPeople, Organization) {
    using Organization = People::Organization;
    // Columns: the address, the domain and name.
    struct Case {
        const char* name;
        std::string address;
        std::optional<Organization> organization;
    };
    // Normally the last two labels are the domain. When a short label such as "co" stands before a
    // country code, a third is kept: mail.acme-labs.co.uk gives acme-labs.co.uk. "info" has four
    // letters and counts as the name itself. Webmail and one-letter domains keep the domain but
    // have no name, whereas "--" has an empty one.
    const std::vector<Case> cases = {
        {"a country code under a short label", "jane@mail.acme-labs.co.uk", Organization{"acme-labs.co.uk", "Acme Labs"}},
        {"a subdomain", "jane@x.acme.com", Organization{"acme.com", "Acme"}},
        {"a four-letter label before the country", "jane@acme.info.de", Organization{"info.de", "Info"}},
        {"webmail", "jane@gmail.com", Organization{"gmail.com", std::nullopt}},
        {"Brazilian webmail", "jane@uol.com.br", Organization{"uol.com.br", std::nullopt}},
        {"one label", "jane@localhost.", std::nullopt},
        {"a one-letter label", "jane@x.com", Organization{"x.com", std::nullopt}},
        {"hyphens only", "jane@--.com", Organization{"--.com", ""}},
        {"not an address", "jane", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(People::organization(c.address), c.organization);
    }
    // Adding a public mail domain or taking one away means changing this number too.
    EXPECT_EQ(People::publicMailDomains().size(), 30u);
}

TEST(MeetingBriefPeople, NonPersons) {
    // Columns: name, address, whether the attendee is no person.
    struct Case {
        const char* name;
        std::string attendee;
        Text email;
        bool nonPerson;
    };
    // "Bot" counts as a whole word only, so Robotics and Botond stay people. "Note taker" is found
    // inside other words as well, which is why "Keynote Takers" is no person.
    const std::vector<Case> cases = {
        {"a room", "Conference Room 4B", std::nullopt, true},
        {"a room in Portuguese", "Sala Azul", std::nullopt, true},
        {"a note taker", "Otter Assistant", std::nullopt, true},
        {"a notetaker", "Fathom Notetaker", std::nullopt, true},
        {"a bot", "Acme Bot", std::nullopt, true},
        {"Read AI", "Read AI Notes", std::nullopt, true},
        {"the phrase across words", "Keynote Takers", std::nullopt, true},
        {"a resource calendar", "Jane Doe", "c_188abc@resource.calendar.google.com", true},
        {"a group calendar", "Team", "team@group.calendar.google.com", true},
        {"a room's address", "Jane Doe", "room@example.com", true},
        {"a room's address with mailto", "Jane Doe", "MAILTO:Room@example.com", true},
        {"Robotics is no bot", "Robotics Team", std::nullopt, false},
        {"a name beginning with Bot", "Botond Kiss", "botond@example.com", false},
        {"a person", "Jane Doe", "jane.doe@example.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Either value is enough: "Jane Doe" is no person when her address begins with "room@", in
        // whatever case and with or without "mailto:".
        EXPECT_EQ(People::isNonPerson(c.attendee, c.email), c.nonPerson);
    }
}

} // namespace
} // namespace mirvak
