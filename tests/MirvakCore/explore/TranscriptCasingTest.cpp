#include "MirvakCore/explore/TranscriptCasing.h"

#include "MirvakCore/archive/library/manifest/CalendarAttendee.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/QuestionLedger.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/MirvakCore/explore/CasedTracks.h"
#include "tests/support/TemporaryFolder.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::transcribedTracks;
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
    {"an abbreviation that is also a word", "let us review it before the budget", {}, "Let us review it before the budget."},
    {"contractions of i", "i'm sure i'll send what i've got", {}, "I'm sure I'll send what I've got."},
    {"i'd at the start", "i'd rather wait", {}, "I'd rather wait."},
    // Words the list holds only with capitals.
    {"person and place", "alice flew to berlin on monday", {}, "Alice flew to Berlin on Monday."},
    {"possessive and plural", "berlin's office hired two germans", {}, "Berlin's office hired two Germans."},
    {"acronym", "nasa uses the same tools", {}, "NASA uses the same tools."},
    {"a name held plain and with an inner capital", "we met fitzgerald's team", {}, "We met Fitzgerald's team."},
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
    {"known frank, said of something", "to be frank with you the numbers are late", {"Frank Miller"}, "To be frank with you the numbers are late."},
    {"known chase, sent to before this", "send the notes to chase this afternoon", {"Chase Porter"}, "Send the notes to Chase this afternoon."},
    {"known chase, a verb after to", "we need to chase the supplier", {"Chase Porter"}, "We need to chase the supplier."},
    // A question to somebody named first.
    {"thanks and a name, then a question", "thanks bob can you send the figures", {}, "Thanks Bob can you send the figures?"},
    {"thanks and a known name, then a question", "thanks priya raman can you give us the numbers first", {"Priya Raman"}, "Thanks Priya Raman can you give us the numbers first?"},
    // "so" and "okay" open an address only where the speaker starts, and
    // before a word with no ordinary reading.
    {"so, then an ordinary word", "so we will ship it on friday", {}, "So we will ship it on Friday."},
    {"so, then a modal", "so will you send the figures", {}, "So will you send the figures?"},
    {"okay, then a word with an ordinary reading", "okay mark the date in the calendar", {}, "Okay mark the date in the calendar."},
    // Names the list also holds as acronyms: the name where a name stands,
    // else the acronym.
    {"so and a name that is also an acronym", "so isis can you give us the dates for the move", {}, "So Isis can you give us the dates for the move?"},
    {"okay and a name that is also an acronym", "okay ida what do you think", {}, "Okay Ida what do you think?"},
    {"thanks and a name that is also an acronym", "thanks ira that helps", {}, "Thanks Ira that helps."},
    {"a name that is also an acronym, said", "eva said the budget is fine", {}, "Eva said the budget is fine."},
    {"a name that is also an acronym, possessive", "we reviewed mia's draft", {}, "We reviewed Mia's draft."},
    {"an acronym that is also a name, no name position", "the ira rules changed", {}, "The IRA rules changed."},
    {"an acronym that is also a name, first", "sam missiles were on the news", {}, "SAM missiles were on the news."},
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

// Names the English word list holds in no form ("deepak", "siobhan"), as
// the recogniser hears them; the library knows none of them. Columns: what
// the row shows, the recogniser's words, the unlisted word, the written
// passage.
struct UnlistedCase {
    const char* name;
    const char* heard;
    const char* unlisted;
    const char* written;
};

