#include "MirvakCore/platform/LanguageRecognizer.h"
#include "MirvakCore/platform/WordTagger.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace mirvak
