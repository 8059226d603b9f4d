/*
 * Checks the directory of people met in meetings: who counts as a person, which spellings are one
 * person, and what each entry holds. Most tests build meetings by hand with their features given
 * and call people, which makes the corpus and hands it to the build. The tests on names as heard
 * go through heardLibrary instead, where the text is first written with capitals and the names are
 * then found in it. The last tests look at moments, the shared records of a said line: the
 * directory holds pointers to them, so both their content and their identity are compared.
 */
#include "MirvakCore/explore/PeopleDirectory.h"

#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/explore/GlossaryBuilder.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/explore/TranscriptCasing.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/MirvakCore/explore/BoardMeetings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace mirvak {
namespace {

using namespace boards;
using Role = ExplorePerson::Role;
using Names = std::set<std::string, std::less<>>;

// Passes no entity index, so the build has to make do with the corpus alone; a test with an index
// calls the build itself.
std::vector<ExplorePerson> people(const std::vector<ExploreMeeting>& meetings, const Names& selfNames = {},
                                  std::int64_t termLimit = 8) {
    return PeopleDirectory::build(ExploreCorpus::of(meetings, {}), nullptr, selfNames, termLimit);
}

std::vector<std::string> keys(const std::vector<ExplorePerson>& found) {
    std::vector<std::string> result;
    for (const ExplorePerson& person : found) {
        result.push_back(person.key);
    }
    std::sort(result.begin(), result.end());
    return result;
}

// The pointer leads into found and holds only while that vector lives and is unchanged. It is null
// when the key is missing, so callers check the keys first; the key is the folded name, as in ana
// costa for Ana Costa.
const ExplorePerson* named(const std::vector<ExplorePerson>& found, std::string_view key) {
    const auto person = std::find_if(found.begin(), found.end(), [key](const auto& p) { return p.key == key; });
    return person == found.end() ? nullptr : &*person;
}

// Moments are held by pointer, and two directories may hold equal moments at different addresses.
// Copying the values out lets them be compared by content, with an empty moment in place of a
// null.
std::vector<ExploreMoment> valuesOf(const std::vector<ExplorePerson::Moment>& moments) {
    std::vector<ExploreMoment> result;
    for (const ExplorePerson::Moment& moment : moments) {
        result.push_back(moment ? *moment : ExploreMoment{});
    }
    return result;
}

// Eight words, enough to be taken as a person's best line, which needs six.
constexpr const char* line = "We should move the launch to March then.";

TEST(PeopleDirectory, TheUserAndPlaceholdersAreNobody) {
    const ExploreMeeting meeting =
        Fields("m", day,
               {said("You", 0, 5, line), said("Others", 6, 9, line), said("Speaker 2", 10, 12, line),
                said("Maria Souza", 13, 15, line), said("Ana", 16, 18, line)})
            .attendees({invited("Maria (phone)"), invited("Bea")})
            .made();
    // The self name maria takes out Maria Souza, who spoke, and Maria (phone), who was invited, as
    // both begin with that word. You, Others and Speaker 2 stay out in either call.
    EXPECT_EQ(keys(people({meeting}, {"maria"})), (std::vector<std::string>{"ana", "bea"}));
    EXPECT_EQ(keys(people({meeting})), (std::vector<std::string>{"ana", "bea", "maria (phone)", "maria souza"}));
}

// Words are compared whole: Broomfield holds the letters of room and stays a person, while Room 4
// does not. Conference-Room B shows that a hyphen ends a word.
TEST(PeopleDirectory, RoomsResourcesAndBotsAreNoAttendees) {
    // name                      a person
    const std::vector<std::pair<const char*, bool>> cases = {
        {"Rosalia Mendes", true},
        {"Harry Potter", true},
        {"Ann Broomfield", true},
        {"Fathomson", true},
        {"Sala Azul", false},
        {"Room 4", false},
        {"Conference-Room B", false},
        {"Notetaker", false},
        {"Fireflies Notetaker", false},
        {"Otter Assistant", false},
        {"Read.ai meeting notes", false},
        {"Note Taker", false},
        {"Team calendar", false},
        {"Resource: projector", false},
    };
    for (const auto& [name, kept] : cases) {
        SCOPED_TRACE(name);
        const auto found = people({Fields("m", day).attendees({invited(name)}).made()});
        EXPECT_EQ(found.size(), kept ? 1u : 0u);
    }
}

TEST(PeopleDirectory, AttendeesAndSpeakersMeetUnderOneName) {
    // Labels are compared after trimming and folding, so the invitation of ana costa joins the
    // speaker Ana Costa. A missing or blank name falls back to the part of the address before the
    // host: joao.pereira, and bia with its leading sign dropped. An invitation with neither gives
    // nobody.
    const ExploreMeeting meeting =
        Fields("m", day, {said("Ana Costa", 0, 30, line), said("You", 30, 90, line)})
            .attendees({invited(" ana costa\n", "ana@example.com"), invited(std::nullopt, "joao.pereira@example.com"),
                        invited("  ", "@bia@example.com"), invited(std::nullopt), invited("Bo")})
            .made();
    const auto found = people({meeting});
    ASSERT_EQ(keys(found), (std::vector<std::string>{"ana costa", "bia", "bo", "joao.pereira"}));

    const ExplorePerson& ana = *named(found, "ana costa");
    EXPECT_EQ(ana.name, "Ana Costa") << "named by the first label, as written";
    EXPECT_EQ(ana.email, "ana@example.com");
    ASSERT_EQ(ana.appearances.size(), 1u);
    // Roles are flags, so one appearance can hold several; here the invitation and the talk of one
    // meeting make a single appearance.
    EXPECT_EQ(ana.appearances[0].roles, (Role{Role::spoke | Role::attended}));
    EXPECT_EQ(ana.appearances[0].talkSeconds, 30);
    EXPECT_EQ(ana.appearances[0].talkShare, 30.0 / 90.0) << "the user's own talk counts in the whole";

    const ExplorePerson& joao = *named(found, "joao.pereira");
    EXPECT_EQ(joao.name, "joao.pereira");
    EXPECT_EQ(joao.email, "joao.pereira@example.com");
    const ExplorePerson& bo = *named(found, "bo");
    EXPECT_EQ(bo.roles, Role{Role::attended});
    EXPECT_EQ(bo.talkSeconds, 0);
    EXPECT_EQ(bo.appearances[0].talkShare, std::nullopt);
    EXPECT_EQ(bo.appearances[0].line, nullptr);
}

// One utterance for each name, ten seconds apart, and an entity pointing to it by index, so the
// two lists have to grow together. Bo says them all and is thus a speaker in each such meeting.
ExploreMeeting mentioning(std::string id, double startedAt, std::vector<std::string> names) {
    std::vector<ExploreUtterance> utterances;
    std::vector<ExploreFeatures::Entity> entities;
    for (std::size_t n = 0; n < names.size(); ++n) {
        utterances.push_back(said("Bo", static_cast<double>(n) * 10, static_cast<double>(n) * 10 + 5,
                                  "I talked to " + names[n] + " about it"));
        entities.push_back(person(names[n], static_cast<std::int64_t>(n)));
    }
    ExploreFeatures features;
    features.entities = std::move(entities);
    return Fields(std::move(id), startedAt, std::move(utterances)).features(std::move(features)).made();
}

TEST(PeopleDirectory, MentionedNamesNeedTwoMeetingsOrThreeMentions) {
    // In the first meeting Carla is named twice, which is too few; Duda's three mentions are
    // enough in one meeting. Enzo has one mention there and one in the second meeting, so he
    // passes by meetings.
    const auto found = people({mentioning("m1", day, {"Carla", "Carla", "Duda", "Duda", "Duda", "Enzo", "Bo"}),
                               mentioning("m2", 2 * day, {"Enzo"})});
    EXPECT_EQ(keys(found), (std::vector<std::string>{"bo", "duda", "enzo"}));
    const ExplorePerson& duda = *named(found, "duda");
    EXPECT_EQ(duda.roles, Role{Role::mentioned});
    EXPECT_EQ(duda.appearances[0].mentionCount, 3);
    ASSERT_TRUE(duda.appearances[0].line);
    EXPECT_EQ(duda.appearances[0].line->text, "I talked to Duda about it") << "the first mention";
    ASSERT_EQ(duda.mentions.size(), 3u);
    // Duda is named at 20, 30 and 40 seconds. Mentions start from 40, while the appearance's line
    // above is the one at 20.
    EXPECT_GT(duda.mentions[0]->offset, duda.mentions[1]->offset) << "latest first within a meeting";
    // A speaker needs no minimum to be mentioned.
    EXPECT_EQ(named(found, "bo")->roles, (Role{Role::spoke | Role::mentioned}));
    EXPECT_EQ(named(found, "enzo")->mentions.front()->meetingID, "m2") << "newest meeting first";
}

TEST(PeopleDirectory, AFirstNameJoinsTheOnlyFullNameBeginningWithIt) {
    const ExploreMeeting silva = Fields("m3", 3 * day).attendees({invited("Maria Silva")}).made();
    const ExploreMeeting souza = Fields("m4", 4 * day).attendees({invited("Maria Souza")}).made();
    const ExploreMeeting talk = mentioning("m1", day, {"Maria", "Maria", "Maria"});

    // Three mentions of Maria would make her a person of her own. With one full name that begins
    // with it, they go to Maria Silva, who then has two meetings, the talk and the invitation.
    const auto merged = people({talk, silva});
    ASSERT_EQ(keys(merged), (std::vector<std::string>{"bo", "maria silva"}));
    EXPECT_EQ(merged[0].name, "Maria Silva");
    EXPECT_EQ(merged[0].meetingCount(), 2);
    EXPECT_EQ(merged[0].roles, (Role{Role::attended | Role::mentioned}));

    // With two full names to choose from, neither takes the mentions and Maria stays an entry of
    // her own.
    EXPECT_EQ(keys(people({talk, silva, souza})),
              (std::vector<std::string>{"bo", "maria", "maria silva", "maria souza"}));
}

// One meeting of the on-device recogniser: who spoke, who was invited and
// the passages as heard.
struct Heard {
    // Speaks all passages of the meeting; a placeholder such as Others does not become a name the
    // library knows.
    std::string speaker;
    std::vector<std::string> attendees;
    std::vector<std::string> passages;
};

// The meetings written as transcripts hold them (TranscriptCasing with the
// names the library knows) and read as Explore reads any meeting, features
// and all. Two long English lines in each let the meeting be read as
// English, as a real one is.
std::vector<ExploreMeeting> heardLibrary(const std::vector<Heard>& heard) {
    // Names are gathered from the whole library before a line is written, so an attendee of one
    // meeting also helps to write the others. Collecting them inside the loop below would make the
    // text depend on the order of the meetings.
    std::vector<std::string> known;
    for (const Heard& meeting : heard) {
        known.insert(known.end(), meeting.attendees.begin(), meeting.attendees.end());
        if (!ExploreCorpusLoader::isPlaceholderSpeaker(meeting.speaker)) {
            known.push_back(meeting.speaker);
        }
    }
    const TranscriptCasing casing(EnglishWordList::system(), known);
    std::vector<ExploreMeeting> result;
    for (std::size_t m = 0; m < heard.size(); ++m) {
        // The two long lines take indexes 0 and 1, so a case's own first passage is utterance 2,
        // at 20 seconds.
        std::vector<std::string> passages = {
            "we went over the quarterly budget and the hiring plan for the next month",
            "the team agreed that the release should wait until the tests pass on every machine"};
        passages.insert(passages.end(), heard[m].passages.begin(), heard[m].passages.end());
        std::vector<TranscriptUtterance> written;
        for (std::size_t p = 0; p < passages.size(); ++p) {
            TranscriptUtterance utterance;
            utterance.text = passages[p];
            written.push_back(utterance);
        }
        // Works on all lines of the meeting at once and changes them in place, so the utterances
        // below must be made from written and not from passages.
        casing.apply(written);
        std::vector<ExploreUtterance> utterances;
        for (std::size_t p = 0; p < written.size(); ++p) {
            const auto at = static_cast<double>(p) * 10;
            utterances.push_back(said(heard[m].speaker, at, at + 8, written[p].text));
        }
        std::vector<CalendarAttendee> attendees;
        for (const std::string& name : heard[m].attendees) {
            attendees.push_back(invited(name));
        }
        Fields fields("m" + std::to_string(m), static_cast<double>(m + 1) * day, std::move(utterances));
        fields.attendees(std::move(attendees));
        // No features are set on the fields, so the names are found by make from the text itself;
        // the hand-made entities of the other tests would pass over that step.
        result.push_back(ExploreMeeting::make(fields.meeting));
    }
    return result;
}

TEST(PeopleDirectory, TwoNamesInARowAreOnePersonOnlyWithEvidence) {
    // what the library shows | its meetings | the people (key, meetings)
    struct Case {
        const char* name;
        std::vector<Heard> meetings;
        std::vector<std::pair<std::string, std::int64_t>> expected;
    };
    // Begins with a space because it is joined to a name. It makes the second name the one being
    // spoken to, as in thanks daniel harriet can you give us the numbers first, where no mark
    // parts the thanks from the question.
    const std::string numbers = " can you give us the numbers first";
    // In the first case both names are also said alone, so each run splits: Daniel and Harriet are
    // in all four meetings and count 4 each. With Daniel Oliver invited the run is one person. The
    // lone Daniel of the last two meetings joins him, which brings him from 2 meetings to 4, while
    // a lone Oliver is a last name and stays apart with 2.
    const std::vector<Case> cases = {
        {"a thanks, then the next speaker: both names stand alone elsewhere",
         {{"Others", {}, {"thanks daniel harriet" + numbers, "ask harriet about the budget"}},
          {"Others", {}, {"thanks daniel harriet" + numbers, "ask daniel about the launch"}},
          {"Others", {}, {"thanks harriet daniel said the launch moved"}},
          {"Others", {}, {"thanks daniel harriet" + numbers}}},
         {{"daniel", 4}, {"harriet", 4}}},
        {"the first name of a run is a person even when never said alone",
         {{"Others", {}, {"thanks giulia harriet" + numbers, "ask harriet about the budget"}},
          {"Others", {}, {"thanks giulia harriet" + numbers}}},
         {{"giulia", 2}, {"harriet", 2}}},
        {"the second name is an attendee's first name",
         {{"Others", {"Harriet Thomas"}, {"thanks giulia harriet" + numbers}},
          {"Others", {}, {"thanks giulia harriet" + numbers}}},
         {{"giulia", 2}, {"harriet thomas", 2}}},
        {"the second name is a speaker",
         {{"Harriet", {}, {"we should move the launch to march then"}},
          {"Others", {}, {"thanks giulia harriet" + numbers}},
          {"Others", {}, {"thanks giulia harriet" + numbers}}},
         {{"giulia", 2}, {"harriet", 3}}},
        {"an attendee's full name stays one person and takes in the first name",
         {{"Others", {"Daniel Oliver"}, {"thanks daniel oliver" + numbers}},
          {"Others", {}, {"thanks daniel oliver" + numbers, "ask oliver about the launch"}},
          {"Others", {}, {"ask daniel about the budget", "ask oliver about the launch"}},
          {"Others", {}, {"ask daniel about the budget"}}},
         {{"daniel oliver", 4}, {"oliver", 2}}},
        {"a speaker's full name stays one person",
         {{"Harriet Thomas", {}, {"we should move the launch to march then"}},
          {"Others", {}, {"thanks harriet thomas" + numbers, "ask thomas about it"}},
          {"Others", {}, {"thanks harriet thomas" + numbers, "ask thomas about it"}}},
         {{"harriet thomas", 3}, {"thomas", 2}}},
        {"a second word never said alone makes one name, which takes in nobody",
         {{"Others", {}, {"thanks giulia dario" + numbers, "ask giulia about the budget"}},
          {"Others", {}, {"thanks giulia dario" + numbers, "ask giulia about the launch"}}},
         {{"giulia", 2}, {"giulia dario", 2}}},
        {"will order heard as willard: a capitalised word, no person",
         {{"Others", {}, {"so margaret willard the pizzas for friday", "ask margaret about the budget"}},
          {"Others", {}, {"and then margaret willard the chairs"}},
          {"Others", {}, {"ok so we willard lunch"}}},
         {{"margaret", 2}}},
        // A greeting misheard as two words written with capitals: an
        // acronym (which the analyser would also read as a first name) and
        // a word in no list of names.
        {"a greeting misheard as an acronym and a word in no list of names: nobody",
         {{"Others", {}, {"okay mia ont all", "we can start with the budget"}},
          {"Others", {}, {"okay mia ont all"}},
          {"Others", {}, {"so eva tex all of you"}},
          {"Others", {}, {"so eva tex all of you"}}},
         {}},
        {"a first name never said alone and a word in no list of names stay one name",
         {{"Others", {}, {"thanks harriet willard" + numbers}}, {"Others", {}, {"thanks harriet willard" + numbers}}},
         {{"harriet willard", 2}}},
        {"an acronym beside a speaker's name is that person",
         {{"Mia Ont", {}, {"we should move the launch to march then"}},
          {"Others", {}, {"okay mia ont all"}},
          {"Others", {}, {"okay mia ont all"}}},
         {{"mia ont", 3}}},
    };
    // The casing leans on the system's word list. Stopping here when it is empty names the cause,
    // where the cases below could fail one by one with wrong names.
    ASSERT_FALSE(EnglishWordList::system().empty()) << "hunspell-en-us is in scripts/debian-packages.txt";
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<std::pair<std::string, std::int64_t>> found;
        for (const ExplorePerson& person : people(heardLibrary(item.meetings))) {
            found.emplace_back(person.key, person.meetingCount());
        }
        // The directory is ordered by meetings and recency, the expected pairs by key.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, item.expected);
    }
}

