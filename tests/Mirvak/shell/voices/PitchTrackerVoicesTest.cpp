// The pitch tracker on real voices: flite's slt (a higher voice) and awb
// (a lower one), decoded the way the speech helper decodes media. It lives
// with the application's shell because that is where the converter and the
// analytics meet in one program.

#include "MirvakCore/analytics/AcousticAccumulator.h"
#include "MirvakCore/analytics/PitchTracker.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "speech-helper/AudioConverter.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// The median F0 of everything `voice` says in `text`, with the job's
// tracker settings, fed in chunks as the job feeds it.
double medianF0(const std::string& voice, const std::string& text) {
    test::TemporaryFolder folder;
    const fs::path wav = folder.path() / (voice + ".wav");
    ChildProcess::Options flite;
    flite.executable = "flite";
    flite.arguments = {"-voice", voice, "-t", text, "-o", wav.string()};
    EXPECT_TRUE(ChildProcess::run(std::move(flite)).status.succeeded());
    const std::vector<float> samples = AudioConverter::read(wav);
    EXPECT_GT(samples.size(), 16000u);

    TranscriptUtterance whole;
    whole.id = "all";
    whole.end = static_cast<double>(samples.size()) / 16000;
    AcousticAccumulator accumulator({whole});
    PitchTracker tracker(16000, 0.032, 0.02, 70, 400);
    for (std::size_t at = 0; at < samples.size(); at += 262'144) {
        accumulator.add(tracker.append(samples.data() + at, std::min<std::size_t>(262'144, samples.size() - at)), 0);
    }
    const auto measured = accumulator.measurements();
    EXPECT_GT(measured.at("all").voicedFrames, 20);
    return measured.at("all").medianF0.value_or(0);
}

TEST(PitchTrackerVoicesTest, FliteVoicesLieInTheSpeakingRange) {
    const std::string text = "The quarterly budget meeting starts tomorrow morning with the sales figures.";
    const double slt = medianF0("slt", text);
    const double awb = medianF0("awb", text);
    for (const double median : {slt, awb}) {
        EXPECT_GT(median, 90);
        EXPECT_LT(median, 250);
    }
    EXPECT_GE(slt, awb + 20) << "slt " << slt << " Hz, awb " << awb << " Hz";
}

} // namespace
} // namespace mirvak
