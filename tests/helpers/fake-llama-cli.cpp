// A scripted stand-in for llama.cpp's command-line engine, run as the local
// summary job runs the real one (-m <model> -f <prompt.txt> -jf
// <schema.json> ...). It answers from the evidence in the prompt: one topic
// per evidence item quoting its whole text, an overview citing the first
// item, no decisions, actions or questions, with some chatter around the
// JSON object as a model would print (FakeSummaryAnswer.h). Each call
// appends the prompt's size in bytes as one line to <model>.calls.

#include "tests/helpers/FakeSummaryAnswer.h"
#include "tests/helpers/HelperCommandLine.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::json;

using fake::readFile;

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    auto value = [&](const std::string& flag) { return fake::flagValue(arguments, flag); };
    const fs::path model = value("-m");
    const fs::path promptFile = value("-f");
    if (model.empty() || promptFile.empty() || value("-jf").empty()) {
        std::fprintf(stderr, "usage: fake-llama-cli -m <model> -f <prompt> -jf <schema> ...\n");
        return 64;
    }
    const std::string prompt = readFile(promptFile);
    std::ofstream(model.string() + ".calls", std::ios::app) << prompt.size() << "\n";
    const std::optional<Json> answer = fake::summaryAnswer(prompt);
    if (!answer) {
        std::fprintf(stderr, "fake-llama-cli: no readable evidence in the prompt\n");
        return 2;
    }
    std::cout << "Here are the notes:\n" << answer->dump() << "\n[end of text]\n";
    return 0;
}
