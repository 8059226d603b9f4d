#pragma once

#include "Mirvak/catalog/PlaybackComposition.h"

#include <filesystem>
#include <functional>
#include <string>

namespace mirvak {

// A composition as libmpv plays it: one in-memory `edl://` timeline whose
// streams all run from the meeting's start, and the audio graph that mixes
// them.
//
// - Video is one stream, selected as the first video track and kept out of
//   the audio graph: inside the graph a change of decoded format in any
//   input stalls playback for good after a seek that lands just before it.
// - Audio is one stream per (source, sample rate, channel count), so every
//   input of the graph decodes one format from start to end. Where such a
//   stream has no media (pauses, another format's stretch, the end) it plays
//   silence of exactly its format, and the graph mixes without
//   normalisation, so a silent stream does not halve the others.
// - Holes in the video play black frames, so later video stays in place.
// - A stream whose parts all share codec and format opens its files only
//   when they are reached (`!delay_open`), for a fast first frame.
struct PlaybackTimeline {
    // The filler files the timeline plays where a stream has no media, each
    // at least `length` seconds long.
    struct Fillers {
        double length = 30;
        std::function<std::filesystem::path(int sampleRate, int channelCount)> silence;
        std::function<std::filesystem::path(int width, int height, double frameRate)> black;
    };

    std::string url;        // "edl://…"; empty when nothing plays
    std::string audioGraph; // for `lavfi-complex`; empty without audio
    bool hasVideo = false;  // select the first video track
    int audioStreams = 0;   // inputs of the graph
    double duration = 0;    // seconds, the composition's
    // Where the first recorded picture starts, in seconds; the video plays
    // black before it (a capture's first frame comes a moment after the
    // meeting's start). 0 without video.
    double firstPicture = 0;

    // Lays out the composition; the fillers are asked for each format the
    // timeline needs (and may throw, which this passes on).
    static PlaybackTimeline make(const PlaybackComposition& composition, const Fillers& fillers);

    // A value of the EDL syntax holding any bytes: "%<length>%<bytes>".
    static std::string quoted(const std::string& value);
};

} // namespace mirvak
