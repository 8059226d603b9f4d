#include "MirvakCore/explore/TranscriptCasing.h"

#include "MirvakCore/archive/library/manifest/CalendarAttendee.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/explore/QuestionLedger.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using testing::UnorderedElementsAre;

// Passages as the on-device recogniser gives them, and as the transcript
// holds them. Columns: what the row shows, the recogniser's words, the
// names the library knows, the written passage.
struct CasingCase {
    const char* name;
    const char* heard;
    std::vector<std::string> known;
    const char* written;
};

const std::vector<CasingCase> casingCases{
    // Capital and end mark.
    {"statement", "the budget is ready", {}, "The budget is ready."},
    {"open question", "what does the budget cover", {}, "What does the budget cover?"},
    {"closed question", "can you send the figures by friday", {}, "Can you send the figures by Friday?"},
    {"inverted question", "do we have the numbers yet", {}, "Do we have the numbers yet?"},
    {"statement that opens like a question word", "that is what we agreed", {}, "That is what we agreed."},
    {"one word", "okay", {}, "Okay."},
    {"marked already", "Is it done?", {}, "Is it done?"},
    // I and its contractions.
    {"i", "yes i think so", {}, "Yes I think so."},
    {"an abbreviation that is also a word", "let us review it before the budget", {},
     "Let us review it before the budget."},
    {"contractions of i", "i'm sure i'll send what i've got", {}, "I'm sure I'll send what I've got."},
    {"i'd at the start", "i'd rather wait", {}, "I'd rather wait."},
    // Words the list holds only with capitals.
    {"person and place", "alice flew to berlin on monday", {}, "Alice flew to Berlin on Monday."},
    {"possessive and plural", "berlin's office hired two germans", {}, "Berlin's office hired two Germans."},
    {"acronym", "nasa uses the same tools", {}, "NASA uses the same tools."},
    // A place or an organisation that is also an ordinary word.
    {"organisation", "we moved everything to google", {}, "We moved everything to Google."},
    {"organisation after a determiner", "the google contract is signed", {}, "The Google contract is signed."},
    {"organisation as a verb", "we google it", {}, "We google it."},
    {"organisation in a question", "what did google say", {}, "What did Google say?"},
    // Names the library knows.
    {"library name not in the list", "send it to priya", {"Priya Raman"}, "Send it to Priya."},
    {"library spelling", "mckenzie joined late", {"Dana McKenzie"}, "McKenzie joined late."},
    // Both a name and an ordinary word: unknown to the library.
    {"ordinary bob", "the float will bob on the water", {}, "The float will bob on the water."},
    {"greeted bob", "thanks bob that helps", {}, "Thanks Bob that helps."},
    {"bob joined to a name", "alice and bob will present", {}, "Alice and Bob will present."},
    {"bob's", "we reviewed bob's draft", {}, "We reviewed Bob's draft."},
    {"carol said", "carol said the deck is done", {}, "Carol said the deck is done."},
    {"carol said, mid passage", "yes and carol said no", {}, "Yes and Carol said no."},
    {"ordinary carol", "we sang a carol", {}, "We sang a carol."},
    {"ordinary mark", "put a mark next to it", {}, "Put a mark next to it."},
    {"mark, unknown and unmarked", "then mark joined the call", {}, "Then mark joined the call."},
    {"month may", "we launch in may", {}, "We launch in May."},
    {"may fifth", "the review is may fifth", {}, "The review is May fifth."},
    {"modal may", "it may rain", {}, "It may rain."},
    {"modal will", "we will ship it", {}, "We will ship it."},
    {"greeted will", "hi will", {}, "Hi Will."},
    // Known to the library.
    {"known mark", "then mark joined the call", {"Mark Evans"}, "Then Mark joined the call."},
    {"known bob", "ask bob about it", {"bob"}, "Ask Bob about it."},
    {"known mark, ordinary use", "put a mark next to it", {"Mark Evans"}, "Put a mark next to it."},
    {"known bill, verb with object", "we should bill them monthly", {"Bill Ortiz"}, "We should bill them monthly."},
    {"known bill as a name", "then bill sent the invoice", {"Bill Ortiz"}, "Then Bill sent the invoice."},
    {"known will, modal", "the team will decide", {"Will Turner"}, "The team will decide."},
    {"known will, after a noun", "things will change", {"Will Turner"}, "Things will change."},
    {"known may, modal", "that may work", {"May Chen"}, "That may work."},
    {"known will, greeted", "thank you will", {"Will Turner"}, "Thank you Will."},
    {"known name beside a name", "bob smith is here", {"Bob Smith"}, "Bob Smith is here."},
};

TEST(TranscriptCasing, Table) {
    ASSERT_FALSE(EnglishWordList::system().empty()) << "hunspell-en-us is in scripts/debian-packages.txt";
    for (const CasingCase& item : casingCases) {
        SCOPED_TRACE(item.name);
        const TranscriptCasing casing(EnglishWordList::system(), item.known);
        EXPECT_EQ(casing.passage(item.heard), item.written);
        // Written twice, it stays as written.
        EXPECT_EQ(casing.passage(item.written), item.written);
    }
}

