/*
 * Pins down the language rules behind explore features: splitting text into words and sentences,
 * judging single words, and turning a meeting's utterances into terms and entities. Small helpers
 * build utterances, and tables of sentences then run through the feature extraction, with
 * assertions on language, terms, kinds and mention order. Two tests feed pseudo-random text to the
 * fast ASCII paths and compare the answers with a slower reference. The last test runs the
 * extraction on many threads while the shared tagger pool is being trimmed, and expects the
 * results of a single-threaded run.
 */
#include "MirvakCore/artifacts/StopWords.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/explore/TranscriptCasing.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace mirvak {
namespace {

using Words = std::vector<std::string>;
using ExploreLanguage::WordSet;

TEST(ExploreLanguage, WordsAreFoldedRunsOfLettersNumbersApostrophesAndHyphens) {
    struct Case {
        const char* text;
        Words words;
    };
    const std::vector<Case> cases = {
        // text                          words
        {"Don't stop-the-music!", {"don't", "stop-the-music"}},
        {"--Hello--", {"hello"}},
        {"'a'", {}},
        {"A I x9", {"x9"}},
        {"Caf\u00E9 A\u00C7\u00C3O", {"cafe", "acao"}},
        {"don\u2019t", {"don"}},
        {"one, one; \u00BD\u00BD", {"one", "one", "\u00BD\u00BD"}},
        {"", {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text);
        EXPECT_EQ(ExploreLanguage::words(item.text), item.words);
    }
    // Unlike words, this gives a set without stop words: five words come down to cat and hat.
    EXPECT_EQ(ExploreLanguage::contentWords("the cat and the hat"), (WordSet{"cat", "hat"}));
}

// Callers can rely on at least one sentence. Text with nothing but white space comes back
// untrimmed as its own single sentence, and empty text gives one empty string.
TEST(ExploreLanguage, SentencesAreTrimmedAndNeverNone) {
    EXPECT_EQ(ExploreLanguage::sentences("We agreed. Ship it!  Really?"),
              (Words{"We agreed.", "Ship it!", "Really?"}));
    EXPECT_EQ(ExploreLanguage::sentences("no break here"), (Words{"no break here"}));
    EXPECT_EQ(ExploreLanguage::sentences(" \n\t "), (Words{" \n\t "}));
    EXPECT_EQ(ExploreLanguage::sentences(""), (Words{""}));
    // Spans count bytes, not characters, and leave out the white space around each sentence. The
    // ellipsis takes three bytes in UTF-8, so a span counted in characters would cut it short.
    const std::string text = "  First one.  Second\u2026 ";
    std::vector<std::string> spans;
    // The local string named text does not hide the namespace here, since lookup of a name before
    // :: ignores variables.
    for (const text::ByteRange& span : ExploreLanguage::sentenceSpans(text)) {
        spans.push_back(text.substr(span.begin, span.end - span.begin));
    }
    EXPECT_EQ(spans, (Words{"First one.", "Second\u2026"}));
}

// One-sentence ASCII is cut without the break iterator; the iterator must
// find the same sentences in every text of an alphabet of letters of both
// cases, digits, sentence marks, quotes, brackets, spaces and line breaks.
TEST(ExploreLanguage, SentencesAreTheBreakIteratorsSentences) {
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the reference to the general sentence rules, with no tailoring for a
    // language. The iterator is built once because the check below runs 20,000 times.
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    const auto byIcu = [&](const std::string& text) {
        breaks->setText(icu::UnicodeString::fromUTF8(text));
        std::vector<text::ByteRange> spans;
        for (int32_t begin = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
             begin = end, end = breaks->next()) {
            // ASCII: UTF-16 offsets are byte offsets.
            const std::string_view sentence = std::string_view(text).substr(begin, end - begin);
            const std::string trimmed = text::trimmed(sentence);
            // A segment of white space alone gives no span, so a blank text is expected to have
            // none, although sentences() still returns one string for it.
            if (!trimmed.empty()) {
                // The trimmed text starts with a visible character, so its first match lies just
                // past the leading white space. A segment at byte 4 reading " Hi. " trims to three
                // bytes, found at offset 1, and gives the span 5 to 8.
                const std::size_t at = static_cast<std::size_t>(begin) + sentence.find(trimmed);
                spans.push_back({at, at + trimmed.size()});
            }
        }
        return spans;
    };
    const std::string alphabet = "aZ 1.!?\"')(\t\n\r";
    // The fixed seed makes each run test the same texts, so a failure can be repeated.
    std::uint32_t state = 3;
    // A linear congruential generator on 32 unsigned bits, where overflow wraps by definition. The
    // shift drops the low bits, which repeat after very few draws. From seed 3 the first state is
    // 3310558080, the shifted value 12931867, and modulo 12 that makes a first text of 7
    // characters.
    const auto next = [&] { return (state = state * 1103515245u + 12345u) >> 8; };
    int single = 0;
    for (int k = 0; k < 20'000; ++k) {
        std::string text;
        // Lengths run from 0 to 11, so the empty text is among the cases.
        for (std::size_t length = next() % 12; length > 0; --length) {
            text.push_back(alphabet[next() % alphabet.size()]);
        }
        SCOPED_TRACE(text);
        const std::vector<text::ByteRange> spans = ExploreLanguage::sentenceSpans(text);
        ASSERT_EQ(spans, byIcu(text));
        single += spans.size() == 1 ? 1 : 0;
    }
    // Guards the test itself: without enough texts of exactly one sentence, the shortcut would
    // hardly be exercised and the comparison above would prove little.
    EXPECT_GT(single, 1000);
}

// The index is the number of shared words over the number of distinct words in both sets: a, b and
// b, c share one of three. Two empty sets would make 0 / 0, and the expected answer is 0, so they
// do not count as alike.
TEST(ExploreLanguage, OverlapIsTheJaccardIndex) {
    EXPECT_DOUBLE_EQ(ExploreLanguage::overlap({"a", "b"}, {"b", "c"}), 1.0 / 3.0);
    EXPECT_EQ(ExploreLanguage::overlap({}, {}), 0);
    EXPECT_EQ(ExploreLanguage::overlap({"a"}, {}), 0);
    EXPECT_EQ(ExploreLanguage::overlap({"a"}, {"a"}), 1);
}

// Labels match whatever their case, and with digits, underscores, hyphens or brackets around the
// word. An empty label is a placeholder, but one of three spaces is not.
TEST(ExploreLanguage, PlaceholderSpeakers) {
    for (const char* label : {"Speaker 2", "SPEAKER_00", "Falante 1", "Participante", "Guest speaker", "Guest-3",
                              "Convidado", "2 speakers", "You", "others", "", "V\u00E1rios", "(Unknown)"}) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(ExploreCorpusLoader::isPlaceholderSpeaker(label));
    }
    // A placeholder word must stand as a whole word, which spares Speakerphone, and a real name
    // beside it keeps the label real, as in Ana Speaker.
    for (const char* label : {"Lucas", "Speakerphone Room", "   ", "Ana Speaker"}) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(ExploreCorpusLoader::isPlaceholderSpeaker(label));
    }
}

