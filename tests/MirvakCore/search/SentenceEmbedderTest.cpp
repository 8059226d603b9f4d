#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/search/HashedSentenceEmbedder.h"
#include "MirvakCore/search/SemanticCalibration.h"
#include "MirvakCore/search/SemanticLanguage.h"
#include "MirvakCore/search/SemanticLanguageDetector.h"
#include "MirvakCore/search/SemanticVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

constexpr auto en = SemanticLanguage::english;
constexpr auto pt = SemanticLanguage::portuguese;

std::string vectorDigest(const std::vector<float>& vector) {
    return sha256Hex(std::string_view(reinterpret_cast<const char*>(vector.data()), vector.size() * sizeof(float)));
}

TEST(SemanticLanguageTest, TagsAndRawValues) {
    struct Case {
        const char* tag;
        std::optional<SemanticLanguage> fromTag;
        std::optional<SemanticLanguage> fromRawValue;
    };
    const std::vector<Case> cases = {
        // tag      fromTag       fromRawValue
        {"en", en, en},
        {"pt", pt, pt},
        {"pt-BR", pt, std::nullopt},
        {"PT_pt", pt, std::nullopt},
        {"EN-us", en, std::nullopt},
        {"-en", en, std::nullopt},
        {"EN", en, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"eng", std::nullopt, std::nullopt},
        {"por", std::nullopt, std::nullopt},
        {"es", std::nullopt, std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.tag);
        EXPECT_EQ(semanticLanguageFromTag(item.tag), item.fromTag);
        EXPECT_EQ(parseSemanticLanguage(item.tag), item.fromRawValue);
    }
    EXPECT_EQ(toString(pt), "pt");
    EXPECT_EQ(displayName(en), "English");
    EXPECT_EQ(displayName(pt), "Portuguese");
}

TEST(SemanticVectorTest, DotProduct) {
    EXPECT_EQ(SemanticVector::dot(std::vector<float>{1, 0}, std::vector<float>{1, 0}), 1.0f);
    EXPECT_EQ(SemanticVector::dot(std::vector<float>{1, 0}, std::vector<float>{1, 0, 0}), -1.0f);
    EXPECT_EQ(SemanticVector::dot(std::vector<float>{}, std::vector<float>{}), 0.0f);
    // Summed in order in single precision: 1e8 + 1 − 1e8 loses the 1.
    EXPECT_EQ(SemanticVector::dot(std::vector<float>{1e8f, 1, -1e8f}, std::vector<float>{1, 1, 1}), 0.0f);
}

TEST(SemanticVectorTest, Normalised) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto unit = SemanticVector::normalized(std::vector<float>{3, 4});
    ASSERT_TRUE(unit);
    EXPECT_FLOAT_EQ((*unit)[0], 0.6f);
    EXPECT_FLOAT_EQ((*unit)[1], 0.8f);
    const std::vector<std::pair<const char*, std::vector<float>>> refused = {
        {"zero", {0, 0}},
        {"empty", {}},
        {"infinity", {1, inf}},
        {"NaN", {nan, 1}},
        {"overflowing squares", {1e30f, 1e30f}},
    };
    for (const auto& [name, vector] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SemanticVector::normalized(vector));
    }
}

TEST(HashedSentenceEmbedderTest, IdentityFollowsTheLanguageOrder) {
    EXPECT_EQ(HashedSentenceEmbedder().identity(), "mirvak-hashed-sentence;en@r1d512,pt@r1d512");
    const HashedSentenceEmbedder reversed({pt, en, pt});
    EXPECT_EQ(reversed.identity(), "mirvak-hashed-sentence;pt@r1d512,en@r1d512");
    EXPECT_EQ(reversed.availableLanguages(), (std::vector<SemanticLanguage>{pt, en}));
    const HashedSentenceEmbedder none(std::vector<SemanticLanguage>{});
    EXPECT_EQ(none.identity(), "mirvak-hashed-sentence;");
    EXPECT_TRUE(none.availableLanguages().empty());
    EXPECT_FALSE(none.embed("budget", en));
}

