// Names that are also words ("hunter" and "Hunter", "rose" and "Rose"), as
// meetings say them once somebody of that name was addressed: each mention
// that stands as the name is the name, each ordinary use of the word stays
// the word, on the track that addressed the name and on the other.

#include "MirvakCore/explore/TranscriptCasing.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "MirvakCore/platform/Text.h"
#include "tests/MirvakCore/explore/CasedTracks.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// One passage said after the name was addressed. Columns: what the
// passage shows, the recogniser's words, the written passage.
struct Said {
    const char* shape;
    const char* heard;
    const char* written;
};

// A person whose name is also a word, addressed in a meeting, and what the
// meeting then says with that word. Columns: the name as written, the
// passage that addresses it as heard and as written, the other passages.
struct WordName {
    const char* name;
    const char* address;
    const char* addressed;
    std::vector<Said> said;
};

// The shapes of every name: where it stands as the name (the subject of
// "is" or "was", after "for", "from", "to" or "with", after "thank you
// (so much)", "that is all", "thank you both", in a list of names), then
// where the word has its ordinary use (after a number or a quantifier, an
// article, an adjective or a noun, as a verb, said of something).
const std::vector<WordName> wordNames{
    {"Hunter",
     "well hunter can you check the budget",
     "Well Hunter can you check the budget?",
     {
         {"subject of is", "and hunter is our designer", "And Hunter is our designer."},
         {"subject of was", "i think hunter was the lead on that project", "I think Hunter was the lead on that project."},
         {"after for", "the plan for hunter is fine", "The plan for Hunter is fine."},
         {"after from", "the draft from hunter is ready", "The draft from Hunter is ready."},
         {"after to", "please send the deck to hunter tonight", "Please send the deck to Hunter tonight."},
         {"after with", "i had a call with hunter this morning", "I had a call with Hunter this morning."},
         {"after thank you so much", "thank you so much hunter", "Thank you so much Hunter."},
         {"after thanks so much", "okay thanks so much hunter", "Okay thanks so much Hunter."},
         {"after that is all", "okay that is all hunter", "Okay that is all Hunter."},
         {"after thank you both", "thank you both hunter and marcus", "Thank you both Hunter and Marcus."},
         {"in a list", "next week hunter and alice will present", "Next week Hunter and Alice will present."},
         {"after a noun and an adjective", "he is a real bargain hunter", "He is a real bargain hunter."},
         {"after an article and a noun", "the job hunter came by", "The job hunter came by."},
         {"after an article and an adjective", "she is a keen hunter", "She is a keen hunter."},
         {"after a quantifier", "every hunter knows the rules", "Every hunter knows the rules."},
         {"after a noun", "we hired a head hunter for the role", "We hired a head hunter for the role."},
     }},
    {"Sterling",
     "so sterling what do you think about the launch",
     "So Sterling what do you think about the launch?",
     {
         {"subject of was", "and sterling was the lead on the launch", "And Sterling was the lead on the launch."},
         {"subject of is", "i think sterling is on leave today", "I think Sterling is on leave today."},
         {"after for", "the plan for sterling is fine", "The plan for Sterling is fine."},
         {"after from", "the notes from sterling are in the folder", "The notes from Sterling are in the folder."},
         {"after to", "send the figures to sterling", "Send the figures to Sterling."},
         {"after with", "i spoke with sterling yesterday", "I spoke with Sterling yesterday."},
         {"after thank you so much", "thank you so much sterling", "Thank you so much Sterling."},
         {"after that is all", "that is all sterling", "That is all Sterling."},
         {"after thank you both", "thank you both sterling and marcus", "Thank you both Sterling and Marcus."},
         {"in a list", "then alice and sterling will join", "Then Alice and Sterling will join."},
         {"said of something", "and sterling is low against the dollar", "And sterling is low against the dollar."},
         {"after a noun", "the pound sterling fell again", "The pound sterling fell again."},
         {"after in", "we pay them in sterling", "We pay them in sterling."},
         {"describing a noun", "we saw some sterling work from the team", "We saw some sterling work from the team."},
     }},
    {"Gene",
     "all right gene can you send the figures",
     "All right Gene can you send the figures?",
     {
         {"subject of is", "and gene is out today", "And Gene is out today."},
         {"subject of was", "i think gene was the owner of that", "I think Gene was the owner of that."},
         {"after for", "the plan for gene is fine", "The plan for Gene is fine."},
         {"after from", "the draft from gene is ready", "The draft from Gene is ready."},
         {"after to", "hand it over to gene", "Hand it over to Gene."},
         {"after with", "we met with gene on monday", "We met with Gene on Monday."},
         {"after thank you so much", "thank you so much gene", "Thank you so much Gene."},
         {"after that is all", "right that is all gene", "Right that is all Gene."},
         {"after thank you both", "thank you both gene and marcus", "Thank you both Gene and Marcus."},
         {"in a list", "so marcus and gene will present", "So Marcus and Gene will present."},
         {"after an article and an adjective", "it is a rare gene", "It is a rare gene."},
         {"after a determiner", "that gene is rare", "That gene is rare."},
         {"after a number", "they found one gene that explains it", "They found one gene that explains it."},
         {"after an article and a noun", "the cancer gene study is out", "The cancer gene study is out."},
         {"describing a noun", "the client works on gene therapy", "The client works on gene therapy."},
     }},
    {"Penny",
     "right penny can you book the room",
     "Right Penny can you book the room?",
     {
         {"subject of was", "and penny was right about the budget", "And Penny was right about the budget."},
         {"subject of is", "i think penny is our contact there", "I think Penny is our contact there."},
         {"after for", "the plan for penny is fine", "The plan for Penny is fine."},
         {"after from", "the notes from penny are great", "The notes from Penny are great."},
         {"after to", "send the invite to penny", "Send the invite to Penny."},
         {"after with", "i had lunch with penny", "I had lunch with Penny."},
         {"after thank you so much", "thank you so much penny", "Thank you so much Penny."},
         {"after thank you very much", "thank you very much penny", "Thank you very much Penny."},
         {"after that is all", "that is all penny", "That is all Penny."},
         {"after thank you both", "thank you both penny and marcus", "Thank you both Penny and Marcus."},
         {"in a list", "then penny and alice will present", "Then Penny and Alice will present."},
         {"after an article and an adjective", "it cost a pretty penny", "It cost a pretty penny."},
         {"after a number", "not one penny more", "Not one penny more."},
         {"after an article", "we will not spend a penny", "We will not spend a penny."},
         {"after a quantifier", "every penny counts", "Every penny counts."},
         {"after an article, then a verb", "and then the penny dropped", "And then the penny dropped."},
     }},
    {"Miles",
     "well miles can you check the route",
     "Well Miles can you check the route?",
     {
         {"subject of is", "and miles is here today", "And Miles is here today."},
         {"subject of was", "i think miles was the lead", "I think Miles was the lead."},
         {"after for", "the plan for miles is fine", "The plan for Miles is fine."},
         {"after from", "the draft from miles is ready", "The draft from Miles is ready."},
         {"after to", "we sent it to miles", "We sent it to Miles."},
         {"after with", "a call with miles at noon", "A call with Miles at noon."},
         {"after thank you so much", "thank you so much miles", "Thank you so much Miles."},
         {"after that is all", "okay that is all miles", "Okay that is all Miles."},
         {"after thank you both", "thank you both miles and marcus", "Thank you both Miles and Marcus."},
         {"in a list", "then alice and miles will present", "Then Alice and Miles will present."},
         {"after a number", "the office is two miles away", "The office is two miles away."},
         {"after a verb of motion and for", "we walked for miles", "We walked for miles."},
         {"after a noun", "we earn air miles on the trip", "We earn air miles on the trip."},
         {"after a quantifier", "we drove many miles", "We drove many miles."},
         {"after an article and an adjective", "the extra miles are worth it", "The extra miles are worth it."},
     }},
    {"Hope",
     "thanks hope can you send the notes",
     "Thanks Hope can you send the notes?",
     {
         {"subject of is", "and hope is on leave next week", "And Hope is on leave next week."},
         {"subject of was", "i think hope was the lead on it", "I think Hope was the lead on it."},
         {"after for", "the plan for hope is fine", "The plan for Hope is fine."},
         {"after from", "the notes from hope are ready", "The notes from Hope are ready."},
         {"after to", "please pass it to hope", "Please pass it to Hope."},
         {"after with", "i spoke with hope yesterday", "I spoke with Hope yesterday."},
         {"after thank you so much", "thank you so much hope", "Thank you so much Hope."},
         {"after that is all", "that is all hope", "That is all Hope."},
         {"after thank you both", "thank you both hope and marcus", "Thank you both Hope and Marcus."},
         {"in a list", "then marcus and hope will present", "Then Marcus and Hope will present."},
         {"a verb after a subject and all", "we all hope so", "We all hope so."},
         {"said of something", "but hope is not a plan", "But hope is not a plan."},
         {"after an adjective", "there is new hope for the launch", "There is new hope for the launch."},
         {"a verb after a subject", "i hope it works", "I hope it works."},
         {"after a quantifier", "and all hope is gone", "And all hope is gone."},
         {"after a verb and an adjective", "we gave them false hope", "We gave them false hope."},
     }},
    {"Mark",
     "so mark can you book the room",
     "So Mark can you book the room?",
     {
         {"subject of was", "and mark was the owner of that", "And Mark was the owner of that."},
         {"subject of is", "i think mark is away this week", "I think Mark is away this week."},
         {"after for", "the plan for mark is fine", "The plan for Mark is fine."},
         {"after from", "the draft from mark is ready", "The draft from Mark is ready."},
         {"after to", "send the notes to mark", "Send the notes to Mark."},
         {"after with", "i had a call with mark", "I had a call with Mark."},
         {"after thank you so much", "thank you so much mark", "Thank you so much Mark."},
         {"after that is all", "that is all mark", "That is all Mark."},
         {"after thank you both", "thank you both mark and marcus", "Thank you both Mark and Marcus."},
         {"in a list", "then mark and alice will present", "Then Mark and Alice will present."},
         {"after an article and a noun", "put a question mark next to it", "Put a question mark next to it."},
         {"a verb after please", "please mark the date", "Please mark the date."},
         {"a verb after a subject", "they mark it as done", "They mark it as done."},
         {"after an article and an adjective", "we hit the halfway mark", "We hit the halfway mark."},
         {"after a number", "the essay got two marks", "The essay got two marks."},
         {"after an article and a noun, plural", "the question marks are gone", "The question marks are gone."},
     }},
    {"Grace",
     "well grace what do you think about the office",
     "Well Grace what do you think about the office?",
     {
         {"subject of is", "and grace is here today", "And Grace is here today."},
         {"subject of was", "i think grace was the lead on that", "I think Grace was the lead on that."},
         {"after for", "the plan for grace is fine", "The plan for Grace is fine."},
         {"after from", "the slides from grace are great", "The slides from Grace are great."},
         {"after to", "send it to grace", "Send it to Grace."},
         {"after with", "i will meet with grace", "I will meet with Grace."},
         {"after thank you so much", "thank you so much grace", "Thank you so much Grace."},
         {"after that is all", "that is all grace", "That is all Grace."},
         {"after thank you both", "thank you both grace and marcus", "Thank you both Grace and Marcus."},
         {"in a list", "then grace and alice will present", "Then Grace and Alice will present."},
         {"said of something", "and grace is what we need", "And grace is what we need."},
         {"after a possessive and an adjective", "it was his saving grace", "It was his saving grace."},
         {"describing a noun", "we have a grace period of ten days", "We have a grace period of ten days."},
         {"after an adjective", "they took it with good grace", "They took it with good grace."},
     }},
    {"Frank",
     "hi frank can you share your screen",
     "Hi Frank can you share your screen?",
     {
         {"subject of was", "and frank was the host", "And Frank was the host."},
         {"subject of is", "i think frank is busy today", "I think Frank is busy today."},
         {"after for", "the plan for frank is fine", "The plan for Frank is fine."},
         {"after from", "the draft came from frank", "The draft came from Frank."},
         {"after to", "send the notes to frank", "Send the notes to Frank."},
         {"after with", "i met with frank", "I met with Frank."},
         {"after thank you so much", "thank you so much frank", "Thank you so much Frank."},
         {"after that is all", "that is all frank", "That is all Frank."},
         {"after thank you both", "thank you both frank and marcus", "Thank you both Frank and Marcus."},
         {"in a list", "then frank and alice will present", "Then Frank and Alice will present."},
         {"after be", "to be frank with you the numbers are late", "To be frank with you the numbers are late."},
         {"after an article, describing a noun", "we had a frank talk", "We had a frank talk."},
         {"after very", "she was very frank about it", "She was very frank about it."},
         {"after let me be", "let me be frank", "Let me be frank."},
     }},
    {"Rose",
     "okay rose what do you think about the pricing",
     "Okay Rose what do you think about the pricing?",
     {
         {"subject of is", "and rose is on holiday", "And Rose is on holiday."},
         {"subject of was", "i think rose was the owner", "I think Rose was the owner."},
         {"after for", "the plan for rose is fine", "The plan for Rose is fine."},
         {"after from", "the draft from rose is ready", "The draft from Rose is ready."},
         {"after to", "send the figures to rose", "Send the figures to Rose."},
         {"after with", "i spoke with rose", "I spoke with Rose."},
         {"after thank you so much", "thank you so much rose", "Thank you so much Rose."},
         {"after that is all", "that is all rose", "That is all Rose."},
         {"after thank you both", "thank you both rose and marcus", "Thank you both Rose and Marcus."},
         {"in a list", "then rose and alice will present", "Then Rose and Alice will present."},
         {"a verb after a noun", "and sales rose by ten percent", "And sales rose by ten percent."},
         {"a verb after a noun, then again", "prices rose again", "Prices rose again."},
         {"a verb after an article and a noun", "the costs rose sharply", "The costs rose sharply."},
         {"a verb after an article and a noun, singular", "the number rose to twenty", "The number rose to twenty."},
         {"after an article and an adjective", "the logo is a red rose", "The logo is a red rose."},
         {"a verb after a pronoun", "it rose last week", "It rose last week."},
     }},
    {"Bill",
     "right bill can you send the invoice",
     "Right Bill can you send the invoice?",
     {
         {"subject of is", "and bill is our lead", "And Bill is our lead."},
         {"subject of was", "i think bill was the owner", "I think Bill was the owner."},
         {"after for", "the plan for bill is fine", "The plan for Bill is fine."},
         {"after from", "the draft from bill is ready", "The draft from Bill is ready."},
         {"after to", "send the invoice to bill", "Send the invoice to Bill."},
         {"after with", "a call with bill at noon", "A call with Bill at noon."},
         {"after thank you so much", "thank you so much bill", "Thank you so much Bill."},
         {"after that is all", "that is all bill", "That is all Bill."},
         {"after thank you both", "thank you both bill and marcus", "Thank you both Bill and Marcus."},
         {"in a list", "then bill and alice will present", "Then Bill and Alice will present."},
         {"after an article and a noun", "the phone bill is late", "The phone bill is late."},
         {"a verb after a modal", "we should bill them monthly", "We should bill them monthly."},
         {"a verb after a modal, before an article", "we will bill the client", "We will bill the client."},
         {"after an article and an adjective", "the final bill came in", "The final bill came in."},
         {"after a verb and an article", "please pay the bill by friday", "Please pay the bill by Friday."},
         {"after a number and a noun", "a ten dollar bill", "A ten dollar bill."},
     }},
    {"Will",
     "hi will can you hear us",
     "Hi Will can you hear us?",
     {
         {"subject of is", "and will is on leave", "And Will is on leave."},
         {"after for", "the plan for will is fine", "The plan for Will is fine."},
         {"after from", "the draft from will is ready", "The draft from Will is ready."},
         {"after to", "send it to will", "Send it to Will."},
         {"after with", "a call with will at noon", "A call with Will at noon."},
         {"after thank you so much", "thank you so much will", "Thank you so much Will."},
         {"after that is all", "that is all will", "That is all Will."},
         {"after thank you both", "thank you both will and marcus", "Thank you both Will and Marcus."},
         {"in a list", "then marcus and will are next", "Then Marcus and Will are next."},
         {"a modal after a pronoun", "we will ship it", "We will ship it."},
         {"a modal after a noun", "things will change", "Things will change."},
         {"after an article", "the will to win is there", "The will to win is there."},
         {"after an adjective", "it is a matter of free will", "It is a matter of free will."},
         {"a modal, then be", "it will be fine", "It will be fine."},
     }},
    {"Jay",
     "so jay can you walk us through the design",
     "So Jay can you walk us through the design?",
     {
         {"subject of is", "and jay is here today", "And Jay is here today."},
         {"subject of was", "i think jay was the designer", "I think Jay was the designer."},
         {"after for", "the plan for jay is fine", "The plan for Jay is fine."},
         {"after from", "the draft from jay is ready", "The draft from Jay is ready."},
         {"after to", "send the notes to jay", "Send the notes to Jay."},
         {"after with", "i had a call with jay", "I had a call with Jay."},
         {"after thank you so much", "thank you so much jay", "Thank you so much Jay."},
         {"after that is all", "that is all jay", "That is all Jay."},
         {"after thank you both", "thank you both jay and marcus", "Thank you both Jay and Marcus."},
         {"in a list", "then jay and alice will present", "Then Jay and Alice will present."},
         {"after an article and an adjective", "we saw a blue jay outside", "We saw a blue jay outside."},
         {"after an article", "the jay on the logo is new", "The jay on the logo is new."},
     }},
    {"Chase",
     "well chase can you send us the report",
     "Well Chase can you send us the report?",
     {
         {"subject of was", "and chase was the lead", "And Chase was the lead."},
         {"subject of is", "i think chase is away today", "I think Chase is away today."},
         {"after for", "the plan for chase is fine", "The plan for Chase is fine."},
         {"after from", "the draft from chase is ready", "The draft from Chase is ready."},
         {"after to", "send the notes to chase", "Send the notes to Chase."},
         {"after with", "a call with chase at noon", "A call with Chase at noon."},
         {"after thank you so much", "thank you so much chase", "Thank you so much Chase."},
         {"after that is all", "that is all chase", "That is all Chase."},
         {"after thank you both", "thank you both chase and marcus", "Thank you both Chase and Marcus."},
         {"in a list", "then chase and alice will present", "Then Chase and Alice will present."},
         {"a verb after let's", "let's chase up the order", "Let's chase up the order."},
         {"a verb after to", "we need to chase the supplier", "We need to chase the supplier."},
         {"after an article and nouns", "it was a wild goose chase", "It was a wild goose chase."},
         {"after an article and a noun", "there was a car chase on the news", "There was a car chase on the news."},
     }},
};