TEST(ExploreLanguage, AcronymsNamesAndCapitalisedTerms) {
    // Length is judged without the plural s, and six characters are the longest allowed: ABCDEF
    // passes and ABCDEFG does not.
    for (const char* surface : {"APIs", "Q3", "2FA", "CRM", "ABCDEF"}) {
        SCOPED_TRACE(surface);
        EXPECT_TRUE(ExploreLanguage::isAcronym(surface));
    }
    // These fail for different reasons: some are on the stop list although they look like
    // acronyms, 123 has no letter, Api has lower-case letters, and s and A are too short.
    for (const char* surface : {"IT", "AI", "US", "OK", "ASAP", "ABCDEFG", "123", "Api", "s", "A"}) {
        SCOPED_TRACE(surface);
        EXPECT_FALSE(ExploreLanguage::isAcronym(surface));
    }
    EXPECT_EQ(ExploreLanguage::acronymStem("APIs"), "API");
    EXPECT_EQ(ExploreLanguage::acronymStem("Q3"), "Q3");

    // One word that is neither filler nor stop word is enough, provided the text starts with a
    // capital and has two characters or more. Ok Hello fails because neither of its words
    // qualifies.
    EXPECT_TRUE(ExploreLanguage::isPlausibleName("Maria Silva"));
    EXPECT_FALSE(ExploreLanguage::isPlausibleName("Hello"));
    EXPECT_FALSE(ExploreLanguage::isPlausibleName("Ok Hello"));
    EXPECT_FALSE(ExploreLanguage::isPlausibleName("maria"));
    EXPECT_FALSE(ExploreLanguage::isPlausibleName("M"));

    // A term needs a lower-case letter after its capital, which rules out KPI, and may hold only
    // letters and hyphens, which rules out Web3. Monday and Meeting have the right shape but are
    // on word lists.
    EXPECT_TRUE(ExploreLanguage::isCapitalizedTerm("Kubernetes"));
    EXPECT_TRUE(ExploreLanguage::isCapitalizedTerm("Or\u00E7amento-Base"));
    EXPECT_FALSE(ExploreLanguage::isCapitalizedTerm("KPI"));
    EXPECT_FALSE(ExploreLanguage::isCapitalizedTerm("Monday"));
    EXPECT_FALSE(ExploreLanguage::isCapitalizedTerm("Meeting"));
    EXPECT_FALSE(ExploreLanguage::isCapitalizedTerm("Web3"));

    // Keys are passed in folded form, without capitals or accents, as reuniao shows; the function
    // is tested here on such keys only.
    EXPECT_TRUE(ExploreLanguage::isContentKey("budget"));
    for (const char* key : {"meeting", "reuniao", "okay", "friday", "x2y", "don't", "ab", "the"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(ExploreLanguage::isContentKey(key));
    }
}

// The word rules read plain ASCII byte by byte; read character by
// character, through the public character rules, every ASCII word must get
// the same answers. The words are made of an alphabet that reaches each
// branch: both cases, digits, the plural "s", "'", "-", a space and a full
// stop.
TEST(ExploreLanguage, AsciiWordsGetTheAnswersOfTheCharacterRules) {
    using namespace ExploreLanguage;
    const auto allOf = [](const std::vector<std::string_view>& all, auto rule) {
        return std::all_of(all.begin(), all.end(), rule);
    };
    // The final s is cut only if all characters before it are upper-case: APIs gives API, while
    // Apis stays whole. For a lone s nothing stands before it, std::all_of is true on an empty
    // range, and the stem is empty.
    const auto stem = [&](std::string_view surface) {
        const auto all = characters(surface);
        const bool plural = !all.empty() && all.back() == "s" &&
                            std::all_of(all.begin(), all.end() - 1, [](std::string_view c) { return isUppercase(c); });
        return std::string(plural ? surface.substr(0, surface.size() - 1) : surface);
    };
    // The stem is looked up in the stop list, not the surface, so a plural of a listed acronym is
    // refused as well. The any_of clause keeps out plain numbers such as 09.
    const auto acronym = [&](std::string_view surface) {
        const std::string candidate = stem(surface);
        const auto all = characters(candidate);
        return all.size() >= 2 && all.size() <= 6 &&
               allOf(all, [](std::string_view c) { return isUppercase(c) || isNumber(c); }) &&
               std::any_of(all.begin(), all.end(), [](std::string_view c) { return isLetter(c); }) &&
               !acronymStopList().contains(candidate);
    };
    // The size check comes first in the condition, so front() and begin() + 1 are not reached with
    // an empty word. The word lists hold folded keys, hence the lookup with the folded form.
    const auto capitalized = [&](std::string_view surface) {
        const auto all = characters(surface);
        const std::string folded = KeywordTrackers::fold(surface);
        return all.size() >= 3 && isUppercase(all.front()) &&
               std::any_of(all.begin() + 1, all.end(), [](std::string_view c) { return isLowercase(c); }) &&
               allOf(all, [](std::string_view c) { return isLetter(c) || c == "-"; }) && !StopWords::contains(folded) &&
               !fillers().contains(folded) && !genericNouns().contains(folded) && !calendarWords().contains(folded);
    };
    const auto plausible = [&](std::string_view surface) {
        const auto all = characters(surface);
        if (all.size() < 2 || !isUppercase(all.front())) {
            return false;
        }
        // Walks the words between spaces. For "Ok Ana" the first word is bytes 0 to 2; the next
        // search starts at 3, finds no space and is capped at the size, 6, giving Ana. Then at
        // becomes 7 and the loop ends.
        for (std::size_t at = 0; at <= surface.size();) {
            const std::size_t space = std::min(surface.find(' ', at), surface.size());
            const std::string folded = KeywordTrackers::fold(surface.substr(at, space - at));
            // Where two spaces meet, or the text ends in one, space equals at and the empty word
            // is skipped. Otherwise an empty string, being on neither list, could pass for a name.
            if (space > at && !fillers().contains(folded) && !StopWords::contains(folded)) {
                return true;
            }
            at = space + 1;
        }
        return false;
    };
    const std::string alphabet = "AOPISaeknos09'- .";
    std::uint32_t state = 7;
    // Returns the full state, so each use shifts it first. Taken modulo 8 unshifted, the length
    // would depend on the low three bits alone, which repeat every eight draws.
    const auto next = [&] { return state = state * 1103515245u + 12345u; };
    int acronyms = 0;
    int terms = 0;
    int names = 0;
    for (int k = 0; k < 20'000; ++k) {
        std::string word;
        // Lengths run from 1 to 8, which goes past the six-character limit for acronyms even after
        // a plural s is cut. From seed 7 the first length is 6.
        const std::size_t length = 1 + (next() >> 8) % 8;
        for (std::size_t i = 0; i < length; ++i) {
            word.push_back(alphabet[(next() >> 8) % alphabet.size()]);
        }
        SCOPED_TRACE(word);
        // These are assertions rather than expectations, so the run stops at the first word that
        // differs, and the trace names it.
        ASSERT_EQ(acronymStem(word), stem(word));
        ASSERT_EQ(isAcronym(word), acronym(word));
        ASSERT_EQ(isPlausibleName(word), plausible(word));
        ASSERT_EQ(isCapitalizedTerm(word), capitalized(word));
        // A trailing word of one accented letter sends the text through the
        // character rules and adds no word.
        ASSERT_EQ(words(word), words(word + " \u00E9"));
        // Lower-casing and full folding may part ways on accented letters, but must agree for
        // ASCII, where there is no accent to remove.
        ASSERT_EQ(lowercased(word), KeywordTrackers::fold(word));
        acronyms += isAcronym(word) ? 1 : 0;
        terms += isCapitalizedTerm(word) ? 1 : 0;
        names += isPlausibleName(word) ? 1 : 0;
    }
    // Random words are mostly rejected, and two functions that always said no would agree
    // perfectly. These floors make sure that the accepting side is compared too.
    EXPECT_GT(acronyms, 100);
    EXPECT_GT(terms, 100);
    EXPECT_GT(names, 100);
}

// Opening quotes between a sentence end and a word are looked through, so the word still counts as
// initial. A comma on the way settles that it is not, even with a quote in between.
TEST(ExploreLanguage, SentenceStarts) {
    const std::string text = "Ship it. \u201CBudget\u201D, \"Plan\" (next) and, later";
    EXPECT_TRUE(ExploreLanguage::isSentenceInitial(text, 0));
    // The left curly quote is three bytes in UTF-8, so adding 3 to its position lands on the B of
    // Budget.
    EXPECT_TRUE(ExploreLanguage::isSentenceInitial(text, text.find("\u201CBudget") + 3)) << "after '. \u201C'";
    EXPECT_FALSE(ExploreLanguage::isSentenceInitial(text, text.find("Plan"))) << "after a comma";
    EXPECT_FALSE(ExploreLanguage::isSentenceInitial(text, text.find("later")));
    // A closing quote after the full stop must not hide the end of the sentence.
    const std::string quoted = "Done.\" Next";
    EXPECT_TRUE(ExploreLanguage::isSentenceInitial(quoted, quoted.find("Next")));
}

// The index sets both the id and a one-second slot: index 2 gives u2, running from 2 to 3. The
// speaker is Others, a placeholder label, so it brings no person's name into the meeting unless a
// test replaces it.
ExploreUtterance said(std::string text, int index = 0) {
    return ExploreUtterance{"u" + std::to_string(index), "app", static_cast<double>(index),
                            static_cast<double>(index) + 1, std::move(text), "Others", false};
}

// Repeating a sentence gives the recogniser more text to tell the language from and makes expected
// counts simple multiples. Positions run from 0 to count - 1.
std::vector<ExploreUtterance> repeated(const std::string& text, int count) {
    std::vector<ExploreUtterance> result;
    for (int i = 0; i < count; ++i) {
        result.push_back(said(text, i));
    }
    return result;
}

// The key must be given folded and, for a compound, without its joining word: orcamento marketing,
// not the surface form.
bool hasTerm(const ExploreFeatures& features, const std::string& key) {
    return features.terms.contains(key);
}

// Keeps the order in which the features list the entities, which several tests compare directly.
std::vector<ExploreFeatures::Entity> entitiesOf(const ExploreFeatures& features, ExploreEntityKind kind) {
    std::vector<ExploreFeatures::Entity> result;
    for (const ExploreFeatures::Entity& entity : features.entities) {
        if (entity.kind == kind) {
            result.push_back(entity);
        }
    }
    return result;
}

TEST(ExploreEntityKind, RawValuesTitlesAndJson) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"person", "Person"}, {"organization", "Organization"}, {"place", "Place"},
        {"acronym", "Acronym"}, {"term", "Term"}};
    // Expected names are matched to kinds by position, so the order of the list is tested as well.
    // The size assertion keeps the indexing below within range.
    ASSERT_EQ(allExploreEntityKinds.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ExploreEntityKind kind = allExploreEntityKinds[i];
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(toString(kind), expected[i].first);
        EXPECT_EQ(title(kind), expected[i].second);
        EXPECT_EQ(parseExploreEntityKind(expected[i].first), kind);
        EXPECT_EQ(json::decode<ExploreEntityKind>(nlohmann::json(kind)), kind);
    }
    // Parsing is case-sensitive and takes the raw value, not the title. An unknown name gives no
    // value here, while the JSON decoder throws.
    EXPECT_EQ(parseExploreEntityKind("Person"), std::nullopt);
    EXPECT_THROW(json::decode<ExploreEntityKind>(nlohmann::json("people")), json::DecodingError);
}