TEST(HashedSentenceEmbedderTest, TextsWithoutMeaningGiveNoVector) {
    const HashedSentenceEmbedder embedder;
    for (const char* text : {"", "  \n ", "the and of", "— … !?"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(embedder.embed(text, en));
    }
    EXPECT_FALSE(embedder.embed("o que é isso", pt));
}

TEST(HashedSentenceEmbedderTest, VectorsAreUnitLengthAndMatchWordForms) {
    const HashedSentenceEmbedder embedder;
    const auto budget = embedder.embed("budget", en);
    const auto budgets = embedder.embed("Budgets!", en);
    const auto unrelated = embedder.embed("bicycle", en);
    ASSERT_TRUE(budget && budgets && unrelated);
    EXPECT_EQ(budget->size(), HashedSentenceEmbedder::dimension);
    EXPECT_NEAR(SemanticVector::dot(*budget, *budget), 1.0f, 1e-5f);
    EXPECT_NEAR(SemanticVector::dot(*budget, *budgets), 1.0f, 1e-5f);
    EXPECT_LT(SemanticVector::dot(*budget, *unrelated), 0.3f);

    const auto planning = embedder.embed("planejamento", pt);
    const auto plan = embedder.embed("Planejar", pt);
    ASSERT_TRUE(planning && plan);
    EXPECT_NEAR(SemanticVector::dot(*planning, *plan), 1.0f, 1e-5f);
    // The language is part of every hash: the same word in the other
    // language lands in other buckets.
    EXPECT_LT(SemanticVector::dot(*embedder.embed("budget", pt), *budget), 0.3f);

    // A passage containing the word scores well above chance.
    const auto passage = embedder.embed(
        "We went through the budget for next quarter and the hiring plan, then talked about the launch date.", en);
    ASSERT_TRUE(passage);
    EXPECT_GT(SemanticVector::dot(*budget, *passage), 0.2f);
}

// The k buckets of one feature must be independent: were they a function of
// one shared value, two words meeting in one bucket would meet in all four
// and a chance collision would score like a true match.
TEST(HashedSentenceEmbedderTest, DistinctWordsNeverCollideInAllBuckets) {
    const HashedSentenceEmbedder embedder;
    std::vector<std::vector<float>> vectors;
    for (int i = 0; i < 600; ++i) {
        vectors.push_back(*embedder.embed("zq" + std::to_string(i * 7919), en));
    }
    int strongCollisions = 0;
    for (std::size_t a = 0; a < vectors.size(); ++a) {
        for (std::size_t b = a + 1; b < vectors.size(); ++b) {
            if (std::fabs(SemanticVector::dot(vectors[a], vectors[b])) > 0.9f) {
                ++strongCollisions;
            }
        }
    }
    EXPECT_EQ(strongCollisions, 0);
}

TEST(HashedSentenceEmbedderTest, ReadsOnlyTheFirstTwoThousandCharacters) {
    const HashedSentenceEmbedder embedder;
    std::string head;
    while (head.size() < 2000) {
        head += "budget ";
    }
    head.resize(2000);
    const std::string full = head + std::string(1000, 'x');
    EXPECT_EQ(embedder.embed(full, en), embedder.embed(head, en));
    EXPECT_NE(embedder.embed(head + " zebra", en), embedder.embed(head.substr(0, 1990) + " zebra", en));
}

// A stemmer or ICU upgrade that changes vectors must fail here rather than
// mix old and new vectors in one index; then bump the revision.
TEST(HashedSentenceEmbedderTest, GoldenVectors) {
    struct Case {
        SemanticLanguage language;
        const char* text;
        const char* digest;
    };
    const std::vector<Case> cases = {
        {en, "We need to finalise the budget before the launch.",
         "b10a1ac90ec37ac89f20406dd6b4436df5e256d7d0426c055e4e0c5452a2f529"},
        {en, "The hiring plan for engineering was approved by Maria.",
         "d87413b7651b2f0d5da826a2954d5fbb00a863bbd02c0e80fbe9ef7f221d2973"},
        {en, "Customers reported crashes after the last update.",
         "6d88ad4871e1a40063f62cb1882d4de21e49c5948faeb0412ddca475485ad37f"},
        {en, "Let's schedule a follow-up meeting about the contract renewal.",
         "fb8ad05bddfbb4cc921945d7bb4a2445507690a6889cee2cb5250ec6be4e07c0"},
        {pt, "Precisamos fechar o orçamento antes do lançamento.",
         "74b142c344eab3ac7ff19587ad9ee1d4d9c1cec5605b606e36d95312bb049b4b"},
        {pt, "O plano de contratação da engenharia foi aprovado pela Maria.",
         "244115d0515d9ac747850ba529b7d6562cf67962e463a97a81e1830fac6571a9"},
        {pt, "Os clientes relataram travamentos depois da última atualização.",
         "b5c76021a244fa7541d65637328ded1dac92e6a6117a694616a49825c47d45f3"},
        {pt, "Vamos marcar uma reunião sobre a renovação do contrato.",
         "596a72008a466e464c2bc2cbc18a55ccb34f8c956d444cf111708b8ca1af5869"},
    };
    const HashedSentenceEmbedder embedder;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text);
        const auto vector = embedder.embed(item.text, item.language);
        ASSERT_TRUE(vector);
        EXPECT_EQ(vectorDigest(*vector), item.digest);
    }
}

