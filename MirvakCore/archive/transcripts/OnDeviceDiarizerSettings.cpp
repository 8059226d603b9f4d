/*
 * Renders the one shared tuning as text whose exact bytes are hashed into the runtime fingerprint,
 * so names, order and number formatting count as much as the values.
 */
#include "MirvakCore/archive/transcripts/OnDeviceDiarizerSettings.h"

#include <fmt/format.h>

namespace mirvak {

const OnDeviceDiarizerSettings& OnDeviceDiarizerSettings::current() {
    static const OnDeviceDiarizerSettings settings;
    return settings;
}

// Renaming or moving a line changes the digest even when the tuning is the same. A field added to
// the struct needs a line here, or changes to it leave the fingerprint as it was.
std::string OnDeviceDiarizerSettings::table() const {
    std::string text = fmt::format("algorithm={}\n", algorithmVersion);
    const auto line = [&](const char* name, auto value) { text += fmt::format("{}={}\n", name, value); };
    line("sampleRate", sampleRate);
    line("frameShift", frameShift);
    line("analysisFrame", analysisFrame);
    line("speechFloor", speechFloor);
    line("speechAboveNoise", speechAboveNoise);
    line("noiseRise", noiseRise);
    line("bridgedPauseFrames", bridgedPauseFrames);
    line("shortestRunFrames", shortestRunFrames);
    line("lowestPitch", lowestPitch);
    line("highestPitch", highestPitch);
    line("voicing", voicing);
    line("pitchWindow", pitchWindow);
    line("windowFrames", windowFrames);
    line("hopFrames", hopFrames);
    line("leastSpeechFrames", leastSpeechFrames);
    line("leastVoicedFrames", leastVoicedFrames);
    line("mixedPitchSpread", mixedPitchSpread);
    // Numbered from 1 to match c1 to c12: index 0 gives "cepstralScale1=0.5", index 11
    // "cepstralScale12=0.05".
    for (std::size_t c = 0; c < cepstralScale.size(); ++c) {
        text += fmt::format("cepstralScale{}={}\n", c + 1, cepstralScale[c]);
    }
    line("pitchScale", pitchScale);
    line("ownLabelFrames", ownLabelFrames);
    line("shortestTurnFrames", shortestTurnFrames);
    line("clusterRadius", clusterRadius);
    line("runningClusters", runningClusters);
    line("speakerDistance", speakerDistance);
    line("maximumSpeakers", maximumSpeakers);
    line("leastShare", leastShare);
    return text;
}

} // namespace mirvak