// No utterances must give default features, with no language, instead of an error.
TEST(ExploreLanguageFeatures, NothingWithoutUtterances) {
    EXPECT_EQ(ExploreLanguage::features({}), ExploreFeatures{});
}

// Both word orders occur in the English sentence, so the missing budget quarterly shows that the
// order rule rejected it, not that the words never met.
TEST(ExploreLanguageFeatures, EnglishPutsTheAdjectiveFirstPortugueseAfter) {
    const ExploreFeatures english = ExploreLanguage::features(repeated(
        "We need a quarterly budget for the new campaign and the budget quarterly must be approved by the board.", 3));
    EXPECT_EQ(english.language, "en");
    EXPECT_TRUE(hasTerm(english, "quarterly budget"));
    EXPECT_TRUE(hasTerm(english, "budget"));
    EXPECT_FALSE(hasTerm(english, "budget quarterly")) << "noun + adjective is no English term";

    const ExploreFeatures portuguese = ExploreLanguage::features(
        repeated("Precisamos aprovar a estrat\u00E9gia comercial e o or\u00E7amento de marketing com a equipe hoje.", 3));
    EXPECT_EQ(portuguese.language, "pt");
    EXPECT_TRUE(hasTerm(portuguese, "estrategia comercial")) << "noun + adjective";
    EXPECT_FALSE(hasTerm(portuguese, "comercial orcamento"));
    // The linking word de is left out of the key but kept in the surface, so display text stays
    // readable while lookups use the short form. One mention in each of three utterances gives a
    // count of 3 and positions 0, 1 and 2.
    ASSERT_TRUE(hasTerm(portuguese, "orcamento marketing"));
    EXPECT_EQ(portuguese.terms.at("orcamento marketing").surface, "or\u00E7amento de marketing");
    EXPECT_EQ(portuguese.terms.at("orcamento marketing").count, 3);
    const auto utterances = portuguese.terms.at("orcamento marketing").utterances;
    EXPECT_EQ(std::vector<std::int32_t>(utterances.begin(), utterances.end()), (std::vector<std::int32_t>{0, 1, 2}));
}