TEST(HashedSentenceEmbedderTest, SharedAcrossThreads) {
    const HashedSentenceEmbedder embedder;
    const std::string text = "The quarterly budget review and the hiring plan for engineering";
    const auto expected = embedder.embed(text, en);
    std::vector<std::optional<std::vector<float>>> results(8);
    {
        std::vector<std::jthread> threads;
        for (auto& result : results) {
            threads.emplace_back([&] {
                for (int i = 0; i < 50; ++i) {
                    result = embedder.embed(text, en);
                }
            });
        }
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, expected);
    }
}

TEST(SemanticLanguageDetectorTest, CandidatesDecideWithoutTheText) {
    EXPECT_TRUE(SemanticLanguageDetector::hypotheses("anything", {}, std::nullopt).empty());
    const auto single = SemanticLanguageDetector::hypotheses("Isto é português.", {en}, pt);
    EXPECT_EQ(single, (std::map<SemanticLanguage, double>{{en, 1.0}}));
    EXPECT_EQ(SemanticLanguageDetector::dominant("The weather was sunny.", {pt}, en, 0.5), pt);
    EXPECT_EQ(SemanticLanguageDetector::dominant("text", {}, en, 0.5), std::nullopt);
}

TEST(SemanticLanguageDetectorTest, CalibrationSentencesRankTheirOwnLanguageFirst) {
    for (SemanticLanguage language : allSemanticLanguages) {
        for (const auto& sentence : SemanticCalibration::referenceSentences(language)) {
            SCOPED_TRACE(sentence);
            const auto probabilities = SemanticLanguageDetector::hypotheses(sentence, {en, pt}, std::nullopt);
            ASSERT_EQ(probabilities.size(), 2u);
            const SemanticLanguage other = language == en ? pt : en;
            EXPECT_GT(probabilities.at(language), probabilities.at(other));
            EXPECT_NEAR(probabilities.at(en) + probabilities.at(pt), 1.0, 1e-9);
        }
    }
}

TEST(SemanticLanguageDetectorTest, PassagesAreSureEvenAgainstTheHint) {
    const std::vector<std::pair<SemanticLanguage, std::string>> passages = {
        {en, "We reviewed the quarterly budget for the marketing team and agreed that the spending on advertising "
             "should move to the second half of the year, after the product launch is finished."},
        {pt, "Revisamos o orçamento trimestral da equipe de marketing e concordamos que os gastos com publicidade "
             "devem passar para o segundo semestre, depois que o lançamento do produto terminar."},
    };
    for (const auto& [language, text] : passages) {
        SCOPED_TRACE(text);
        const SemanticLanguage other = language == en ? pt : en;
        const auto probabilities = SemanticLanguageDetector::hypotheses(text, {en, pt}, other);
        EXPECT_GE(probabilities.at(language), 0.75);
        EXPECT_EQ(SemanticLanguageDetector::dominant(text, {en, pt}, other, 0.75), language);
    }
}

TEST(SemanticLanguageDetectorTest, DominantFallsBackBelowTheMinimum) {
    const std::string mixed = "budget orçamento";
    // Nothing is ever this sure: the fallback decides.
    EXPECT_EQ(SemanticLanguageDetector::dominant(mixed, {en, pt}, pt, 1.01), pt);
    // A fallback that is not a candidate becomes the first candidate.
    EXPECT_EQ(SemanticLanguageDetector::dominant("!!!", {en, pt}, std::nullopt, 0.5), en);
    EXPECT_EQ(SemanticLanguageDetector::dominant(mixed, {pt, en}, std::nullopt, 1.01), pt);
}

} // namespace
} // namespace mirvak