TEST(TranscriptCasing, TheMarkIsTheQuestionLedgersReading) {
    const TranscriptCasing casing(EnglishWordList::system(), {});
    for (const char* heard : {"how do we price the starter plan", "is the demo ready for the board",
                              "the demo is ready for the board", "so what", "why not do it now then",
                              "can you send the deck tonight"}) {
        SCOPED_TRACE(heard);
        const std::string written = casing.passage(heard);
        const bool question = written.back() == '?';
        // The ledger finds the question wherever it stands, and no other.
        for (bool endsTurn : {false, true}) {
            EXPECT_EQ(QuestionLedger::form(written, endsTurn).has_value(), question) << written;
        }
    }
}

TEST(TranscriptCasing, BlankPassagesStayBlank) {
    const TranscriptCasing casing(EnglishWordList::system(), {"Bob"});
    std::vector<TranscriptUtterance> utterances{{"u1", 0, 1, "", std::nullopt, std::nullopt},
                                                {"u2", 1, 2, "  ", std::nullopt, std::nullopt},
                                                {"u3", 2, 3, "hello bob", std::nullopt, std::nullopt}};
    casing.apply(utterances);
    EXPECT_EQ(utterances[0].text, "");
    EXPECT_EQ(utterances[1].text, "  ");
    EXPECT_EQ(utterances[2].text, "Hello Bob.");
}

// The library's names: the linked event's attendees (rooms left out), the
// speakers' given names, and the individual speakers of the meeting's own
// transcripts; another meeting's transcripts are not read.
TEST(TranscriptCasing, LibraryNamesComeFromEventsProfilesAndSpeakers) {
    test::TemporaryFolder folder;
    const auto meetingFolder = [&](const std::string& name, const std::vector<CalendarAttendee>& attendees) {
        const fs::path directory = folder.path() / name;
        fs::create_directories(directory);
        Meeting meeting(name, 0, {{"app", "Zoom", "application"}}, "app");
        meeting.state = SessionState::finalized;
        if (!attendees.empty()) {
            meeting.calendarEvent = CalendarEvent::make("E-" + name, CalendarProvider::apple, "C", name,
                                                        Date{1'700'000'000}, Date{1'700'003'600}, attendees,
                                                        std::nullopt, std::nullopt, std::nullopt, true, false, false);
        }
        Archive::save(meeting, directory);
        return std::make_pair(directory, meeting);
    };
    const auto [own, meeting] =
        meetingFolder("own", {CalendarAttendee{"Alice Wong", "alice@example.com", false},
                              CalendarAttendee{"Room 4 (Berlin)", std::nullopt, false},
                              CalendarAttendee{std::nullopt, "nobody@example.com", false}});
    const auto [other, otherMeeting] = meetingFolder("other", {CalendarAttendee{"Dana McKenzie", std::nullopt, false}});
    std::ofstream(other / "speaker-profiles.json")
        << R"({")" << std::string(64, 'a') << R"(": {"name": "Carol Diaz", "symbol": ""}})";
    const auto [broken, brokenMeeting] = meetingFolder("broken", {});
    std::ofstream(broken / "speaker-profiles.json") << "{not json";

    TranscriptDocument own1("T1", meeting.id(), "app", "pocketsphinx-en-us", "en",
                            {{"u1", 0, 1, "hello", std::string("Bob Smith"), std::nullopt},
                             {"u2", 1, 2, "hi", std::string("Speaker 2"), std::nullopt}});
    TranscriptArtifacts::save(own1, own);
    TranscriptDocument other1("T2", otherMeeting.id(), "app", "pocketsphinx-en-us", "en",
                              {{"u1", 0, 1, "hello", std::string("Eve Adams"), std::nullopt}});
    TranscriptArtifacts::save(other1, other);

    EXPECT_THAT(TranscriptCasing::libraryNames(own, {own, other, broken, folder.path() / "missing"}),
                UnorderedElementsAre("Alice Wong", "Bob Smith", "Dana McKenzie", "Carol Diaz"));
}

// A meeting of a library knows the people of the library's other meetings;
// a folder outside any library only its own.
TEST(TranscriptCasing, AMeetingKnowsThePeopleOfItsLibrary) {
    test::TemporaryFolder folder;
    const Archive archive(folder.path() / "Library");
    Meeting invited("Planning", 0, {{"app", "Zoom", "application"}}, "app");
    invited.state = SessionState::finalized;
    invited.calendarEvent = CalendarEvent::make("E1", CalendarProvider::apple, "C", "Planning", Date{1'700'000'000},
                                                Date{1'700'003'600}, {CalendarAttendee{"Mark Evans", std::nullopt, false}},
                                                std::nullopt, std::nullopt, std::nullopt, true, false, false);
    archive.create(invited);
    Meeting later("Review", 0, {{"app", "Zoom", "application"}}, "app");
    later.state = SessionState::finalized;
    const fs::path laterFolder = archive.create(later);
    EXPECT_EQ(TranscriptCasing::forMeeting(laterFolder).passage("then mark joined the call"),
              "Then Mark joined the call.");

    const fs::path alone = folder.path() / "alone";
    fs::create_directories(alone);
    Archive::save(later, alone);
    EXPECT_EQ(TranscriptCasing::forMeeting(alone).passage("then mark joined the call"), "Then mark joined the call.");
}

} // namespace
} // namespace mirvak