// The counterpart of the Portuguese case: nouns joined by a linking word make a term there, but
// budget of marketing must not make one in English.
TEST(ExploreLanguageFeatures, OfNounIsNoEnglishCompound) {
    const ExploreFeatures english = ExploreLanguage::features(
        repeated("The department agreed on the budget of marketing for the next quarter of the year.", 2));
    ASSERT_EQ(english.language, "en");
    EXPECT_FALSE(hasTerm(english, "budget marketing"));
}

TEST(ExploreLanguageFeatures, AcronymEntities) {
    const ExploreFeatures features = ExploreLanguage::features(
        {said("The APIs need Q3 numbers and 2FA for IT and AI, not ABCDEFG or 123 or Api.")});
    // The entity's text is the stem, so APIs is listed as API, and the order is that of the
    // sentence. IT and AI are absent because the entity path obeys the same stop list as the
    // single-word rule.
    std::vector<std::string> acronyms;
    for (const ExploreFeatures::Entity& entity : entitiesOf(features, ExploreEntityKind::acronym)) {
        acronyms.push_back(entity.text);
    }
    EXPECT_EQ(acronyms, (Words{"API", "Q3", "2FA"}));
}

TEST(ExploreLanguageFeatures, ATermKeepsTwelvePositionsAndEveryCount) {
    // Fifteen utterances go past the limit of twelve stored positions, and saying the word twice
    // in each separates the count from the positions.
    std::vector<ExploreUtterance> utterances =
        repeated("The invoice went out to the client again this afternoon, invoice attached.", 15);
    const ExploreFeatures features = ExploreLanguage::features(utterances);
    ASSERT_TRUE(hasTerm(features, "invoice"));
    const ExploreTermList::Term term = features.terms.at("invoice");
    EXPECT_EQ(term.count, 30) << "twice in each of 15 utterances";
    // An utterance is listed once even though it holds the word twice, and the first twelve are
    // kept. The count goes on to 30, so it must not be worked out from the number of positions.
    EXPECT_EQ(std::vector<std::int32_t>(term.utterances.begin(), term.utterances.end()),
              (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(ExploreLanguageFeatures, NamesJoinAndSentenceStartsAreNoTermEntities) {
    const ExploreFeatures features = ExploreLanguage::features(
        repeated("Maria Silva reviewed the roadmap. Budget matters, and we moved Budget to the cloud.", 2));
    ASSERT_EQ(features.language, "en");
    const auto people = entitiesOf(features, ExploreEntityKind::person);
    // Stops the test before front() would be called on an empty vector.
    ASSERT_FALSE(people.empty());
    EXPECT_EQ(people.front().text, "Maria Silva");
    const auto terms = entitiesOf(features, ExploreEntityKind::term);
    ASSERT_EQ(terms.size(), 2u) << "only the mid-sentence Budget, once per utterance";
    // The two rules differ on purpose: a capital at a sentence start says nothing about a name, so
    // only the second Budget is an entity. The noun count takes both, which gives 2 in each of 2
    // utterances, or 4.
    EXPECT_EQ(terms[0].text, "Budget");
    EXPECT_EQ(terms[0].utterance, 0);
    EXPECT_EQ(terms[1].utterance, 1);
    ASSERT_TRUE(hasTerm(features, "budget")) << "at a sentence start it still counts as a noun";
    EXPECT_EQ(features.terms.at("budget").count, 4);
}

TEST(ExploreLanguageFeatures, IngFormsAreTermsWhereTheyAreUsedAsNouns) {
    // The English analyser knows these words only as verb forms. Columns:
    // what the row shows, the sentence (said in three utterances so that
    // its language is told), the "-ing" word, whether it is a term.
    const struct {
        const char* name;
        const char* sentence;
        const char* word;
        bool term;
    } cases[] = {
        {"after a determiner", "We looked at the pricing for the new plan again today.", "pricing", true},
        {"after a possessive", "Our hiring has slowed down since the last quarter ended.", "hiring", true},
        {"after a preposition", "Sales asked about licensing for the schools this morning.", "licensing", true},
        {"after an adjective", "The team wants simpler billing before the launch next month.", "billing", true},
        {"before a noun", "We fixed the calendar and scheduling tools for the whole team.", "scheduling", true},
        {"opening a sentence", "Pricing is the first question in every customer call we have.", "pricing", true},
        {"after a form of be", "We are hiring two engineers for the platform team this year.", "hiring", false},
        {"a verb with its object", "They keep pricing the product too high for small shops.", "pricing", false},
    };
    // The sentence around the word decides, not the word: pricing is a term after a determiner,
    // but not where it takes the product as its object.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const ExploreFeatures features = ExploreLanguage::features(repeated(row.sentence, 3));
        ASSERT_EQ(features.language, "en");
        EXPECT_EQ(hasTerm(features, row.word), row.term);
        // Comparing with a std::string compares the characters; two const char pointers would
        // compare addresses instead.
        EXPECT_FALSE(hasTerm(features, row.word == std::string("pricing") ? "price" : "hire"))
            << "the noun is not merged with its verb";
    }
}

TEST(ExploreLanguageFeatures, OnDeviceWordsWrittenOutNamePeopleAndPlaces) {
    // What the on-device recogniser hears, written out as its transcripts
    // hold it: the names become entities as in any cased transcript.
    const TranscriptCasing casing(EnglishWordList::system(), {});
    std::vector<ExploreUtterance> utterances;
    // The input is all lower-case without punctuation, so any capital the feature extraction sees
    // was put there by the casing step.
    for (const char* heard : {"alice will fly to berlin for the customer visit",
                              "thanks bob the slides for berlin look good", "carol said the budget is fine"}) {
        utterances.push_back(said(casing.passage(heard)));
    }
    const ExploreFeatures features = ExploreLanguage::features(utterances);
    ASSERT_EQ(features.language, "en");
    Words people;
    for (const ExploreFeatures::Entity& entity : entitiesOf(features, ExploreEntityKind::person)) {
        people.push_back(entity.text);
    }
    // People are listed in the order they are heard. Berlin, said twice, must not turn up among
    // them.
    EXPECT_EQ(people, (Words{"Alice", "Bob", "Carol"}));
    // A word recognised as a person's name is taken out of the noun terms, so it does not show up
    // under both headings.
    EXPECT_FALSE(hasTerm(features, "bob"));
    EXPECT_FALSE(hasTerm(features, "alice"));
}

TEST(ExploreLanguageFeatures, PlacesAndOrganisationsByTheListAndTheSentence) {
    // One sentence of a meeting each, beside a plain English one. Columns:
    // the sentence, a name in it, the kind it is found as (none: no entity
    // of that text). A place is one of the kept list's, or one the tagger
    // reads so; an organisation is one the sentence calls so, or the
    // tagger's.
    struct Row {
        // The name is compared with the entity's whole text. That is why New has no kind in the
        // New York sentence, and Inc none beside Globex.
        const char* sentence;
        const char* name;
        std::optional<ExploreEntityKind> kind;
    };
    using enum ExploreEntityKind;
    const std::vector<Row> rows = {
        {"We opened an office in Nairobi last spring.", "Nairobi", place},
        {"The team in Berlin ships the release.", "Berlin", place},
        {"Our customers in New York want the report.", "New York", place},
        {"Our customers in New York want the report.", "New", std::nullopt},
        {"The launch in Helsinki went well.", "Helsinki", place},
        {"Our suppliers in Turkey ship the parts.", "Turkey", place},
        {"The rollout in Sao Paulo starts soon.", "Sao Paulo", place},
        {"I work at Acme and we build rockets.", "Acme", organization},
        {"She's from Initech and she runs the audit.", "Initech", organization},
        {"He worked for Vandelay Industries before.", "Vandelay Industries", organization},
        {"Globex Inc signed the contract.", "Globex", organization},
        {"Globex Inc signed the contract.", "Inc", std::nullopt},
        {"They bought the plant from Umbrella Corporation last year.", "Umbrella", organization},
        {"She's from Lisbon and she runs the audit.", "Lisbon", place},
        {"I'm calling from Google about the contract.", "Google", organization},
        // Where somebody works, a name the tagger knows as a surname.
        {"He works at Michelin so he knows the market there.", "Michelin", organization},
        {"She worked for Michelin before she joined us.", "Michelin", organization},
        // Not so named: a person's name, a name the sentence does not call
        // a company, a holiday's island, the place of a work sentence that
        // is no company.
        {"Sydney said the numbers look right.", "Sydney", person},
        {"The Acme plan is ready for review.", "Acme", term},
        {"The report from Acme arrived late.", "Acme", term},
        {"We talked about Paxos at length.", "Paxos", term},
        {"I work at home with Kubernetes.", "Kubernetes", term},
        {"We will meet again at Christmas to plan.", "Christmas", term},
        {"Nairobi was lovely this spring.", "Nairobi", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        // The second line carries none of the names in the table. It gives the recogniser enough
        // plain English, since a very short meeting may be placed in no language and would then be
        // read by other rules.
        const ExploreFeatures features = ExploreLanguage::features(
            {said(row.sentence, 0),
             said("We reviewed the quarterly budget and the project timeline with the whole team today.", 1)});
        ASSERT_EQ(features.language, "en");
        // The first entity with exactly this text decides, and the value stays empty if there is
        // none, which is what the rows without a kind expect.
        std::optional<ExploreEntityKind> found;
        for (const ExploreFeatures::Entity& entity : features.entities) {
            if (entity.text == row.name) {
                found = entity.kind;
                break;
            }
        }
        EXPECT_EQ(found, row.kind) << row.name;
        // An empty optional equals neither kind, so rows that expect no entity skip this check.
        // Rows of kind term and person skip it too. The term key is the folded name, so New York
        // is looked up as new york.
        if (row.kind == place || row.kind == organization) {
            EXPECT_FALSE(hasTerm(features, KeywordTrackers::fold(row.name))) << "a name is no noun term";
        }
    }
}

// Where somebody works the tagger's surname is an organisation unless the
// meeting knows a person of that name: a speaker or an attendee. Columns:
// what the row shows, the speaker of the line, the attendees, the kind
// "Michelin" is found as.
TEST(ExploreLanguageFeatures, AnEmployerIsAPersonOnlyWhereTheMeetingKnowsOne) {
    // The rows share one sentence and differ only in who is known to the meeting, so a change of
    // kind can come from nothing else. A surname is enough: Paul Michelin settles the matter for
    // Michelin alone.
    struct Row {
        const char* name;
        const char* speaker;
        std::vector<std::string> attendees;
        ExploreEntityKind kind;
    };
    using enum ExploreEntityKind;
    const std::vector<Row> rows = {
        {"nobody of that name", "Others", {}, organization},
        {"an attendee of that name", "Others", {"Paul Michelin"}, person},
        {"a speaker of that name", "Claire Michelin", {}, person},
        {"an attendee of another name", "Others", {"Paul Renard"}, organization},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ExploreUtterance> utterances{
            said("He works at Michelin so he knows the market there.", 0),
            said("We reviewed the quarterly budget and the project timeline with the whole team today.", 1)};
        // The speaker is set on the second line, not on the one that mentions Michelin. The name
        // must therefore be gathered from the whole meeting before the first line is judged.
        utterances[1].speaker = row.speaker;
        const ExploreFeatures features = ExploreLanguage::features(utterances, row.attendees);
        ASSERT_EQ(features.language, "en");
        const auto found = std::find_if(features.entities.begin(), features.entities.end(),
                                        [](const ExploreFeatures::Entity& entity) { return entity.text == "Michelin"; });
        // An assertion, because the next line dereferences the iterator and must not do so at the
        // end.
        ASSERT_NE(found, features.entities.end());
        EXPECT_EQ(found->kind, row.kind);
    }
}

// What a name the tagger reads as a person's is decided once per meeting:
// a mention where an organisation stands makes every mention of it one,
// unless the meeting also addresses it, hears it speak or invites it.
// Columns: what the row shows, the meeting's lines (the speaker of each
// line after the first is "Others" unless given), its attendees, the name,
// the kinds of its mentions in order.
TEST(ExploreLanguageFeatures, AnEmployerIsOneInEveryMentionOfTheMeeting) {
    // Kinds holds one value for each mention, in order. Three times organization in the row with
    // three lines means that the mentions before and after the deciding one follow it.
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        const char* speaker;
        std::vector<std::string> attendees;
        const char* entity;
        std::vector<ExploreEntityKind> kinds;
    };
    using enum ExploreEntityKind;
    // Added to each row's meeting as its last line. It names nobody, so it helps to tell the
    // language without adding a mention to the expected list.
    const std::string other = "We reviewed the quarterly budget and the project timeline with the whole team today.";
    const std::vector<Row> rows = {
        {"works at", {"Brendan works at Disney so he knows the market there."}, "Others", {}, "Disney", {organization}},
        {"joined", {"He joined Disney last year."}, "Others", {}, "Disney", {organization}},
        {"a possessive team", {"Disney's team will help."}, "Others", {}, "Disney", {organization}},
        {"signed", {"Disney signed the contract last week."}, "Others", {}, "Disney", {organization}},
        {"is at", {"She is at Disney now."}, "Others", {}, "Disney", {organization}},
        {"every mention follows the one that decides",
         {"Disney wants the report by Friday.", "Brendan works at Disney so he knows the market there.",
          "We will send Disney the slides."},
         "Others",
         {},
         "Disney",
         {organization, organization, organization}},
        {"no mention decides: a person", {"Disney wants the report by Friday."}, "Others", {}, "Disney", {person}},
        {"addressed elsewhere: a person",
         {"Thanks Disney can you check the numbers.", "Brendan works at Disney so he knows the market there."},
         "Others",
         {},
         "Disney",
         {person, person}},
        {"a speaker of that name: a person",
         {"Brendan works at Disney so he knows the market there."},
         "Walt Disney",
         {},
         "Disney",
         {person}},
        {"an attendee of that name: a person",
         {"Disney's team will help."},
         "Others",
         {"Roy Disney"},
         "Disney",
         {person}},
        {"a first name that joins or signs stays a person",
         {"Brendan signed the contract last week.", "He joined Brendan for lunch."},
         "Others",
         {},
         "Brendan",
         {person, person}},
        {"a first name where somebody works is the employer", {"She works at Brendan now."}, "Others", {}, "Brendan", {organization}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ExploreUtterance> utterances;
        // The size before the push is the index of the new utterance. A row of three lines fills 0
        // to 2, and the plain line below becomes 3.
        for (const std::string& line : row.lines) {
            utterances.push_back(said(line, static_cast<int>(utterances.size())));
        }
        utterances.push_back(said(other, static_cast<int>(utterances.size())));
        // The row's speaker belongs to the added line, so Walt Disney is heard in the meeting
        // without saying the line that names the employer. For the other rows this sets Others
        // again.
        utterances.back().speaker = row.speaker;
        const ExploreFeatures features = ExploreLanguage::features(utterances, row.attendees);
        ASSERT_EQ(features.language, "en");
        std::vector<ExploreEntityKind> kinds;
        for (const ExploreFeatures::Entity& entity : features.entities) {
            if (entity.text == row.entity) {
                kinds.push_back(entity.kind);
            }
        }
        // Comparing whole lists catches a missing or an extra mention as well as a wrong kind.
        EXPECT_EQ(kinds, row.kinds);
        // Whether the name ends up a person or an organisation, it must not count as a noun term
        // as well.
        EXPECT_FALSE(hasTerm(features, KeywordTrackers::fold(row.entity)));
    }
}

// A name's possessive is a mention of the name, whichever kind it is, so
// that People and the Glossary hold one entry for both forms. Columns:
// what the row shows, the line, the name, its kind.
TEST(ExploreLanguageFeatures, APossessiveMentionsTheNameItself) {
    using enum ExploreEntityKind;
    const std::vector<std::tuple<const char*, const char*, const char*, ExploreEntityKind>> rows = {
        {"an organisation the tagger knows", "Boeing's team will help with the launch.", "Boeing", organization},
        {"a curly apostrophe", "Boeing\u2019s team will help with the launch.", "Boeing", organization},
        {"a person", "We met Brendan's sister at the airport.", "Brendan", person},
        {"a place", "The office is in Lisbon's old town now.", "Lisbon", place},
    };
    // The structured binding names the entity's expected text entity, so the inner loop calls its
    // variable each to avoid hiding it.
    for (const auto& [name, line, entity, kind] : rows) {
        SCOPED_TRACE(name);
        const ExploreFeatures features = ExploreLanguage::features(
            {said(line, 0),
             said("We reviewed the quarterly budget and the project timeline with the whole team today.", 1)});
        std::vector<std::pair<std::string, ExploreEntityKind>> found;
        for (const ExploreFeatures::Entity& each : features.entities) {
            // Only the line with the possessive is looked at. The list must equal a single pair,
            // so a second entity for the form with 's would fail the row, as would the suffix left
            // on the name.
            if (each.utterance == 0) {
                found.emplace_back(each.text.str(), each.kind);
            }
        }
        EXPECT_EQ(found, (std::vector<std::pair<std::string, ExploreEntityKind>>{{entity, kind}}));
    }
}

// A personal name whose first word is written in capitals, as the casing
// writes an acronym, is nobody without other evidence ("thank you all"
// heard as "sam que all"). Columns: what the row shows, the line, the
// attendees, whether "SAM" makes a person.
TEST(ExploreLanguageFeatures, AMisheardGreetingInCapitalsIsNobody) {
    const std::vector<std::tuple<const char*, const char*, std::vector<std::string>, bool>> rows = {
        {"a misheard greeting", "SAM Que all I will send the notes.", {}, false},
        {"the acronym alone", "SAM will send the notes.", {}, false},
        {"an attendee of that name", "SAM Que all I will send the notes.", {"Sam Que"}, true},
        {"written as the name", "Sam will send the notes.", {}, true},
    };
    // The first and third rows have the same line and differ only in the attendee list, so the
    // invitation alone turns SAM into a person. The case need not match: Sam Que vouches for SAM
    // Que.
    for (const auto& [name, line, attendees, person] : rows) {
        SCOPED_TRACE(name);
        const ExploreFeatures features = ExploreLanguage::features(
            {said(line, 0),
             said("We reviewed the quarterly budget and the project timeline with the whole team today.", 1)},
            attendees);
        // Looks at the folded start of the text, so SAM, Sam and SAM Que all count. Entities of
        // other kinds are ignored; the test does not say what SAM becomes when it is nobody.
        const bool found = std::any_of(features.entities.begin(), features.entities.end(), [](const auto& entity) {
            return entity.kind == ExploreEntityKind::person && KeywordTrackers::fold(entity.text).starts_with("sam");
        });
        EXPECT_EQ(found, person);
    }
}

TEST(ExploreLanguage, PlaceNamesAreIcusCountriesAndZoneCities) {
    // Names are stored folded and in several languages: nova york is Portuguese, brasile Italian
    // and alemania Spanish. Short forms such as congo and names with hyphens are found as well.
    const WordSet& places = ExploreLanguage::placeNames();
    for (const char* name : {"lisbon", "nairobi", "new york", "sao paulo", "united states", "brazil", "germany",
                             "bosnia and herzegovina", "myanmar", "congo", "port-au-prince", "nova york", "cidade do mexico",
                             "brasile", "alemania"}) {
        EXPECT_TRUE(places.contains(name)) << name;
    }
    // Holidays that are also islands, and zone cities that are ordinary words or carry a state
    // after a comma, stay out, since a match here could turn a plain word into a place.
    for (const char* name : {"christmas", "easter", "knox", "center", "knox, indiana", "south georgia and south sandwich islands", ""}) {
        EXPECT_FALSE(places.contains(name)) << "\"" << name << "\"";
    }
}

TEST(ExploreLanguageFeatures, WithoutALanguageEveryCompoundCounts) {
    // Samples the recogniser places in no language: no analyser, so every
    // lower-case word is a noun, and punctuation does not part tokens.
    const ExploreFeatures features = ExploreLanguage::features({said("budget, plans")});
    EXPECT_EQ(features.language, std::nullopt);
    EXPECT_TRUE(hasTerm(features, "budget"));
    EXPECT_TRUE(hasTerm(features, "plans"));
    EXPECT_TRUE(hasTerm(features, "budget plans"));
    // With no language known, the noun-of-noun pattern is allowed, which English refuses. The key
    // drops of, and the surface keeps it but loses the commas.
    const ExploreFeatures joined = ExploreLanguage::features({said("budget, of, plans")});
    ASSERT_EQ(joined.language, std::nullopt);
    ASSERT_TRUE(hasTerm(joined, "budget plans"));
    EXPECT_EQ(joined.terms.at("budget plans").surface, "budget of plans");
}


// Each result found under contention must equal the one found alone. A tagger shared by two calls
// at once, or one released while still lent out, could show up as different terms or as a crash.
TEST(ExploreLanguageFeatures, ManyThreadsAtOnceFindWhatOneFindsAlone) {
    // The taggers are lent from one pool and their analysers shared; the
    // pool is trimmed while calls still hold taggers, as a build ending
    // beside another would.
    const std::vector<std::vector<ExploreUtterance>> meetings = {
        repeated("Maria Silva reviewed the quarterly budget and the pricing page with Microsoft in Lisbon.", 3),
        repeated("Precisamos aprovar a estrat\u00E9gia comercial e o or\u00E7amento de marketing com a equipe.", 3),
        repeated("The warehouse migration needs new billing screenshots and the API of the payroll system.", 3),
        repeated("Jo\u00E3o Pereira apresentou os relat\u00F3rios de vendas e as faturas do trimestre ontem.", 3),
    };
    // Emptying the spare taggers before and after the single-threaded pass means the threads do
    // not start with taggers left over from it, so they have to fill the pool while competing.
    ExploreLanguage::releaseSpareTaggers();
    std::vector<ExploreFeatures> alone;
    for (const auto& meeting : meetings) {
        alone.push_back(ExploreLanguage::features(meeting));
    }
    // Makes sure that the meetings really use two languages, so threads need different analysers
    // at the same time.
    ASSERT_EQ(alone[0].language, "en");
    ASSERT_EQ(alone[1].language, "pt");
    ExploreLanguage::releaseSpareTaggers();

    constexpr std::size_t threadCount = 16;
    constexpr std::size_t rounds = 6;
    // The outer vector has its full size before any thread starts, and each thread appends only to
    // its own element. No lock is needed, and no thread moves another's results.
    std::vector<std::vector<ExploreFeatures>> found(threadCount);
    // Counts the 16 workers and the trimming thread, 17 in all. None gets past the latch until the
    // last has arrived, which makes the calls overlap as much as possible.
    std::latch start(threadCount + 1);
    // Atomic because the workers lower it while the trimming thread reads it. It starts at the
    // full count, so the trimmer cannot see 0 before the workers have run.
    std::atomic<std::size_t> running{threadCount};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < threadCount; ++t) {
        // The thread number is captured by value: the loop changes t and ends while threads still
        // run, so a reference would give wrong numbers or outlive it.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (std::size_t r = 0; r < rounds; ++r) {
                // Threads start at different meetings and move on by one each round. Thread 5 in
                // round 2 takes (5 + 2) % 4 = 3, the fourth meeting. Six rounds over four meetings
                // let each thread repeat some.
                found[t].push_back(ExploreLanguage::features(meetings[(t + r) % meetings.size()]));
            }
            // Lowered once, after the thread's last round, which is what finally lets the trimming
            // loop end.
            --running;
        });
    }
    threads.emplace_back([&] {
        start.arrive_and_wait();
        // Trims again and again for as long as a worker is busy, so releases fall at many
        // different moments of a call. Yielding gives the workers processor time between trims.
        while (running > 0) {
            ExploreLanguage::releaseSpareTaggers();
            std::this_thread::yield();
        }
    });
    // Joining comes before any result is read: it orders the threads' writes before the
    // comparison, and a std::thread destroyed while still joinable would end the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < threadCount; ++t) {
        for (std::size_t r = 0; r < rounds; ++r) {
            SCOPED_TRACE(testing::Message() << "thread " << t << ", call " << r);
            // The expected result is picked with the same formula as in the worker, so the two
            // must be changed together. The trace gives the thread and call, and EXPECT_TRUE
            // reports a mismatch without printing both feature sets.
            EXPECT_TRUE(found[t][r] == alone[(t + r) % meetings.size()]) << "other terms or entities";
        }
    }
}

} // namespace
} // namespace mirvak