// Names read from heard meetings: an employer the tagger knows as a
// surname, said in each phrasing that makes it one, is in the Glossary as
// an organisation and not in People; a greeting misheard as capitals is
// nobody; the people said by name are there. Columns: what the library
// shows, its meetings, the people (key, meetings), the glossary's
// organisations.
TEST(PeopleDirectory, EmployersAndMisheardGreetingsAreNobody) {
    struct Case {
        const char* name;
        std::vector<Heard> meetings;
        std::vector<std::pair<std::string, std::int64_t>> people;
        std::set<std::string> organisations;
    };
    // Four phrasings mark Disney as an employer: working there, joining it, its having a team, its
    // signing a contract. The fifth line thanks Brendan, so a person has to come out of the same
    // meeting that yields the organisation.
    const std::vector<std::string> employer{
        "brendan works at disney so he knows the market there", "he joined disney last year",
        "disney's team will help", "disney signed the contract last week", "thanks brendan that helps"};
    // The kind is decided over the whole library. Two bare mentions of Campbell in a fifth meeting
    // do not outweigh cues in four others, so it stays an organisation. Once Goldman is thanked,
    // or Sarah Goldman is invited, one cue is not enough and the bare mentions count for a person:
    // three meetings in the first case and two in the second, where Sarah's own meeting is hers
    // alone.
    const std::vector<Case> cases = {
        {"every phrasing in two meetings",
         {{"Others", {}, employer}, {"Others", {}, employer}},
         {{"brendan", 2}},
         {"Disney"}},
        {"only where somebody works, in four meetings",
         {{"Others", {}, {employer[0]}},
          {"Others", {}, {employer[0]}},
          {"Others", {}, {employer[0]}},
          {"Others", {}, {employer[0]}}},
         {{"brendan", 4}},
         {"Disney"}},
        // The library knows a person of that name: the person's mentions
        // outvote the other meeting's organisation.
        {"the employer is a speaker's name in one meeting",
         {{"Walt Disney", {}, employer}, {"Others", {}, employer}},
         {{"brendan", 2}, {"disney", 2}, {"walt disney", 1}},
         {}},
        {"a greeting misheard in capitals",
         {{"Others", {}, {"sam que all i will send the notes"}}, {"Others", {}, {"sam que all i will send the notes"}}},
         {},
         {}},
        // Each cue in a meeting of its own; another meeting names the
        // employer twice where nothing shows what it is.
        {"cues in four meetings, two bare mentions in a fifth",
         {{"Others", {}, {"brendan works at campbell so he knows the market there"}},
          {"Others", {}, {"campbell's team will help with the launch"}},
          {"Others", {}, {"he joined campbell last year"}},
          {"Others", {}, {"campbell signed the contract last week"}},
          {"Others", {}, {"brendan works out campbell", "the numbers for campbell are in the report"}}},
         {{"brendan", 2}},
         {"Campbell"}},
        {"a second bare mention in one meeting",
         {{"Others", {}, {"he joined goldman last year"}},
          {"Others", {}, {"they work at goldman now"}},
          {"Others", {}, {"goldman's team will help with the launch"}},
          {"Others", {}, {"goldman signed the contract last week"}},
          {"Others", {}, {"the report for goldman is late and the numbers for goldman too"}}},
         {},
         {"Goldman"}},
        // Addressed, or invited, somewhere: the name is somebody's, and
        // the bare mentions count for the person again.
        {"the employer's name addressed in another meeting",
         {{"Others", {}, {"he joined goldman last year"}},
          {"Others", {}, {"the report for goldman is late and the numbers for goldman too"}},
          {"Others", {}, {"thanks goldman can you check the numbers"}}},
         {{"goldman", 3}},
         {}},
        {"the employer's name an attendee's in another meeting",
         {{"Others", {}, {"he joined goldman last year"}},
          {"Others", {}, {"the report for goldman is late and the numbers for goldman too"}},
          {"Others", {"Sarah Goldman"}, {"we reviewed the hiring plan"}}},
         {{"goldman", 2}, {"sarah goldman", 1}},
         {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // People and glossary read the same meetings, which is what shows that a name is on one
        // side and not on both.
        const std::vector<ExploreMeeting> meetings = heardLibrary(item.meetings);
        std::vector<std::pair<std::string, std::int64_t>> found;
        for (const ExplorePerson& person : people(meetings)) {
            found.emplace_back(person.key, person.meetingCount());
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, item.people);
        std::set<std::string> organisations;
        for (const ExploreGlossaryTerm& term : GlossaryBuilder::build(ExploreCorpus::of(meetings, {}), 50)) {
            if (term.kind == ExploreEntityKind::organization) {
                organisations.insert(term.term);
            }
        }
        EXPECT_EQ(organisations, item.organisations);
    }
}

TEST(PeopleDirectory, NamesSaidInARowAreEachMentionedWhereTheyWereSaid) {
    const auto found = people(heardLibrary({
        {"Others", {}, {"ask margaret about the budget", "thanks stefano margaret can you give us the numbers first"}},
        {"Others", {}, {"thanks stefano margaret can you give us the numbers first", "stefano said it moved"}},
    }));
    // The run stefano margaret is in both meetings, and each has one more line with one of them
    // alone: Margaret in the older, Stefano in the newer. That gives each person one meeting with
    // 2 mentions and one with 1.
    ASSERT_EQ(keys(found), (std::vector<std::string>{"margaret", "stefano"}));
    const ExplorePerson& stefano = *named(found, "stefano");
    EXPECT_EQ(stefano.name, "Stefano") << "the word as written";
    EXPECT_EQ(stefano.roles, Role{Role::mentioned});
    ASSERT_EQ(stefano.appearances.size(), 2u);
    EXPECT_EQ(stefano.appearances[0].mentionCount, 2) << "the newest meeting: the run, then alone";
    EXPECT_EQ(stefano.appearances[1].mentionCount, 1);
    const ExplorePerson& margaret = *named(found, "margaret");
    EXPECT_EQ(margaret.name, "Margaret");
    ASSERT_EQ(margaret.appearances.size(), 2u);
    EXPECT_EQ(margaret.appearances[1].mentionCount, 2);
    ASSERT_TRUE(margaret.appearances[1].line);
    // Five words are enough here: the minimum of six holds for a speaker's best line and not for
    // the line of a mention.
    EXPECT_EQ(margaret.appearances[1].line->text, "Ask Margaret about the budget.") << "the first mention";
}

TEST(PeopleDirectory, BestLinesHaveSixWordsAndAreNoGreetings) {
    // Copies the text out because the directory ends with the call. Bo is the only person and has
    // one appearance, so at(0) finds him; it throws if he is missing.
    const auto bestOf = [](std::vector<ExploreUtterance> utterances) -> std::optional<std::string> {
        const auto found = people({Fields("m", day, std::move(utterances)).made()});
        const auto& line = found.at(0).appearances.at(0).line;
        return line ? std::optional<std::string>(line->text) : std::nullopt;
    };
    EXPECT_EQ(bestOf({said("Bo", 0, 1, "one two three four five")}), std::nullopt);
    EXPECT_EQ(bestOf({said("Bo", 0, 1, "one two three four five six")}), "one two three four five six");
    // Six pieces between spaces, but the marks do not make the thanks a line, and the other line
    // is one word short.
    EXPECT_EQ(bestOf({said("Bo", 0, 1, "Thank you ! ! ! !"), said("Bo", 2, 3, "one two three four five")}),
              std::nullopt);
    // The first line has five words in spite of its text and falls short. The second and third
    // have six each, and the earlier one, which also has more letters, is the result.
    EXPECT_EQ(bestOf({said("Bo", 0, 1, "first line of six words"), said("Bo", 2, 3, "second line of six words here"),
                      said("Bo", 4, 5, "third line of six words too")}),
              "second line of six words here");
}

ExploreMeeting spokenOn(std::string id, double startedAt) {
    return Fields(std::move(id), startedAt, {said("Bo", 0, 5, line)}).made();
}

TEST(PeopleDirectory, MedianGapAndFading) {
    const auto bo = [](std::vector<double> starts) {
        std::vector<ExploreMeeting> meetings;
        for (std::size_t m = 0; m < starts.size(); ++m) {
            meetings.push_back(spokenOn("m" + std::to_string(m), starts[m]));
        }
        return people(meetings).at(0);
    };
    const double t = 1'700'000'000;

    // The gaps are 1800 and 3600 seconds and neither counts, so there is no median, and without
    // one the person is not fading even 400 days on.
    const ExplorePerson close = bo({t, t + 1800, t + 3600 + 1800});
    EXPECT_EQ(close.medianGap, std::nullopt) << "a gap of exactly an hour is dropped too";
    EXPECT_FALSE(close.isFading(Date{t + 400 * day}));

    // Gaps of 7, 7 and 8 days have the median 7. The last meeting is on day 22 and fading begins
    // 14 days later, after day 36; the bound itself is still not fading, one second past it is.
    const ExplorePerson weekly = bo({t, t + 7 * day, t + 14 * day, t + 22 * day});
    EXPECT_EQ(weekly.medianGap, 7 * day);
    EXPECT_EQ(weekly.lastSeen(), Date{t + 22 * day});
    EXPECT_EQ(weekly.firstSeen(), Date{t});
    EXPECT_FALSE(weekly.isFading(Date{t + 36 * day}));
    EXPECT_TRUE(weekly.isFading(Date{t + 36 * day + 1}));

    // With gaps of 20 and 40 days the lower median is 20, and the wait is longer too: 30 days from
    // day 60.
    const ExplorePerson slow = bo({t, t + 20 * day, t + 60 * day});
    EXPECT_EQ(slow.medianGap, 20 * day);
    EXPECT_FALSE(slow.isFading(Date{t + 90 * day}));
    EXPECT_TRUE(slow.isFading(Date{t + 90 * day + 1}));

    EXPECT_FALSE(bo({t, t + 20 * day}).isFading(Date{t + 400 * day})) << "fewer than three appearances";
}

TEST(PeopleDirectory, TopTermsNearThePersonWithoutTheFirstName) {
    // Utterances: 0 Ana, 1 Bo naming Ana, 2 Cy, 3 Cy, 4 Ana.
    const auto meetingOf = [](std::string id, double startedAt, std::map<std::string, ExploreFeatures::Term> terms) {
        ExploreFeatures features;
        features.terms = std::move(terms);
        features.entities = {person("Ana", 1)};
        return Fields(std::move(id), startedAt,
                      {said("Ana", 0, 1, line), said("Bo", 2, 3, "Ana will own it"), said("Cy", 4, 5, line),
                       said("Cy", 6, 7, line), said("Ana", 8, 9, line)})
            .features(std::move(features))
            .made();
    };
    // Pricing is in utterance 3, right before Ana speaks again in 4, and still is not hers, so the
    // reach to the next utterance belongs to mentions and not to her own talk. The term empty
    // names no utterance and is near nobody.
    const ExploreMeeting first = meetingOf("m1", day,
                                           {{"roadmap", term("roadmap", {0})},
                                            {"ana roadmap", term("ana roadmap", {0})},
                                            {"budget", term("budget", {2})},
                                            {"pricing", term("pricing", {3})},
                                            {"launch", term("launch", {4})},
                                            {"empty", term("empty", {})}});
    const ExploreMeeting second = meetingOf("m2", 2 * day, {{"roadmap", term("Roadmap", {0})}, {"hiring", term("hiring", {3})}});
    const ExploreMeeting third = meetingOf("m3", 3 * day, {{"hiring", term("hiring", {3})}});
    const auto found = people({first, second, third});
    // With three meetings in all, budget and launch score 1.099 + 0.1, about 1.20, once each.
    // Roadmap scores 0.405 + 0.1 in two meetings, about 1.01, and so comes after them although it
    // is said in more meetings. Budget goes before launch by the alphabet.
    const ExplorePerson& ana = *named(found, "ana");
    // roadmap: ln(3/2) + 0.1 twice; launch and budget (next to the mention)
    // ln(3) + 0.1 once; pricing and hiring are not near Ana; a term with
    // the first name never counts.
    // The newest meeting's spelling names a term.
    EXPECT_EQ(ana.topTerms, (std::vector<std::string>{"budget", "launch", "Roadmap"}));
    // Ana, Bo and Cy share the number of meetings and the last one, so Ana is first by name. A
    // limit below zero, as in the next check, gives no terms.
    EXPECT_EQ(people({first, second, third}, {}, 2).at(0).topTerms.size(), 2u);
    EXPECT_TRUE(people({first, second, third}, {}, -1).at(0).topTerms.empty());
}

TEST(PeopleDirectory, OpenItemsInThePersonsName) {
    const ExploreMeeting older =
        Fields("m1", day, {said("Ana", 0, 5, line)}).items({item("Send the deck", "Ana Costa")}).made();
    const ExploreMeeting newer =
        Fields("m2", 2 * day, {said("Ana", 0, 5, line)})
            .items({item("Book the room", "ANA"), item("Done already", "Ana", true), item("Review", "Bo", false, "ana"),
                    item("Other", "Anabela")})
            .made();
    const auto found = people({older, newer});
    const ExplorePerson& ana = *named(found, "ana");
    std::vector<std::string> texts;
    for (const ExploreMoment& moment : ana.openItems) {
        texts.push_back(moment.text + "/" + moment.speaker.value_or("-"));
    }
    // An item is hers through its owner or its assigned owner, folded and by the first word: Ana
    // Costa, ANA and ana all match, Anabela does not, and the done item is left out. The newer
    // meeting comes first, its items in their own order, each with the name as it was written.
    EXPECT_EQ(texts, (std::vector<std::string>{"Book the room/ANA", "Review/ana", "Send the deck/Ana Costa"}));
    EXPECT_EQ(ana.openItems[0].offset, 12);
    EXPECT_EQ(ana.openItems[0].sourceID, "app");
    EXPECT_EQ(ana.openItems[0].end, std::nullopt);
}

TEST(PeopleDirectory, OrderedByAppearancesThenRecencyThenName) {
    // Cy leads with two meetings. Al and Be were last seen on the same day and are parted by name;
    // Bo was last seen a day earlier and so comes last.
    const auto found = people({Fields("m1", day, {said("Cy", 0, 1, line), said("Bo", 2, 3, line)}).made(),
                               Fields("m2", 2 * day, {said("Cy", 0, 1, line), said("Al", 2, 3, line)}).made(),
                               Fields("m3", 2 * day, {said("Be", 0, 1, line)}).made()});
    std::vector<std::string> order;
    for (const ExplorePerson& person : found) {
        order.push_back(person.name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Cy", "Al", "Be", "Bo"}));
}

TEST(ExplorePerson, MonthlyCountsRunFromTheOldestMonth) {
    const ZonedCalendar calendar = ZonedCalendar::make("Europe/Lisbon", "en_GB");
    ExplorePerson person;
    for (const auto& [month, dayOfMonth] : std::vector<std::pair<int, int>>{{3, 31}, {4, 1}, {4, 30}, {3, 1}}) {
        ExplorePerson::Appearance appearance;
        appearance.startedAt = calendar.date(2026, month, dayOfMonth, 0).value();
        person.appearances.push_back(appearance);
    }
    person.appearances.push_back({});
    // Midnight on 1 April 2025 in Lisbon is 23:00 UTC on 31 March, because summer time is on.
    // Months reckoned in UTC would lose this appearance from the first month; the one added next,
    // an hour earlier, has to stay out.
    person.appearances.back().startedAt = calendar.date(2025, 4, 1, 0).value();
    person.appearances.push_back({});
    person.appearances.back().startedAt = calendar.date(2025, 3, 31, 23).value();

    // The month of the given day counts as a whole: 31 March is after the 15th and still counted,
    // so March 2026 has 2.
    const auto months = person.monthly(calendar.date(2026, 3, 15, 12).value(), calendar, 12);
    ASSERT_EQ(months.size(), 12u);
    EXPECT_EQ(months.front().first, calendar.date(2025, 4, 1, 0).value());
    EXPECT_EQ(months.back().first, calendar.date(2026, 3, 1, 0).value());
    EXPECT_EQ(months.front().second, 1);
    EXPECT_EQ(months.back().second, 2);
    std::int64_t total = 0;
    for (const auto& [month, count] : months) {
        total += count;
    }
    EXPECT_EQ(total, 3) << "April 2026 lies after the current month, March 2025 before the first";
    EXPECT_TRUE(person.monthly(Date{0}, calendar, 0).empty());
}

TEST(PeopleDirectory, CachedPartsGiveTheDirectoryComputedFromScratch) {
    const std::vector<std::string> names = {"Ana Costa", "Bo", "ANA COSTA", "Cy Dias", "Speaker 1", "Others"};
    const std::vector<std::string> lines = {
        "We should move the launch to March then.", "Hi", "Thank you so much everyone for joining today",
        "Maria will send the pricing deck tomorrow morning."};
    std::vector<ExploreMeeting> made;
    std::vector<ExploreMeeting> bare;
    for (int m = 0; m < 300; ++m) {
        std::vector<ExploreUtterance> utterances;
        ExploreFeatures features;
        for (int u = 0; u < 10; ++u) {
            // The speaker turns with m and u, so Ana Costa speaks in two spellings, and
            // placeholders take turns with real names.
            utterances.push_back(said(u % 4 == 3 ? "You" : names[static_cast<std::size_t>(m + u) % names.size()],
                                      u * 7.0, u * 7.0 + 1 + (m % 5), lines[static_cast<std::size_t>(m * u) % lines.size()]));
            if (u % 4 == 0) {
                features.entities.push_back(person(m % 3 == 0 ? "Maria" : "Enzo Lima", u));
            }
        }
        features.terms = {{"launch", term("launch", {0, 4})}, {"deck", term("deck", {m % 10})}, {"topic " + std::to_string(m % 17), term("topic", {1, 2})}};
        // The integer division puts two meetings on each day, an hour apart: meetings 4 and 5 are
        // both on day 2.
        Fields fields("m" + std::to_string(m), day * (m / 2) + (m % 2) * 3600, utterances);
        fields.features(features)
            .attendees({invited(names[static_cast<std::size_t>(m) % names.size()], "a@example.com"),
                        invited("Room 1"), invited(std::nullopt, "maria.silva@example.com")})
            .items({item("Send the deck", m % 2 == 0 ? "Ana" : "cy dias", m % 3 == 0)});
        made.push_back(fields.made());
        bare.push_back(fields.bare());
    }
    const ExploreCorpus cached(ExploreCorpus::of(made, {}));
    const ExploreCorpus scratch(ExploreCorpus::of(bare, {}));
    const ExploreEntityIndex index(cached);
    // This side has the meetings' cached parts and an index made beforehand, the other neither, so
    // one comparison covers both shortcuts.
    const auto fromParts = PeopleDirectory::build(cached, &index, {"you"}, 8);
    EXPECT_GE(fromParts.size(), 4u);
    EXPECT_EQ(fromParts, PeopleDirectory::build(scratch, nullptr, {"you"}, 8));
}

// Many meetings, several starting together, utterances starting together,
// one person spoken, invited and mentioned in three spellings, mentions out
// of utterance order: each person's appearances (with their roles) and
// mentions are the ones a plain walk of the corpus in its order gives,
// whose mentions are the first three of each meeting's, stable-sorted
// newest meeting and latest moment first.
TEST(PeopleDirectory, AppearancesAndMentionsEqualAPlainWalkInCorpusOrder) {
    const std::vector<std::string> spellings = {"Maria Silva", "maria silva", "MARIA SILVA", "Ana Costa", "ANA COSTA"};
    std::vector<ExploreMeeting> made;
    for (int m = 0; m < 400; ++m) {
        std::vector<ExploreUtterance> utterances;
        ExploreFeatures features;
        for (int u = 0; u < 8; ++u) {
            // Utterances start in pairs, 0 and 1 at 0 seconds, 2 and 3 at 10, so sorting by time
            // leaves ties between moments of one meeting.
            const double start = 10.0 * (u / 2);
            utterances.push_back(said(u % 3 == 0 ? spellings[static_cast<std::size_t>(m + u) % spellings.size()] : "You",
                                      start, start + 4, "Line " + std::to_string(u) + " of the meeting"));
        }
        for (int k = 0; k < (m % 5); ++k) {
            // The utterance index falls by one with each k, modulo 8. In meeting 4 the entities
            // point to 4, 3, 2 and 1, against the order of the talk.
            features.entities.push_back(
                person(spellings[static_cast<std::size_t>(m + k) % spellings.size()], (7 * k + m) % 8));
        }
        // Three meetings in a row share a start, so their order has to come from the corpus.
        Fields fields("m" + std::to_string(m), day * (m / 3), utterances);
        fields.features(features).attendees({invited(m % 4 == 0 ? "Maria Silva" : "ana costa")});
        made.push_back(fields.made());
    }
    const ExploreCorpus corpus = ExploreCorpus::of(made, {});
    const auto found = PeopleDirectory::build(corpus, nullptr, {"you"}, 8);
    ASSERT_EQ(keys(found), (std::vector<std::string>{"ana costa", "maria silva"}));
    for (const ExplorePerson& person : found) {
        SCOPED_TRACE(person.key);
        std::vector<std::pair<std::string, Role>> appearances;
        std::vector<ExploreMoment> mentions;
        for (const auto& meeting : corpus.meetings()) {
            Role roles;
            for (const ExploreUtterance& utterance : meeting->utterances) {
                // Folding brings the three spellings of Maria Silva to one key; the user's own
                // lines are skipped as they make no entry.
                if (!utterance.isMine && KeywordTrackers::fold(utterance.speaker) == person.key) {
                    roles.insert(Role::spoke);
                }
            }
            for (const CalendarAttendee& attendee : meeting->attendees) {
                if (KeywordTrackers::fold(attendee.name.value_or("")) == person.key) {
                    roles.insert(Role::attended);
                }
            }
            std::size_t taken = 0;
            for (const ExploreFeatures::Entity& entity : meeting->features.entities) {
                if (KeywordTrackers::fold(entity.text) == person.key) {
                    roles.insert(Role::mentioned);
                    // The first three are taken in the order of the entities and only then sorted.
                    // Sorting first would pick the three latest moments, which is another set once
                    // a meeting names someone more than three times.
                    if (taken++ < 3) {
                        mentions.push_back(
                            ExploreMoment::of(*meeting, meeting->utterances[static_cast<std::size_t>(entity.utterance)]));
                    }
                }
            }
            if (roles != Role{}) {
                appearances.emplace_back(meeting->id, roles);
            }
        }
        // Equal starts and equal offsets both occur, and a stable sort keeps those moments in the
        // order of the walk. With a plain sort the expected list would not be fixed.
        std::stable_sort(mentions.begin(), mentions.end(), [](const ExploreMoment& a, const ExploreMoment& b) {
            if (a.meetingStartedAt != b.meetingStartedAt) {
                return b.meetingStartedAt < a.meetingStartedAt;
            }
            return b.offset < a.offset;
        });
        std::vector<std::pair<std::string, Role>> actual;
        for (const auto& appearance : person.appearances) {
            actual.emplace_back(appearance.meetingID, appearance.roles);
        }
        EXPECT_EQ(actual, appearances);
        EXPECT_FALSE(person.mentions.empty());
        EXPECT_EQ(valuesOf(person.mentions), mentions);
    }
}

// Every line and mention of the directory: the person, the meeting's id and
// the moment.
struct Shown {
    std::string person;
    std::string meeting;
    // Kept as the pointer the directory holds, so a test can ask whether two entries share one
    // moment and not only whether they look alike.
    ExplorePerson::Moment moment;
};

// The order matters to callers, who compare by index: for each person the lines, in the order of
// the appearances, then the mentions. An appearance without a line adds nothing; a null mention
// adds an entry with an empty meeting id, so a check on the moment can catch it.
std::vector<Shown> shownMoments(const std::vector<ExplorePerson>& found) {
    std::vector<Shown> result;
    for (const ExplorePerson& person : found) {
        for (const ExplorePerson::Appearance& appearance : person.appearances) {
            if (appearance.line) {
                result.push_back({person.key, appearance.meetingID, appearance.line});
            }
        }
        for (const ExplorePerson::Moment& mention : person.mentions) {
            result.push_back({person.key, mention ? mention->meetingID : "", mention});
        }
    }
    return result;
}

// The moment of the utterance of `corpus` the shown moment names, as a
// plain ExploreMoment::of of the meeting as it is now gives it.
std::optional<ExploreMoment> plainMoment(const ExploreCorpus& corpus, const Shown& shown) {
    // Finds the utterance by its start, compared exactly, which works since a moment's offset is
    // that start unchanged. The first match wins, so utterances of one meeting must not start
    // together, and the shown moment must not be null.
    for (const auto& meeting : corpus.meetings()) {
        if (meeting->id != shown.meeting) {
            continue;
        }
        for (const ExploreUtterance& utterance : meeting->utterances) {
            if (utterance.start == shown.moment->offset) {
                return ExploreMoment::of(*meeting, utterance);
            }
        }
    }
    return std::nullopt;
}

// Bo says one line naming Carla Dias and Enzo Lima, who are named again in
// a second meeting, where Enzo is taken for an organisation (the index
// still calls him a person, so the meeting's parts hold no moment of that
// line): Bo's best line and Carla's and Enzo's mention and line are the
// moment of that one utterance, and the moment the build makes itself
// equals the others.
TEST(PeopleDirectory, PeopleNamedInOneUtteranceShareItsMoment) {
    const std::string both = "Carla Dias and Enzo Lima will present the launch plan";
    ExploreFeatures first;
    first.entities = {person("Carla Dias", 0), person("Enzo Lima", 0)};
    ExploreFeatures second;
    second.entities = {person("Carla Dias", 1),
                       ExploreFeatures::Entity{"Enzo Lima", ExploreEntityKind::organization, 2}};
    const ExploreCorpus corpus = ExploreCorpus::of(
        {Fields("m1", day, {said("Bo", 0, 4, both), said("You", 5, 6, "Sounds good to me")}).features(first).made(),
         Fields("m2", 2 * day,
                {said("Bo", 0, 2, "Hi"), said("You", 3, 9, "I asked Carla Dias"), said("You", 10, 12, "Enzo Lima agreed")})
             .features(second)
             .made()},
        {});
    const auto found = PeopleDirectory::build(corpus, nullptr, {"you"}, 8);
    ASSERT_EQ(keys(found), (std::vector<std::string>{"bo", "carla dias", "enzo lima"}));
    // Takes the meeting by id and not by position, so the expected rows do not depend on how the
    // corpus orders its meetings. The id must be m1 or m2.
    const auto utterance = [&corpus](std::string_view id, std::size_t u) {
        const auto& meeting = **std::find_if(corpus.meetings().begin(), corpus.meetings().end(),
                                             [id](const auto& m) { return m->id == id; });
        return ExploreMoment::of(meeting, meeting.utterances.at(u));
    };
    // person, meeting, utterance: the lines newest meeting first, then the
    // mentions
    const std::vector<std::tuple<std::string, std::string, std::size_t>> expected = {
        {"bo", "m1", 0},
        {"carla dias", "m2", 1},
        {"carla dias", "m1", 0},
        {"carla dias", "m2", 1},
        {"carla dias", "m1", 0},
        {"enzo lima", "m2", 2},
        {"enzo lima", "m1", 0},
        {"enzo lima", "m2", 2},
        {"enzo lima", "m1", 0},
    };
    const std::vector<Shown> shown = shownMoments(found);
    // Has to stop the test when it fails, because the loop indexes both lists. Bo gives one entry
    // and not two: the greeting Hi in the second meeting is too short for a line.
    ASSERT_EQ(shown.size(), expected.size());
    std::set<const ExploreMoment*> ofTheLine;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const auto& [person, meeting, u] = expected[k];
        SCOPED_TRACE(person + " in " + meeting);
        EXPECT_EQ(shown[k].person, person);
        ASSERT_TRUE(shown[k].moment);
        EXPECT_EQ(*shown[k].moment, utterance(meeting, u));
        // Five entries come from that line: one of Bo's and two each of Carla and Enzo. The set
        // holds addresses, so equal copies would count apart.
        if (meeting == "m1") {
            ofTheLine.insert(shown[k].moment.get());
        }
    }
    EXPECT_EQ(ofTheLine.size(), 1u) << "one moment of Bo's line, made once with the meeting";
}

// A meeting that changes after a build (another start, another text of a
// line) is made again, as the corpus loader does, and the corpus it was
// in goes: the directory built before keeps the moments of what it said
// then, which outlive the meeting that made them, and a directory built
// after shows the lines as they are now.
TEST(PeopleDirectory, AMeetingChangedAfterABuildLeavesTheEarlierDirectoryAsItWas) {
    ExploreFeatures features;
    features.entities = {person("Carla Dias", 0), person("Carla Dias", 1), person("Carla Dias", 1)};
    Fields fields("m1", day,
                  {said("Bo", 0, 4, "Carla Dias will present the launch plan today"),
                   said("Cy", 5, 9, "Carla Dias asked for the pricing numbers first")});
    fields.features(features);
    // Both live outside the block, so the earlier directory is read after its corpus has gone. The
    // expected moments are copies, which owe nothing to that corpus or to the directory.
    std::vector<ExplorePerson> built;
    std::vector<ExploreMoment> then;
    {
        const ExploreCorpus before = ExploreCorpus::of({fields.made()}, {});
        built = PeopleDirectory::build(before, nullptr, {}, 8);
        for (const Shown& moment : shownMoments(built)) {
            then.push_back(*plainMoment(before, moment));
        }
    }
    ASSERT_EQ(then.size(), 6u) << "a line each for Bo, Cy and Carla, and her three mentions";

    fields.meeting.startedAt = Date{3 * day};
    // The new text still begins with Carla Dias, as the entities go on pointing to utterances 0
    // and 1.
    fields.meeting.utterances[0].text = "Carla Dias moved the launch plan to the next quarter";
    const ExploreCorpus after = ExploreCorpus::of({fields.made()}, {});
    const auto rebuilt = PeopleDirectory::build(after, nullptr, {}, 8);
    ASSERT_EQ(keys(rebuilt), (std::vector<std::string>{"bo", "carla dias", "cy"}));
    const std::vector<Shown> now = shownMoments(rebuilt);
    ASSERT_EQ(now.size(), then.size());
    const std::vector<Shown> kept = shownMoments(built);
    for (std::size_t k = 0; k < now.size(); ++k) {
        SCOPED_TRACE(now[k].person);
        EXPECT_EQ(*kept[k].moment, then[k]) << "the earlier directory";
        EXPECT_EQ(*now[k].moment, plainMoment(after, now[k]));
        EXPECT_EQ(now[k].moment->meetingStartedAt, Date{3 * day});
    }
    EXPECT_EQ(rebuilt, PeopleDirectory::build(ExploreCorpus::of({fields.bare()}, {}), nullptr, {}, 8))
        << "the same as from scratch";
}

} // namespace
} // namespace mirvak
