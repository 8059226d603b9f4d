// The summary pipeline's own work on a long meeting, without any model:
// building the evidence, cutting it into bounded prompts, finding the
// explicit questions, building the answer schema, and validating a saved
// summary against the transcripts.
//
//   build/bench/SummaryBench
//
// A meeting of 1 or 3 hours (about 830 or 2,500 utterances, two sources).
// The target is under 1 s in total for 3 hours, and 3 hours costing about
// three times 1 hour (no quadratic step). The summary validated cites 40
// claims of three quotes each, spread over the whole meeting.

#include "MirvakCore/llm/SummaryBatcher.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryPrompt.h"
#include "MirvakCore/platform/Json.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace mirvak;

namespace {

const std::vector<std::string> sentences = {
    "The quarterly budget meeting starts tomorrow morning.",
    "Please bring the revised sales figures and the project timeline.",
    "Our travel plans changed because the airport was closed.",
    "We will drive to the conference on Friday.",
    "Can we move the product launch to next month?",
    "Maria will send the revised reports by the end of the week.",
};

// One utterance every 4.3 s on each of two sources.
std::vector<TranscriptDocument> meeting(int hours) {
    std::vector<TranscriptDocument> documents;
    for (const char* source : {"mic", "app"}) {
        std::vector<TranscriptUtterance> utterances;
        for (double start = source[0] == 'a' ? 2.0 : 0.0; start < hours * 3600.0; start += 8.6) {
            TranscriptUtterance utterance;
            utterance.id = "u" + std::to_string(utterances.size());
            utterance.start = start;
            utterance.end = start + 4;
            utterance.text = sentences[utterances.size() % sentences.size()] + " Item " +
                             std::to_string(utterances.size()) + " was discussed.";
            utterances.push_back(std::move(utterance));
        }
        documents.emplace_back(std::string("rev-") + source, "meeting", source, "model", "en", std::move(utterances));
    }
    return documents;
}

std::string answer(const std::vector<SummaryEvidence>& evidence) {
    const auto claim = [&](std::size_t first) {
        nlohmann::json value = {{"text", "Budget and travel"}, {"owner", nullptr}, {"deadline", nullptr}};
        value["evidence"] = nlohmann::json::array();
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t index = (first + k * 97) % evidence.size();
            value["evidence"].push_back({{"id", evidence[index].id}, {"quote", "was discussed"}});
        }
        return value;
    };
    nlohmann::json data = {{"title", "Long meeting"}, {"overview", claim(0)}};
    for (const char* list : {"topics", "decisions", "actions", "questions"}) {
        data[list] = nlohmann::json::array();
        for (std::size_t index = 0; index < 10; ++index) {
            data[list].push_back(claim(index * evidence.size() / 10));
        }
    }
    return data.dump();
}

void Pipeline(benchmark::State& state) {
    const auto documents = meeting(static_cast<int>(state.range(0)));
    const SummaryDocument saved = SummaryDocument::generate("summary", answer(SummaryEvidence::transcripts(documents)),
                                                            SummaryEvidence::transcripts(documents), "meeting",
                                                            "model", "model-fp", "input-fp");
    std::size_t batches = 0;
    for (auto _ : state) {
        const auto evidence = SummaryEvidence::transcripts(documents);
        batches = SummaryBatcher::partition(evidence, SummaryBatcher::promptByteBudget).size();
        benchmark::DoNotOptimize(SummaryPrompt::schema(evidence));
        saved.validate(documents);
    }
    state.counters["utterances"] = static_cast<double>(documents[0].utterances.size() + documents[1].utterances.size());
    state.counters["batches"] = static_cast<double>(batches);
}

} // namespace

BENCHMARK(Pipeline)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
