#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/capture/CaptureRequest.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::readFile;

TEST(CaptureRequest, BareRequestWritesOnlyFolderAndMicrophones) {
    const CaptureRequest request("/home/ana/Videos/Mirvak/2024/05/01/20240501T093000Z_X", std::nullopt, {},
                                 std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(nlohmann::json(request),
              nlohmann::json::parse(R"({"directory":"file:///home/ana/Videos/Mirvak/2024/05/01/20240501T093000Z_X/",)"
                                    R"("microphoneIDs":[]})"));

    const CaptureRequest recorder("/m", 77, {"alsa_input.usb"}, false, "microphone", std::nullopt, std::nullopt);
    const auto json = nlohmann::json(recorder);
    EXPECT_EQ(json["capturesAllMicrophones"], false) << "false is written, not left out";
    EXPECT_EQ(json["microphoneSourceID"], "microphone");
    EXPECT_EQ(json["windowID"], 77);
    EXPECT_EQ(json.size(), 5u);
}

TEST(CaptureRequest, QualityIsStoredNormalized) {
    RecordingQuality seven = RecordingQuality::standard();
    seven.frameRate = 7;
    const CaptureRequest request("/m", std::nullopt, {}, std::nullopt, std::nullopt, seven, std::nullopt);
    EXPECT_EQ(request.quality->frameRate, 15);

    auto stored = nlohmann::json(request);
    stored["quality"]["frameRate"] = 7;
    EXPECT_EQ(CaptureRequest::fromJSON(stored).quality->frameRate, 15) << "the decoder normalizes too";
}

// The worker reads the file the recorder wrote: every field survives, and a
// folder whose path has spaces and non-ASCII letters comes back unchanged.
TEST(CaptureRequest, FileRoundTripWithUnusualFolderName) {
    test::TemporaryFolder temporary;
    const auto folder = temporary.path() / "Réunion d’équipe 会议 #1 100%";
    std::filesystem::create_directories(folder);

    CaptureRequest request(folder, 4294967295u, {"alsa_input.usb-0", "bluez_input.AA"}, false, "microphone",
                           RecordingQuality::detailed(), RecordingOptions{true, true, true, true});
    request.liveTranscription = LiveTranscriptionConfiguration{"", "/models/en"};
    const auto file = folder / "capture-request.json";
    Archive::encode(request, file);

    const std::string text = readFile(file);
    EXPECT_NE(text.find("R%C3%A9union%20d%E2%80%99%C3%A9quipe%20%E4%BC%9A%E8%AE%AE%20%231%20100%25\\/\""),
              std::string::npos)
        << text;

    const auto read = Archive::decode<CaptureRequest>(file);
    EXPECT_EQ(read, request);
    EXPECT_EQ(read.directory, folder);
    EXPECT_TRUE(std::filesystem::is_directory(read.directory));
}

TEST(CaptureRequest, RefusesMalformedFields) {
    const auto valid = nlohmann::json::parse(R"({"directory":"file:///m/x/","microphoneIDs":["a"]})");
    EXPECT_EQ(CaptureRequest::fromJSON(valid).directory, std::filesystem::path("/m/x"));

    const std::vector<std::pair<std::string, nlohmann::json>> invalid = {
        {"no directory", nlohmann::json::parse(R"({"microphoneIDs":[]})")},
        {"no microphones", nlohmann::json::parse(R"({"directory":"file:///m/"})")},
        {"plain path", nlohmann::json::parse(R"({"directory":"/m/x","microphoneIDs":[]})")},
        {"web URL", nlohmann::json::parse(R"({"directory":"https://example.com/m/","microphoneIDs":[]})")},
        {"remote host", nlohmann::json::parse(R"({"directory":"file://server/m/","microphoneIDs":[]})")},
        {"window id too large", nlohmann::json::parse(R"({"directory":"file:///m/","microphoneIDs":[],"windowID":4294967296})")},
        {"negative window id", nlohmann::json::parse(R"({"directory":"file:///m/","microphoneIDs":[],"windowID":-1})")},
        {"microphone id not text", nlohmann::json::parse(R"({"directory":"file:///m/","microphoneIDs":[1]})")},
        {"live transcription without model", nlohmann::json::parse(
             R"({"directory":"file:///m/","microphoneIDs":[],"liveTranscription":{"pythonPath":""}})")},
    };
    for (const auto& [name, json] : invalid) {
        EXPECT_THROW(CaptureRequest::fromJSON(json), json::DecodingError) << name;
    }
}

} // namespace
} // namespace mirvak
