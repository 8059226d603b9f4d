#include "MirvakCore/platform/LanguageRecognizer.h"
#include "MirvakCore/platform/WordTagger.h"

#include <gtest/gtest.h>

#include <textcat.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <latch>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

std::vector<std::string> wordsOf(WordTagger& tagger, const std::string& text) {
    std::vector<std::string> words;
    for (const WordTagger::Token& token : tagger.words(text)) {
        words.push_back(text.substr(token.begin, token.end - token.begin));
    }
    return words;
}

TEST(LanguageRecognizer, EnglishAndPortugueseAndNothing) {
    EXPECT_EQ(LanguageRecognizer::dominantLanguage(
                  "We reviewed the budget for the next quarter and agreed to send the invoices on Friday."),
              "en");
    EXPECT_EQ(LanguageRecognizer::dominantLanguage(
                  "Revimos o orçamento do próximo trimestre e combinamos enviar as faturas na sexta-feira."),
              "pt");
    EXPECT_EQ(LanguageRecognizer::dominantLanguage(""), std::nullopt);
}

// The library's own verdict over its whole set of fingerprints, read as
// dominantLanguage reads it: English or Portuguese first among the
// candidates, else the first candidate.
std::optional<std::string> librarysVerdict(void* handle, const std::string& sample) {
    const std::string_view answer = textcat_Classify(handle, sample.data(), sample.size());
    if (answer == TEXTCAT_RESULT_UNKNOWN_STR || answer == TEXTCAT_RESULT_SHORT_STR) {
        return std::nullopt;
    }
    std::vector<std::string> codes;
    for (std::size_t at = answer.find('['); at != std::string_view::npos; at = answer.find('[', at + 1)) {
        const std::string_view name = answer.substr(at + 1, answer.find(']', at) - at - 1);
        codes.emplace_back(name.substr(0, name.find("--")));
    }
    for (const std::string& code : codes) {
        if (code == "en" || code == "pt") {
            return code;
        }
    }
    return codes.empty() ? std::nullopt : std::optional(codes.front());
}

// The fingerprints are compared through an index of their n-grams rather
// than by the library's walk; the verdict must stay the library's, for
// samples in many languages, mixtures of them, and texts too short or too
// confusing to name.
TEST(LanguageRecognizer, GivesTheLibrarysOwnVerdict) {
    const std::unique_ptr<void, void (*)(void*)> handle(
        special_textcat_Init("/usr/share/libexttextcat/fpdb.conf", "/usr/share/libexttextcat/"), textcat_Done);
    ASSERT_TRUE(handle);
    const std::vector<std::string> pieces{
        "We reviewed the budget for the next quarter and agreed to send the invoices on Friday.",
        "Revimos o or\u00E7amento do pr\u00F3ximo trimestre e combinamos enviar as faturas.",
        "Il punto \u00E8 che il progetto di migrazione \u00E8 in ritardo di due settimane.",
        "Wir haben beschlossen, die Einf\u00FChrung auf den Herbst zu verschieben.",
        "Decidimos mover el lanzamiento a marzo y Mar\u00EDa se encarga del despliegue.",
        "Nous avons d\u00E9cid\u00E9 de reporter le lancement au mois de mars.",
        "\u041F\u0440\u0438\u0432\u0435\u0442 \u0432\u0441\u0435\u043C, \u044D\u0442\u043E "
        "\u0442\u0435\u0441\u0442\u043E\u0432\u0430\u044F \u0441\u0442\u0440\u043E\u043A\u0430.",
        "\u8FD9\u662F\u4E00\u4E2A\u4E2D\u6587\u53E5\u5B50\uFF0C\u7528\u6765\u6D4B\u8BD5\u5206\u8BCD\u3002",
        "Hi. Hey, bye.",
        "OK",
        "42 17 2024",
        "API SRE KPI Q3 2FA",
    };
    std::vector<std::string> samples = pieces;
    for (std::size_t a = 0; a < pieces.size(); ++a) {
        for (std::size_t b = 0; b < pieces.size(); ++b) {
            samples.push_back(pieces[a] + " " + pieces[b]);
            samples.push_back(pieces[a].substr(0, pieces[a].size() / 3) + " " + pieces[b].substr(pieces[b].size() / 2));
        }
    }
    samples.emplace_back("");
    std::set<std::string> verdicts;
    for (const std::string& sample : samples) {
        SCOPED_TRACE(sample);
        const std::optional<std::string> expected = librarysVerdict(handle.get(), sample);
        EXPECT_EQ(LanguageRecognizer::dominantLanguage(sample), expected);
        verdicts.insert(expected.value_or("none"));
    }
    // The samples reach every kind of verdict: English, Portuguese, other
    // languages, and none.
    EXPECT_TRUE(verdicts.contains("en") && verdicts.contains("pt") && verdicts.contains("none"));
    EXPECT_GT(verdicts.size(), 5u);
}