const std::vector<UnlistedCase> unlistedCases{
    // Where a name stands.
    {"greeting", "hi siobhan", "siobhan", "Hi Siobhan."},
    {"thanks", "thanks deepak that helps", "deepak", "Thanks Deepak that helps."},
    {"thank you", "okay thank you sanjay", "sanjay", "Okay thank you Sanjay."},
    {"this is", "hi everyone this is ravi from sales", "ravi", "Hi everyone this is Ravi from sales."},
    {"i'm", "hello i'm keiko and i run support", "keiko", "Hello I'm Keiko and I run support."},
    {"i am", "hello i am oksana from the berlin office", "oksana", "Hello I am Oksana from the Berlin office."},
    {"ask", "we should ask sanjay about the budget", "sanjay", "We should ask Sanjay about the budget."},
    {"tell", "please tell deepak the date", "deepak", "Please tell Deepak the date."},
    {"meet", "you will meet keiko on monday", "keiko", "You will meet Keiko on Monday."},
    {"said", "yes and ravi said no", "ravi", "Yes and Ravi said no."},
    {"joined by and to a name", "alice and deepak will present", "deepak", "Alice and Deepak will present."},
    {"joined by and, first", "then deepak and alice will present", "deepak", "Then Deepak and Alice will present."},
    {"possessive", "we reviewed ravi's draft", "ravi", "We reviewed Ravi's draft."},
    {"named once, named throughout", "thanks deepak then deepak joined the call", "deepak",
     "Thanks Deepak then Deepak joined the call."},
    {"okay", "okay ronaldo can you tell us about the new people in chicago", "ronaldo",
     "Okay Ronaldo can you tell us about the new people in Chicago?"},
    {"so, two names", "so ronaldo rebecca what do you think about the salary", "rebecca",
     "So Ronaldo Rebecca what do you think about the salary?"},
    {"after lead-ins", "um so deepak what did the customers say", "deepak", "Um so Deepak what did the customers say?"},
    {"the second of two names after thanks", "thanks bob ronaldo can you send the numbers", "ronaldo",
     "Thanks Bob Ronaldo can you send the numbers?"},
    // Nowhere a name stands.
    {"no name position", "then deepak joined the call", "deepak", "Then deepak joined the call."},
    {"so where the speaker goes on", "we thought so deepak left early", "deepak", "We thought so deepak left early."},
    {"okay, then nothing said", "okay deepak", "deepak", "Okay deepak."},
    {"after a determiner", "so the roadmap said nothing new", "roadmap", "So the roadmap said nothing new."},
    {"an -ing form after i'm", "i'm onboarding two people", "onboarding", "I'm onboarding two people."},
};

// Every opener of a spoken turn before one name and before two, as the
// recogniser hears them: each name is written as a name and the question
// to them ends in "?", which the question ledger reads. The names are
// unlisted ("deepak", "ravi"), and held by the word list as words too
// ("pascal", "grace"). Columns of a name set: the heard names, as written.
TEST(TranscriptCasing, EveryOpenerBeforeOneAndTwoNames) {
    const std::vector<std::string> openers{"hi",   "hello", "hey",   "thanks", "thank you", "thank you so much",
                                           "thanks very much", "okay", "ok", "so", "well", "right",
                                           "alright", "all right", "now", "yes", "yeah"};
    const std::vector<std::pair<std::string, std::string>> names{
        {"deepak", "Deepak"}, {"pascal", "Pascal"}, {"deepak ravi", "Deepak Ravi"}, {"grace pascal", "Grace Pascal"}, {"deepak pascal", "Deepak Pascal"}};
    const TranscriptCasing casing(EnglishWordList::system(), {});
    for (const std::string& opener : openers) {
        for (const auto& [heard, written] : names) {
            for (const char* asked : {"can you check the budget", "what do you think about the new office"}) {
                const std::string passage = opener + " " + heard + " " + asked;
                SCOPED_TRACE(passage);
                // The opener as the casing writes it alone ("OK", "Thank you").
                std::string start = casing.passage(opener);
                start.pop_back();
                const std::string expected = start + " " + written + " " + asked + "?";
                EXPECT_EQ(casing.passage(passage), expected);
                EXPECT_TRUE(QuestionLedger::form(expected, false).has_value());
            }
        }
    }
}

// Names the word list also holds as words, in capitals or in lower case
// ("Mark" and "mark", "Pascal", "PASCAL" and "pascal"): a name only where
// it stands as one. Columns: what the row shows, the recogniser's words,
// the written passage.
TEST(TranscriptCasing, NamesThatAreAlsoWords) {
    const std::vector<std::tuple<const char*, const char*, const char*>> rows{
        {"thanked", "thanks pascal can you check the numbers", "Thanks Pascal can you check the numbers?"},
        {"addressed after so", "so pascal can you give us the dates", "So Pascal can you give us the dates?"},
        {"addressed after well", "well grace what do you think about the office",
         "Well Grace what do you think about the office?"},
        {"addressed after right", "right bill can you send the invoice", "Right Bill can you send the invoice?"},
        {"two, addressed", "okay jack rose what do you think", "Okay Jack Rose what do you think?"},
        {"addressed, please", "so dawn please check the budget", "So Dawn please check the budget."},
        {"hope, thanked", "thank you hope that was clear", "Thank you Hope that was clear."},
        {"an opener, then an order", "so mark the date in the calendar", "So mark the date in the calendar."},
        {"an opener, then a statement", "so grace is what we need here", "So grace is what we need here."},
        {"an opener, then a modal", "so will you send the figures", "So will you send the figures?"},
        {"a modal first", "will you send the figures", "Will you send the figures?"},
        {"after a pronoun", "we hope it works", "We hope it works."},
        {"after a preposition", "we met at dawn", "We met at dawn."},
        {"after a determiner", "the rose is red", "The rose is red."},
        {"said of something, then here", "the soil is rich here", "The soil is rich here."},
        {"here, then", "rich here and the numbers are ready", "Rich here and the numbers are ready."},
        {"an ordinary word in capitals", "we wrote it in pascal", "We wrote it in pascal."},
        {"a verb after a pronoun", "we will bill them monthly", "We will bill them monthly."},
    };
    const TranscriptCasing casing(EnglishWordList::system(), {});
    for (const auto& [name, heard, written] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(casing.passage(heard), written);
        EXPECT_EQ(casing.passage(written), written);
    }
}

