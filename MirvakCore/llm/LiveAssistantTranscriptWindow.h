#pragma once

#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirvak {

// A time range of the live transcript: the rows ending within the last
// `seconds` before the latest row end, or all of them.
struct LiveAssistantScope {
    enum class Kind { lastSeconds,
                      all };

    Kind kind = Kind::all;
    double seconds = 0; // meaningful for lastSeconds only

    static LiveAssistantScope lastSecondsOf(double seconds) { return {Kind::lastSeconds, seconds}; }
    static LiveAssistantScope whole() { return {Kind::all, 0}; }

    bool operator==(const LiveAssistantScope& other) const {
        return kind == other.kind && (kind == Kind::all || seconds == other.seconds);
    }
};

// The newest valid live rows of a scope that fit a byte budget of rendered
// text, oldest first, and their rendering as "[m:ss] Label: text" lines.
// Sent with every live assistant request; built on any thread, never fails.
struct LiveAssistantTranscriptWindow {
    static constexpr std::int64_t defaultByteBudget = 48000;

    std::vector<LiveTranscriptUpdate> lines;
    // Rows of the scope were left out because they did not fit the budget.
    bool truncated = false;

    LiveAssistantTranscriptWindow() = default;
    // Keeps the valid rows in row order, takes those in scope and walks
    // them from the newest, counting each rendered line plus its line feed,
    // until one would exceed the budget (negative counts as 0): that row
    // and every older one are left out, so the window is always the newest
    // part of the scope.
    LiveAssistantTranscriptWindow(const std::vector<LiveTranscriptUpdate>& rows, const LiveAssistantScope& scope,
                                  std::int64_t byteBudget);

    // The first line's start, the greatest end; 0 without lines.
    double start() const;
    double end() const;
    bool isEmpty() const { return lines.empty(); }
    // The rendered lines joined by line feeds, none at the end.
    std::string formatted() const;

    // "m:ss" below an hour, "h:mm:ss" from one on; whole seconds toward
    // zero; non-finite and non-positive values count as 0, values above
    // ten years (315576000 s) as ten years.
    static std::string timestamp(double seconds);
    // "Meeting audio" for "application_audio", "Me (microphone)" otherwise.
    static std::string sourceLabel(const std::string& sourceID);
    // "[timestamp] Label: text", line feeds of the text turned into spaces.
    static std::string format(const LiveTranscriptUpdate& row);

    bool operator==(const LiveAssistantTranscriptWindow&) const = default;
};

} // namespace mirvak