// Text of letters, digits, spaces and common punctuation is split into
// words without the iterator: the iterator must find the same words in
// every text of an alphabet of those characters and a few others.
TEST(WordTagger, WordsAreTheBreakIteratorsWords) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    const auto byIcu = [&](const std::string& text) {
        const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
        breaks->setText(unicode);
        std::vector<std::string> words;
        int32_t begin = breaks->first();
        for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; begin = end, end = breaks->next()) {
            if (breaks->getRuleStatus() >= UBRK_WORD_NONE_LIMIT) {
                std::string word;
                unicode.tempSubStringBetween(begin, end).toUTF8String(word);
                words.push_back(word);
            }
        }
        return words;
    };
    WordTagger tagger(std::nullopt);
    // Letters of both cases, digits and punctuation of ASCII, accented and
    // other Latin letters, Greek and Cyrillic ones, typographic quotes and
    // dashes, a middle dot, a no-break space, and characters the splitting
    // leaves to the iterator: a combining mark, "_", "@", a tab, Hebrew,
    // Chinese.
    const std::vector<std::string> alphabet{"a", "Z", "k", "9", "0", " ", ".", ",", ";", ":", "'", "\"", "!", "?",
                                            "-", "(", ")", "\u00E9", "\u00C7", "\u00DF", "\u00E3", "\u0416",
                                            "\u03C9", "\u2019", "\u2018", "\u2026", "\u2014", "\u00B7", "\u00A0",
                                            "\u2024", "\u0301", "_", "@", "\t", "\u05D0", "\u4E2D"};
    std::uint32_t state = 9;
    const auto next = [&] { return (state = state * 1103515245u + 12345u) >> 8; };
    for (int k = 0; k < 50'000; ++k) {
        std::string text;
        for (std::size_t length = next() % 14; length > 0; --length) {
            text += alphabet[next() % (next() % 5 == 0 ? alphabet.size() : alphabet.size() - 6)];
        }
        SCOPED_TRACE(text);
        ASSERT_EQ(wordsOf(tagger, text), byIcu(text));
    }
    // A middle dot, a typographic apostrophe and a one-dot leader join.
    EXPECT_EQ(wordsOf(tagger, "l\u00B7l d\u2019a 1\u2024"
                              "2 a:b"),
              (std::vector<std::string>{"l\u00B7l", "d\u2019a", "1\u2024"
                                                                "2",
                                        "a", "b"}));
}

TEST(WordTagger, TokensLeaveOutSpacesAndPunctuation) {
    WordTagger tagger(std::nullopt);
    EXPECT_EQ(wordsOf(tagger, "Anna’s budget, don't… 42 API!"),
              (std::vector<std::string>{"Anna’s", "budget", "don't", "42", "API"}));
    EXPECT_TRUE(wordsOf(tagger, " .,;!? ").empty());
    // Offsets are bytes of the text as given, accents included.
    EXPECT_EQ(wordsOf(tagger, "orçamentos são"), (std::vector<std::string>{"orçamentos", "são"}));
}

struct AnalysisCase {
    const char* name;
    const char* language;
    const char* word;
    std::optional<std::string> lemma;
    WordTagger::NameTag tag;
};

TEST(WordTagger, LemmasAndNameTags) {
    using Tag = WordTagger::NameTag;
    const std::vector<AnalysisCase> cases = {
        // name                         language word           lemma         tag
        {"english plural", "en", "budgets", "budget", Tag::none},
        {"english place", "en", "Lisbon", "Lisbon", Tag::placeName},
        {"english reserved characters", "en", "a/b$c", std::nullopt, Tag::none},
        {"english unknown word stemmed", "en", "Kubernetesclusters", "kubernetesclust", Tag::none},
        {"portuguese plural", "pt", "orçamentos", "orçamento", Tag::none},
        {"german stemmed without an analyser", "de", "Rechnungen", "rechnung", Tag::none},
        {"no language: no lemma", nullptr, "budgets", std::nullopt, Tag::none},
    };
    for (const AnalysisCase& item : cases) {
        SCOPED_TRACE(item.name);
        WordTagger tagger(item.language ? std::optional<std::string>(item.language) : std::nullopt);
        const WordTagger::Analysis analysis = tagger.analysis(item.word);
        if (std::string(item.name) == "english reserved characters") {
            // Whatever the analyser makes of it, the stream stays in step:
            // the next word still gets its own answer.
            EXPECT_EQ(tagger.analysis("budgets").lemma, "budget");
            continue;
        }
        EXPECT_EQ(analysis.lemma, item.lemma);
        EXPECT_EQ(analysis.nameTag, item.tag);
    }
}