// A name that is also a word, read as a name in one passage, is the name
// in the others where the casing takes a name the library knows, and
// nowhere it has its ordinary use.
TEST(TranscriptCasing, ANameThatIsAlsoAWordReadOnceIsANameThroughout) {
    const TranscriptCasing casing(EnglishWordList::system(), {});
    std::vector<TranscriptUtterance> utterances{
        {"u1", 0, 1, "then pascal joined the call", std::nullopt, std::nullopt},
        {"u2", 1, 2, "thanks pascal can you check the numbers", std::nullopt, std::nullopt},
        {"u3", 2, 3, "we sent the draft to pascal", std::nullopt, std::nullopt},
        {"u4", 3, 4, "we wrote the parser in the pascal language", std::nullopt, std::nullopt},
        {"u5", 4, 5, "so mark can you book the room", std::nullopt, std::nullopt},
        {"u6", 5, 6, "please mark the date in the calendar", std::nullopt, std::nullopt},
    };
    casing.apply(utterances);
    std::vector<std::string> texts;
    for (const TranscriptUtterance& utterance : utterances) {
        texts.push_back(utterance.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Then Pascal joined the call.",
                                               "Thanks Pascal can you check the numbers?",
                                               "We sent the draft to Pascal.",
                                               "We wrote the parser in the pascal language.",
                                               "So Mark can you book the room?",
                                               "Please mark the date in the calendar."}));
}

// A name that is also a word, addressed in one passage, is the name in
// another only where it stands as a name: as the one something is sent
// or said to, given to, or comes from, or who does something; never where
// it is said of something, describes the next word or is the verb.
// Columns: what the row shows, the passage that addresses the name, the
// other passage as heard, and as written.
TEST(TranscriptCasing, AnAddressedNameThatIsAlsoAWordIsANameElsewhereOnlyWhereANameStands) {
    const std::vector<std::tuple<const char*, const char*, const char*, const char*>> rows{
        {"said of something after is, and after of", "thanks crystal can you share the numbers with natalie",
         "the plan is crystal clear and present the draft of crystal on monday",
         "The plan is crystal clear and present the draft of Crystal on Monday."},
        {"after be", "thanks frank can you send this line tonight", "to be frank with you the numbers are laid",
         "To be frank with you the numbers are laid."},
        {"after let's", "well chase can you send us the report", "let's chase up the order",
         "Let's chase up the order."},
        {"what something becomes", "right amber what do you think about the plan", "the light turned amber at the corner",
         "The light turned amber at the corner."},
        {"what somebody has", "okay faith can you send the notes", "we have faith in the team",
         "We have faith in the team."},
        {"a verb after to", "well chase can you send us the report", "we need to chase up the order",
         "We need to chase up the order."},
        {"a verb after to, before an object", "well chase can you send us the report",
         "we need to chase the supplier today", "We need to chase the supplier today."},
        {"before a noun it describes", "thanks ginger can you book the room", "we had ginger tea after lunch",
         "We had ginger tea after lunch."},
        {"before a noun, after of", "thanks ginger can you book the room", "i would like a cup of ginger tea",
         "I would like a cup of ginger tea."},
        {"sent to, before this", "hey chase natalie what do you think about the new office",
         "i will send the notes to chase this afternoon", "I will send the notes to Chase this afternoon."},
        {"sent to, before this, near", "hey chase natalie what do you think about the new office",
         "send it to chase this afternoon", "Send it to Chase this afternoon."},
        {"sent to, far from the verb", "well chase can you send us the report",
         "we sent to the budget to chase on monday", "We sent to the budget to Chase on Monday."},
        {"sent to, before a pronoun", "well chase can you send us the report",
         "we sent the notes to chase we need them back", "We sent the notes to Chase we need them back."},
        {"given to, before the", "hey chase natalie what do you think about the new office",
         "we gave chase the numbers yesterday", "We gave Chase the numbers yesterday."},
        {"comes from, before a pronoun", "thanks frank can you send this line tonight",
         "the draft came from frank this week", "The draft came from Frank this week."},
        {"does something", "thanks frank can you send this line tonight", "then frank joined the call",
         "Then Frank joined the call."},
        {"at the end, sent to", "thanks frank can you send this line tonight", "we sent the draft to frank",
         "We sent the draft to Frank."},
        {"introduced", "thanks frank can you send this line tonight", "this is frank from the office",
         "This is Frank from the office."},
    };
    const TranscriptCasing casing(EnglishWordList::system(), {});
    for (const auto& [name, address, heard, written] : rows) {
        SCOPED_TRACE(name);
        std::vector<TranscriptUtterance> utterances{{"u1", 0, 1, address, std::nullopt, std::nullopt},
                                                    {"u2", 1, 2, heard, std::nullopt, std::nullopt}};
        casing.apply(utterances);
        EXPECT_EQ(utterances[1].text, written);
        // Nothing changes when the written passages are written again.
        std::vector<TranscriptUtterance> again = utterances;
        casing.apply(again);
        EXPECT_EQ(again, utterances);
    }
}

