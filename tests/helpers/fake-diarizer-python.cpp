// Stands in for the Python interpreter of the optional Nemotron runtime:
//   fake-nemotron-python <script> --model <folder> --input <pcm> --output <json>
// The "script" is a text file the test writes in place of the worker
// script; its first word says what to do:
//   speak                       one speaker over the whole input
//   correct <folder> <revision> first save a user correction of <revision>
//                               in the meeting folder, then as "speak"
//   huge                        write 70 MB of output
//   other-model                 evidence of the speech helper's runtime
//   fail                        a line on standard error, exit 3
#include "MirvakCore/archive/transcripts/DiarizationRuntime.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace mirvak;

namespace {

void writeEvidence(const DiarizationRuntime& runtime, const fs::path& input, const fs::path& output) {
    const double seconds = static_cast<double>(fs::file_size(input)) / 64000;
    const DiarizationEvidence evidence{runtime.model, runtime.revision, {{0, 0, seconds}}};
    std::ofstream(output, std::ios::binary) << json::compact(nlohmann::json(evidence));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 8 || std::string(argv[2]) != "--model" || std::string(argv[4]) != "--input" ||
        std::string(argv[6]) != "--output") {
        std::fprintf(stderr, "fake-diarizer-python: unexpected arguments\n");
        return 64;
    }
    std::ifstream script(argv[1]);
    std::string action;
    script >> action;
    const fs::path input = argv[5];
    const fs::path output = argv[7];
    if (action == "speak") {
        writeEvidence(DiarizationRuntime::python(), input, output);
    } else if (action == "correct") {
        std::string folder;
        std::string revision;
        script >> folder >> revision;
        auto correction = *TranscriptArtifacts::loadRevision(revision, folder);
        correction.parentVersionID = correction.id;
        correction.id = Uuid::random().text();
        correction.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
        correction.createdAt = Date::now();
        correction.utterances.front().text = "Corrected words";
        TranscriptArtifacts::save(correction, folder);
        writeEvidence(DiarizationRuntime::python(), input, output);
    } else if (action == "huge") {
        std::ofstream(output, std::ios::binary) << std::string(70'000'000, ' ');
    } else if (action == "other-model") {
        writeEvidence(DiarizationRuntime::coreML(), input, output);
    } else {
        std::fprintf(stderr, "the model could not be loaded\n");
        return 3;
    }
    return 0;
}