TEST(WordTagger, OnePassAnswersEachWordInOrder) {
    WordTagger tagger("en");
    ASSERT_TRUE(tagger.hasAnalyser());
    tagger.prepare({"invoices", "a\\b", "Lisbon", "budgets", "invoices"});
    EXPECT_EQ(tagger.analysis("invoices").lemma, "invoice");
    EXPECT_EQ(tagger.analysis("Lisbon").nameTag, WordTagger::NameTag::placeName);
    EXPECT_EQ(tagger.analysis("budgets").lemma, "budget");
}

TEST(WordTagger, EveryPassOfOneTaggerIsAnalysed) {
    WordTagger tagger("en");
    EXPECT_EQ(tagger.analysis("invoices").lemma, "invoice");
    EXPECT_EQ(tagger.analysis("Paris").nameTag, WordTagger::NameTag::placeName);
    EXPECT_EQ(tagger.analysis("Anna").nameTag, WordTagger::NameTag::personalName);
    EXPECT_EQ(tagger.analysis("Microsoft").nameTag, WordTagger::NameTag::organizationName);
    EXPECT_EQ(tagger.analysis("interviews").lemma, "interview");
}

struct ClassCase {
    const char* name;
    const char* language;
    const char* word;
    std::optional<WordTagger::LexicalClass> lexicalClass;
    bool known;
};

TEST(WordTagger, LexicalClasses) {
    using Class = WordTagger::LexicalClass;
    const std::vector<ClassCase> cases = {
        // name                        language word          class                  known
        {"noun", "en", "budget", Class::noun, true},
        {"adjective", "en", "quarterly", Class::adjective, true},
        {"personal name", "en", "Anna", Class::personalName, true},
        {"family name", "en", "Silva", Class::personalName, true},
        {"place", "en", "Lisbon", Class::placeName, true},
        {"organisation", "en", "Microsoft", Class::organizationName, true},
        {"verb", "en", "talked", Class::otherWord, true},
        {"number", "en", "123", std::nullopt, true},
        {"unknown, lower case", "en", "kubernetesy", Class::noun, false},
        {"unknown, capitalised", "en", "Kubernetesy", Class::otherWord, false},
        {"portuguese noun", "pt", "or\u00E7amento", Class::noun, true},
        {"portuguese adjective", "pt", "comercial", Class::adjective, true},
        {"no analyser, lower case", nullptr, "budget", Class::noun, false},
        {"no analyser, capitalised", nullptr, "Budget", Class::otherWord, false},
        {"no analyser, number", nullptr, "42", std::nullopt, false},
    };
    for (const ClassCase& item : cases) {
        SCOPED_TRACE(item.name);
        WordTagger tagger(item.language ? std::optional<std::string>(item.language) : std::nullopt);
        const WordTagger::Analysis analysis = tagger.analysis(item.word);
        EXPECT_EQ(analysis.lexicalClass, item.lexicalClass);
        EXPECT_EQ(analysis.known, item.known);
    }
}


// Every reading of a word counts, not only the one the analysis chose.
// Columns: the word, then whether it reads as a noun, a plural noun, an
// adjective, an adverb of degree, a verb (its past or participle), a verb
// of the third person singular only.
TEST(WordTagger, EveryReadingOfAWord) {
    using Readings = WordTagger::Readings;
    const std::vector<std::pair<std::string, Readings>> cases = {
        {"hunter", {.noun = true}},
        {"sales", {.noun = true, .pluralNoun = true}},
        {"prices", {.noun = true, .pluralNoun = true, .thirdPersonVerb = true}},
        {"wants", {.thirdPersonVerb = true}},
        {"rose", {.noun = true, .verb = true, .pastVerb = true}},
        {"call", {.noun = true, .verb = true}},
        {"sent", {.verb = true, .pastVerb = true}},
        {"frank", {.adjective = true}},
        {"free", {.adjective = true, .verb = true}},
        {"very", {.degreeAdverb = true}},
        {"kubernetesy", {}},
    };
    WordTagger tagger("en");
    ASSERT_TRUE(tagger.hasAnalyser());
    for (const auto& [word, readings] : cases) {
        SCOPED_TRACE(word);
        EXPECT_EQ(tagger.readings(word), readings);
    }
    // Without an analyser nothing is read.
    WordTagger none(std::nullopt);
    EXPECT_EQ(none.readings("prices"), Readings{});
}
TEST(WordTagger, NamesNextToEachOtherJoin) {
    WordTagger tagger("en");
    std::vector<std::string> surfaces;
    std::vector<std::optional<WordTagger::LexicalClass>> classes;
    for (const WordTagger::TaggedWord& word :
         tagger.taggedWords("Maria Silva met Anna Zyxwvu in Lisbon, Paris and Microsoft.")) {
        surfaces.push_back(word.surface);
        classes.push_back(word.analysis.lexicalClass);
    }
    EXPECT_EQ(surfaces, (std::vector<std::string>{"Maria Silva", "met", "Anna Zyxwvu", "in", "Lisbon", "Paris", "and",
                                                  "Microsoft"}))
        << "a comma parts two places";
    EXPECT_EQ(classes[0], WordTagger::LexicalClass::personalName);
    EXPECT_EQ(classes[2], WordTagger::LexicalClass::personalName);
    EXPECT_EQ(tagger.taggedWords("Anna Lisbon").size(), 2u) << "names of different kinds stay apart";
}