TEST(TranscriptCasing, NamesTheWordListDoesNotHold) {
    const EnglishWordList& list = EnglishWordList::system();
    ASSERT_FALSE(list.empty()) << "hunspell-en-us is in scripts/debian-packages.txt";
    const TranscriptCasing casing(list, {});
    for (const UnlistedCase& item : unlistedCases) {
        SCOPED_TRACE(item.name);
        ASSERT_EQ(list.spellings(item.unlisted), EnglishWordList::Spellings{});
        ASSERT_TRUE(TranscriptCasing::isUnlisted(list, item.unlisted));
        EXPECT_EQ(casing.passage(item.heard), item.written);
        EXPECT_EQ(casing.passage(item.written), item.written);
    }
    // Listed words, function words and what is no word are never unlisted.
    for (const char* word : {"budget", "alice", "bob", "the", "x", "r2d2", "deepak2"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(TranscriptCasing::isUnlisted(list, word));
    }
}

// A name heard where a name stands is the same name in the transcript's
// other passages, and Explore reads it as a person there, not as a topic.
TEST(TranscriptCasing, AnUnlistedNameIsANameThroughoutAndExploreReadsAPerson) {
    const TranscriptCasing casing(EnglishWordList::system(), {});
    std::vector<TranscriptUtterance> utterances{
        {"u1", 0, 1, "deepak will send the pricing update to the team", std::nullopt, std::nullopt},
        {"u2", 1, 2, "thanks deepak the pricing looks right", std::nullopt, std::nullopt},
        {"u3", 2, 3, "so the pricing from deepak is final", std::nullopt, std::nullopt},
        {"u4", 3, 4, "the customers in berlin asked about the pricing", std::nullopt, std::nullopt},
    };
    casing.apply(utterances);
    EXPECT_EQ(utterances[0].text, "Deepak will send the pricing update to the team.");
    EXPECT_EQ(utterances[1].text, "Thanks Deepak the pricing looks right.");
    EXPECT_EQ(utterances[2].text, "So the pricing from Deepak is final.");

    std::vector<ExploreUtterance> lines;
    for (const TranscriptUtterance& utterance : utterances) {
        ExploreUtterance line;
        line.id = utterance.id;
        line.text = utterance.text;
        line.start = utterance.start;
        line.end = utterance.end;
        lines.push_back(std::move(line));
    }
    const ExploreFeatures features = ExploreLanguage::features(lines);
    ASSERT_EQ(features.language, "en");
    std::vector<std::string> people;
    for (const ExploreFeatures::Entity& entity : features.entities) {
        if (entity.kind == ExploreEntityKind::person) {
            people.emplace_back(entity.text);
        }
    }
    EXPECT_THAT(people, testing::Contains("Deepak"));
    EXPECT_TRUE(features.terms.contains("pricing"));
    EXPECT_FALSE(features.terms.contains("deepak"));
}

// Where Explore reads an unlisted name: a capital, in a name's place.
// Columns: what the row shows, the words as written, which begin a
// sentence, which are unlisted names.
TEST(TranscriptCasing, UnlistedNamesOfWrittenPassages) {
    struct Case {
        const char* name;
        std::vector<std::string> written;
        std::vector<bool> initial;
        std::vector<bool> names;
    };
    const std::vector<Case> cases{
        {"thanks", {"Thanks", "Deepak"}, {true, false}, {false, true}},
        {"said, at the start", {"Ravi", "said", "no"}, {true, false, false}, {true, false, false}},
        {"typographic apostrophe", {"I\u2019m", "Keiko"}, {true, false}, {false, true}},
        {"written in lower case", {"thanks", "deepak"}, {true, false}, {false, false}},
        {"all capitals", {"thanks", "DEEPAK"}, {true, false}, {false, false}},
        {"a listed name", {"Thanks", "Alice"}, {true, false}, {false, false}},
        {"no name position", {"Then", "Deepak", "joined"}, {true, false, false}, {false, false, false}},
        {"joined to a name", {"Alice", "and", "Deepak"}, {true, false, false}, {false, false, true}},
        {"a name that is also a word, thanked", {"Thanks", "Pascal"}, {true, false}, {false, true}},
        {"a name that is also a word, addressed",
         {"So", "Mark", "can", "you", "check"},
         {true, false, false, false, false},
         {false, true, false, false, false}},
        {"a name that is also a word, in lower case", {"Thanks", "pascal"}, {true, false}, {false, false}},
        {"a name that is also a word, no name position",
         {"Then", "Mark", "joined"},
         {true, false, false},
         {false, false, false}},
        {"a month", {"Thanks", "May"}, {true, false}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranscriptCasing::unlistedNames(EnglishWordList::system(), c.written, c.initial), c.names);
    }
}

// Anyone who sends an invitation chooses its names: a 1,000,000-character
// name costs the casing one pass, whether it reaches the casing or the
// library reads it as no name. Without the bound the library's name
// would cost the casing of every later meeting close to a minute.
TEST(TranscriptCasing, AHostileNameCostsOnePass) {
    const std::string hostile = std::string(1'000'000, '(') + "Mark";
    const auto began = std::chrono::steady_clock::now();
    const TranscriptCasing direct(EnglishWordList::system(), {hostile});
    EXPECT_EQ(direct.passage("then mark joined the call"), "Then Mark joined the call.");

    test::TemporaryFolder folder;
    const Archive archive(folder.path() / "Library");
    Meeting invited("Planning", 0, {{"app", "Zoom", "application"}}, "app");
    invited.state = SessionState::finalized;
    invited.calendarEvent = CalendarEvent::make(
        "E1", CalendarProvider::apple, "C", "Planning", Date{1'700'000'000}, Date{1'700'003'600},
        {CalendarAttendee{"Bill Ortiz", std::nullopt, false}, CalendarAttendee{hostile, "mark@example.com", false}},
        std::nullopt, std::nullopt, std::nullopt, true, false, false);
    const fs::path invitedFolder = archive.create(invited);
    // A manifest that holds the name whole, as one written before the
    // bound does.
    nlohmann::json manifest = nlohmann::json::parse(std::ifstream(invitedFolder / "manifest.json"));
    manifest["calendarEvent"]["attendees"][1]["name"] = hostile;
    std::ofstream(invitedFolder / "manifest.json") << manifest.dump();
    ASSERT_EQ(Archive::read(invitedFolder).calendarEvent->attendees.at(1).name, std::nullopt);

    Meeting later("Review", 0, {{"app", "Zoom", "application"}}, "app");
    later.state = SessionState::finalized;
    const fs::path laterFolder = archive.create(later);
    const TranscriptCasing casing = TranscriptCasing::forMeeting(laterFolder);
    // The other attendee is read; the hostile one names nobody.
    EXPECT_EQ(casing.passage("then bill sent the invoice"), "Then Bill sent the invoice.");
    EXPECT_EQ(casing.passage("then mark joined the call"), "Then mark joined the call.");
    // Well under a second on an idle machine; the bound is generous for a
    // loaded one, and far below the minute of the quadratic work.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
}

TEST(TranscriptCasing, TheMarkIsTheQuestionLedgersReading) {
    const TranscriptCasing casing(EnglishWordList::system(), {});
    for (const char* heard : {"how do we price the starter plan", "is the demo ready for the board",
                              "the demo is ready for the board", "so what", "why not do it now then",
                              "can you send the deck tonight", "thanks deepak okonkwo can you give us the numbers first",
                              "okay keiko what did the customers say", "thanks deepak that helps"}) {
        SCOPED_TRACE(heard);
        const std::string written = casing.passage(heard);
        const bool question = written.back() == '?';
        // The ledger finds the question wherever it stands, and no other.
        for (bool endsTurn : {false, true}) {
            EXPECT_EQ(QuestionLedger::form(written, endsTurn).has_value(), question) << written;
        }
    }
}

TEST(TranscriptCasing, AQuestionWithASpelledLetterEndsInAQuestionMark) {
    // The recogniser hears a letter said on its own as "d", inside the
    // passage it stands in; the question it asks is one, and reads as one.
    const TranscriptCasing casing(EnglishWordList::system(), {});
    const std::string written = casing.passage("where will we all three d with samsung");
    EXPECT_EQ(written, "Where will we all three d with Samsung?");
    EXPECT_TRUE(QuestionLedger::form(written, false).has_value());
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

// A name the word list does not know, read as a name in one track's
// transcript, is the same name in the meeting's other tracks, wherever it
// stands there; read nowhere as a name, or only in another meeting, it is
// no name here.
TEST(TranscriptCasing, ANameReadInOneTrackIsANameInTheMeetingsOtherTracks) {
    test::TemporaryFolder folder;
    const Archive archive(folder.path() / "Library");
    const std::vector<Source> sources{{"mic", "Microphone", "microphone"}, {"app", "Zoom", "audio"}};
    const auto meetingWith = [&](const std::string& title, const std::vector<std::string>& microphone) {
        Meeting meeting(title, 0, sources, "app");
        meeting.state = SessionState::finalized;
        const fs::path directory = archive.create(meeting);
        std::vector<TranscriptUtterance> utterances;
        for (std::size_t index = 0; index < microphone.size(); ++index) {
            const auto at = static_cast<double>(index);
            utterances.push_back({"m" + std::to_string(index), at, at + 1, microphone[index], std::nullopt, std::nullopt});
        }
        TranscriptArtifacts::save(
            TranscriptDocument(Uuid::random().text(), meeting.id(), "mic", "pocketsphinx-en-us", "en", std::move(utterances)),
            directory);
        return directory;
    };
    const std::vector<TranscriptUtterance> window{
        {"w1", 10, 12, "we still stefano about the budget", std::nullopt, std::nullopt},
        {"w2", 12, 14, "the plan from keiko is final", std::nullopt, std::nullopt},
    };
    // Columns: what the row shows, the microphone's written transcript,
    // the window audio's passages as the casing writes them.
    struct Case {
        const char* name;
        std::vector<std::string> microphone;
        std::vector<std::string> written;
    };
    const std::vector<Case> cases{
        {"said and introduced",
         {"Stefano said the budget is final.", "Hello everyone, I\u2019m Keiko."},
         {"We still Stefano about the budget.", "The plan from Keiko is final."}},
        {"possessive and typographic apostrophe",
         {"So Stefano\u2019s numbers are in.", "Thanks Keiko!"},
         {"We still Stefano about the budget.", "The plan from Keiko is final."}},
        {"lower case, or a capital only where a sentence begins",
         {"we still stefano about it.", "Keiko joined late."},
         {"We still stefano about the budget.", "The plan from keiko is final."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path directory = meetingWith(c.name, c.microphone);
        std::vector<TranscriptUtterance> utterances = window;
        TranscriptCasing::forMeeting(directory).apply(utterances);
        std::vector<std::string> written;
        for (const TranscriptUtterance& utterance : utterances) {
            written.push_back(utterance.text);
        }
        EXPECT_EQ(written, c.written);
    }

    // The tracks of another meeting name nobody here.
    Meeting alone("Alone", 0, sources, "app");
    alone.state = SessionState::finalized;
    const fs::path aloneFolder = archive.create(alone);
    EXPECT_EQ(TranscriptCasing::forMeeting(aloneFolder).passage("we still stefano about the budget"),
              "We still stefano about the budget.");
}

// Names written into passages the casing wrote before it knew them: only
// a lower-case word the list holds in no form that is a word of a name
// changes, and writing again changes nothing.
TEST(TranscriptCasing, WritingNamesChangesOnlyTheirLowerCaseWords) {
    const EnglishWordList& words = EnglishWordList::system();
    // Columns: what the row shows, the names, the written passage, the
    // passage with the names written.
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::string written;
        std::string named;
    };
    const std::vector<Case> cases{
        {"inside a passage", {"Stefano"}, "We still stefano about the budget.", "We still Stefano about the budget."},
        {"possessive", {"Stefano"}, "So stefano's numbers are in.", "So Stefano's numbers are in."},
        {"before the closing mark", {"Stefano"}, "Did you ask stefano?", "Did you ask Stefano?"},
        {"where the passage ends without a mark", {"Keiko"}, "thanks keiko", "thanks Keiko"},
        {"every word of a name, each time", {"Keiko Stefano"}, "keiko and stefano met keiko.", "Keiko and Stefano met Keiko."},
        {"the names' spelling", {"deShawn"}, "Ask deshawn first.", "Ask deShawn first."},
        {"spacing kept", {"Stefano"}, "We  still stefano  about it.", "We  still Stefano  about it."},
        {"written already", {"Stefano"}, "We still Stefano about it.", "We still Stefano about it."},
        {"a word holding the name", {"Stefano"}, "The stefanos are in.", "The stefanos are in."},
        {"with punctuation inside a passage", {"Stefano"}, "So stefano, are you in?", "So stefano, are you in?"},
        {"a word the list holds", {"Mark"}, "We mark it.", "We mark it."},
        {"a name that is also a word, where a name stands", {"Chase"}, "We sent it to chase on Monday.", "We sent it to Chase on Monday."},
        {"a name that is also a word, before this", {"Chase"}, "Send the notes to chase this afternoon.", "Send the notes to Chase this afternoon."},
        {"a name that is also a word, the verb", {"Chase"}, "Let's chase up the order.", "Let's chase up the order."},
        {"a name that is also a word, describing", {"Ginger"}, "We had ginger tea.", "We had ginger tea."},
        {"a name that is also a word, its own mention only", {"Miles"}, "So miles said the office is two miles away.", "So Miles said the office is two miles away."},
        {"a name that is also a word, a distance", {"Miles"}, "The offices miles away from the station.", "The offices miles away from the station."},
        {"a name that is also a word, the verb and what is said of", {"Hope"}, "We all hope so but hope is not a plan, ask hope.", "We all hope so but hope is not a plan, ask Hope."},
        {"no names", {}, "We still stefano about it.", "We still stefano about it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TranscriptUtterance> utterances{{"u1", 0, 1, c.written, std::nullopt, std::nullopt},
                                                    {"u2", 1, 2, "The plan is final.", std::nullopt, std::nullopt}};
        EXPECT_EQ(TranscriptCasing::writeNames(words, c.names, utterances), c.named != c.written);
        EXPECT_EQ(utterances[0].text, c.named);
        EXPECT_EQ(utterances[1].text, "The plan is final.");
        EXPECT_FALSE(TranscriptCasing::writeNames(words, c.names, utterances));
        EXPECT_EQ(utterances[0].text, c.named);
    }
}

// Two tracks of a meeting cased one after the other: the track cased
// first, given the names the meeting's transcripts read once both are
// saved, reads as it would had it been cased second.
TEST(TranscriptCasing, TwoTracksReadTheSameInEitherOrder) {
    test::TemporaryFolder folder;
    const Archive archive(folder.path() / "Library");
    const auto transcribe = [&](const std::map<std::string, std::vector<std::string>>& heard,
                                const std::vector<std::string>& order) {
        return transcribedTracks(archive, heard, order);
    };
    // Columns: what the row shows, the passages the recogniser hears on
    // the microphone and in the window audio, and how the tracks read in
    // the end.
    struct Case {
        const char* name;
        std::vector<std::string> microphone;
        std::vector<std::string> window;
        std::map<std::string, std::vector<std::string>> written;
    };
    const std::vector<Case> cases{
        {"said",
         {"stefano said the budget is final"},
         {"we still stefano about the budget"},
         {{"mic", {"Stefano said the budget is final."}}, {"app", {"We still Stefano about the budget."}}}},
        {"introduced, and where the other track's passage ends",
         {"hello everyone i'm keiko"},
         {"we waited for keiko", "the plan from keiko is final"},
         {{"mic", {"Hello everyone I'm Keiko."}}, {"app", {"We waited for Keiko.", "The plan from Keiko is final."}}}},
        {"read in the window audio",
         {"the plan from deepak is final"},
         {"thanks deepak"},
         {{"mic", {"The plan from Deepak is final."}}, {"app", {"Thanks Deepak."}}}},
        {"a name that is also a word, where a name stands",
         {"well chase can you send us the report from denver today"},
         {"we sent to the budget to chase on monday"},
         {{"mic", {"Well Chase can you send us the report from Denver today?"}},
          {"app", {"We sent to the budget to Chase on Monday."}}}},
        {"a name that is also a word, the second of two names",
         {"now chase trevor what do you think about the plan"},
         {"please send a note to chase about the plan"},
         {{"mic", {"Now Chase Trevor what do you think about the plan?"}},
          {"app", {"Please send a note to Chase about the plan."}}}},
        {"a name that is also a word, where the word stands",
         {"well chase can you send us the report from denver today"},
         {"let's chase up the order"},
         {{"mic", {"Well Chase can you send us the report from Denver today?"}}, {"app", {"Let's chase up the order."}}}},
        {"read in neither",
         {"we still stefano about it"},
         {"the plan from keiko is final"},
         {{"mic", {"We still stefano about it."}}, {"app", {"The plan from keiko is final."}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<std::string, std::vector<std::string>> heard{{"mic", c.microphone}, {"app", c.window}};
        EXPECT_EQ(transcribe(heard, {"mic", "app"}), c.written);
        EXPECT_EQ(transcribe(heard, {"app", "mic"}), c.written);
    }
}

// A name that is also a word, addressed on one track, stays the ordinary
// word where it is counted or measured, is the verb of a subject or is
// what "is" or "was" says something of, on the same track and on the
// other, whichever is cased first (the other track cased knowing the name,
// or cased before and then given its names copy); and it stays the name
// where it stands as one. Columns: what the row shows, the passage that
// addresses the name, the other passage as heard, and as written.
TEST(TranscriptCasing, AnAddressedWordNameStaysTheWordWhereItIsCountedMeasuredOrAVerb) {
    const char* const miles = "well miles can you check the route";
    const char* const hope = "thanks hope can you send the notes";
    const char* const mark = "so mark can you book the room";
    const char* const grace = "well grace what do you think about the office";
    const std::vector<std::tuple<const char*, const char*, const char*, const char*>> rows{
        // Counted or measured.
        {"after a number", miles, "the office is two miles away", "The office is two miles away."},
        {"after a number, misheard", miles, "the officers two miles away", "The officers two miles away."},
        {"after for, heard as four", miles, "we drown four miles", "We drown four miles."},
        {"after for", miles, "we drove for miles", "We drove for miles."},
        {"after a quantifier", miles, "we walked many miles", "We walked many miles."},
        {"after digits", miles, "it is 20 miles", "It is 20 miles."},
        {"after a verb of motion", miles, "we walk miles to get there", "We walk miles to get there."},
        {"a distance, its number unheard", miles, "the offices miles away from the station",
         "The offices miles away from the station."},
        {"after a number, another word-name", mark, "the essay got two marks", "The essay got two marks."},
        {"after all", hope, "and all hope is gone", "And all hope is gone."},
        // The verb of a subject.
        {"after a subject and all", hope, "we all hope so", "We all hope so."},
        {"after a subject and an adverb", hope, "i really hope it works", "I really hope it works."},
        {"after a subject", mark, "they mark it as done", "They mark it as done."},
        {"after a subject and both", mark, "they both mark it as done", "They both mark it as done."},
        // Said of something by "is" or "was".
        {"before is", hope, "we all hope so but hope is not apply", "We all hope so but hope is not apply."},
        {"before was", hope, "and hope was never the plan", "And hope was never the plan."},
        {"before is, another word-name", grace, "and grace is what we need", "And grace is what we need."},
        // Where the name stands.
        {"thanked", miles, "thanks miles", "Thanks Miles."},
        {"said", miles, "then miles said no", "Then Miles said no."},
        {"does something", miles, "then miles joined the call", "Then Miles joined the call."},
        {"sent to", miles, "we sent it to miles", "We sent it to Miles."},
        {"before is, where a person is", miles, "and miles is here today", "And Miles is here today."},
        {"before was, doing something", miles, "and miles was joining late", "And Miles was joining late."},
        {"before is not, where a person is", miles, "and miles is not here", "And Miles is not here."},
        {"asked", hope, "we should ask hope", "We should ask Hope."},
        {"possessive", hope, "these are hope's notes", "These are Hope's notes."},
        {"joined to a name", hope, "we need hope and alice", "We need Hope and Alice."},
        {"given something", miles, "we should give miles a call", "We should give Miles a call."},
        {"who something is for", miles, "i have a question for miles", "I have a question for Miles."},
        {"brought along", miles, "please bring miles along", "Please bring Miles along."},
        {"addressed after hi all", mark, "hi all mark can you book the room", "Hi all Mark can you book the room."},
        {"greeting all, then the verb", hope, "hi all hope you are well", "Hi all hope you are well."},
    };
    test::TemporaryFolder folder;
    const Archive archive(folder.path() / "Library");
    const TranscriptCasing casing(EnglishWordList::system(), {});
    for (const auto& [name, address, heard, written] : rows) {
        SCOPED_TRACE(name);
        // On the same track.
        std::vector<TranscriptUtterance> utterances{{"u1", 0, 1, address, std::nullopt, std::nullopt},
                                                    {"u2", 1, 2, heard, std::nullopt, std::nullopt}};
        casing.apply(utterances);
        EXPECT_EQ(utterances[1].text, written);
        std::vector<TranscriptUtterance> again = utterances;
        casing.apply(again);
        EXPECT_EQ(again, utterances);
        // On the other track, in either order.
        const std::map<std::string, std::vector<std::string>> tracks{{"mic", {address}}, {"app", {heard}}};
        for (const std::vector<std::string>& order :
             {std::vector<std::string>{"mic", "app"}, std::vector<std::string>{"app", "mic"}}) {
            SCOPED_TRACE(order.front() + " first");
            EXPECT_EQ(transcribedTracks(archive, tracks, order).at("app"), std::vector<std::string>{written});
        }
    }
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