// How a written passage errs against the one expected, word by word: a
// name written in lower case, or a word written as a name.
struct CasingErrors {
    int namesLowered = 0;
    int wordsCased = 0;
};

bool holdsCapital(const std::string& word) {
    return text::folded(word) != word;
}

void countErrors(const std::string& written, const std::string& expected, CasingErrors& errors) {
    const auto words = [](const std::string& passage) {
        std::vector<std::string> result;
        for (std::size_t at = 0; at < passage.size();) {
            const std::size_t space = std::min(passage.find(' ', at), passage.size());
            result.push_back(passage.substr(at, space - at));
            at = space + 1;
        }
        return result;
    };
    const std::vector<std::string> got = words(written);
    const std::vector<std::string> want = words(expected);
    for (std::size_t index = 0; index < got.size() && index < want.size(); ++index) {
        if (holdsCapital(want[index]) && !holdsCapital(got[index])) {
            ++errors.namesLowered;
        } else if (!holdsCapital(want[index]) && holdsCapital(got[index])) {
            ++errors.wordsCased;
        }
    }
}

// Each passage of the table said after its name was addressed, four ways:
// on the same track; on the other track, whose passages are all of the
// name's, cased after the addressing one (knowing the name) or before it
// (then given the names copy); and through the names copy alone, written
// into the passage as the casing wrote it without the name. Both counts
// are printed; each way must write every passage as the table does, and a
// copy changes only the name's own word.
TEST(WordNameCasing, AnAddressedWordNameIsTheNameWhereItStandsAsOneAndTheWordElsewhere) {
    const EnglishWordList& list = EnglishWordList::system();
    ASSERT_FALSE(list.empty()) << "hunspell-en-us is in scripts/debian-packages.txt";
    const TranscriptCasing casing(list, {});
    test::TemporaryFolder folder;
    const Archive archive(folder.path() / "Library");
    std::map<std::string, CasingErrors> errors;
    const auto check = [&](const char* way, const std::string& written, const std::string& expected) {
        SCOPED_TRACE(way);
        EXPECT_EQ(written, expected);
        countErrors(written, expected, errors[way]);
    };
    for (const WordName& person : wordNames) {
        SCOPED_TRACE(person.name);
        EXPECT_EQ(casing.passage(person.address), person.addressed);
        std::vector<std::string> heard;
        for (const Said& said : person.said) {
            heard.emplace_back(said.heard);
        }
        const std::map<std::string, std::vector<std::string>> tracks{{"mic", {person.address}}, {"app", heard}};
        const auto addressedFirst = test::transcribedTracks(archive, tracks, {"mic", "app"});
        const auto addressedSecond = test::transcribedTracks(archive, tracks, {"app", "mic"});
        for (const auto* written : {&addressedFirst, &addressedSecond}) {
            EXPECT_EQ(written->at("mic"), std::vector<std::string>{person.addressed});
            ASSERT_EQ(written->at("app").size(), person.said.size());
        }
        for (std::size_t index = 0; index < person.said.size(); ++index) {
            const Said& said = person.said[index];
            SCOPED_TRACE(said.shape);
            std::vector<TranscriptUtterance> utterances{{"u1", 0, 1, person.address, std::nullopt, std::nullopt},
                                                        {"u2", 1, 2, said.heard, std::nullopt, std::nullopt}};
            casing.apply(utterances);
            EXPECT_EQ(utterances[0].text, person.addressed);
            check("same track", utterances[1].text, said.written);
            std::vector<TranscriptUtterance> again = utterances;
            casing.apply(again);
            EXPECT_EQ(again, utterances);

            check("other track, stored second", addressedFirst.at("app")[index], said.written);
            check("other track, stored first", addressedSecond.at("app")[index], said.written);

            // The copy changes the name's own word only, and only where it
            // stands as the name.
            std::vector<TranscriptUtterance> copied{
                {"u1", 0, 1, casing.passage(said.heard), std::nullopt, std::nullopt}};
            const std::string before = copied[0].text;
            TranscriptCasing::writeNames(list, {person.name}, copied);
            check("names copy", copied[0].text, said.written);
            const std::string folded = text::folded(person.name);
            for (std::size_t at = 0, end = 0; at < before.size(); at = end + 1) {
                end = std::min(before.find(' ', at), before.size());
                const std::string was = before.substr(at, end - at);
                const std::string is = copied[0].text.substr(std::min(at, copied[0].text.size()), end - at);
                if (was != is) {
                    EXPECT_EQ(text::folded(was).substr(0, folded.size()), folded) << copied[0].text;
                }
            }
        }
    }
    CasingErrors total;
    for (const auto& [way, counted] : errors) {
        std::cout << way << ": " << counted.namesLowered << " names lowered, " << counted.wordsCased
                  << " words cased\n";
        total.namesLowered += counted.namesLowered;
        total.wordsCased += counted.wordsCased;
    }
    std::cout << "in all: " << total.namesLowered << " names lowered, " << total.wordsCased << " words cased\n";
    EXPECT_EQ(total.namesLowered, 0);
    EXPECT_EQ(total.wordsCased, 0);
}

} // namespace
} // namespace mirvak