TEST(LanguageRecognizer, ThreadsKeepTheirOwnFingerprints) {
    const std::string english = "We reviewed the budget for the next quarter and agreed to send the invoices.";
    const std::string portuguese = "Revimos o or\u00E7amento do pr\u00F3ximo trimestre e combinamos enviar as faturas.";
    std::vector<std::thread> threads;
    std::vector<std::string> answers(8);
    for (std::size_t t = 0; t < answers.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                const auto found = LanguageRecognizer::dominantLanguage(t % 2 ? portuguese : english);
                const auto chosen = LanguageRecognizer::closest(t % 2 ? portuguese : english, {"en", "pt"});
                answers[t] += found.value_or("-") + "/" + chosen.value_or("-") + " ";
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < answers.size(); ++t) {
        EXPECT_EQ(answers[t], t % 2 ? "pt/pt pt/pt pt/pt pt/pt pt/pt " : "en/en en/en en/en en/en en/en ");
    }
}

// Sentences with many words no other line of its language repeats, so that
// each call sends new words to the analyser.
const std::vector<std::string> englishLines = {
    "Maria Silva sent the quarterly invoices to Microsoft in Lisbon before Friday.",
    "The pricing page needs new billing screenshots and clearer licensing terms.",
    "Our engineers are hiring contractors for the warehouse migration in Berlin.",
    "Anna Zyxwvu reviewed budgets, forecasts, receipts and payroll spreadsheets.",
    "Customers complained about slow dashboards, broken exports and missing reports.",
};
const std::vector<std::string> portugueseLines = {
    "Revimos o or\u00E7amento do pr\u00F3ximo trimestre com a equipe de marketing.",
    "Os clientes pediram relat\u00F3rios mensais e faturas detalhadas por email.",
    "A estrat\u00E9gia comercial precisa de novos contratos com fornecedores locais.",
    "Jo\u00E3o Pereira apresentou os gr\u00E1ficos de vendas em S\u00E3o Paulo ontem.",
    "Combinamos migrar o armaz\u00E9m e treinar os t\u00E9cnicos na sexta-feira.",
};

// Each line's words as "surface/lemma/class", one line of text per line.
std::vector<std::string> taggedLines(const std::string& language, const std::vector<std::string>& lines) {
    WordTagger tagger(language);
    std::vector<std::string> tagged;
    for (const std::string& line : lines) {
        std::string described;
        for (const WordTagger::TaggedWord& word : tagger.taggedWords(line)) {
            described += word.surface + "/" + word.analysis.lemma.value_or("-") + "/" +
                         std::to_string(word.analysis.lexicalClass ? static_cast<int>(*word.analysis.lexicalClass) : -1) +
                         (word.analysis.known ? "" : "?") + " ";
        }
        tagged.push_back(std::move(described));
    }
    return tagged;
}

TEST(WordTagger, TaggersOnManyThreadsAtOnceTagAsOneAlone) {
    // Taggers of one language share their loaded analyser; each must still
    // get its own words' readings back while others run passes of theirs.
    const auto english = taggedLines("en", englishLines);
    const auto portuguese = taggedLines("pt", portugueseLines);
    ASSERT_FALSE(english.front().empty());
    constexpr std::size_t threadCount = 16;
    std::vector<std::vector<std::string>> answers(threadCount);
    std::latch start(threadCount);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            answers[t] = t % 2 ? taggedLines("pt", portugueseLines) : taggedLines("en", englishLines);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < threadCount; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(answers[t], t % 2 ? portuguese : english);
    }
}

TEST(WordTagger, ALaterTaggerLoadsTheAnalyserAgain) {
    const WordTagger::Analysis first = WordTagger("en").analysis("invoices");
    // The first tagger, and with it the only user of its analyser, is gone.
    WordTagger later("en");
    ASSERT_TRUE(later.hasAnalyser());
    EXPECT_EQ(later.analysis("invoices"), first);
    EXPECT_EQ(first.lemma, "invoice");
}

} // namespace
} // namespace mirvak
