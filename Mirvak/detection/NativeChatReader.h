#pragma once

#include "Mirvak/detection/AccessibilityDesktop.h"
#include "Mirvak/platform/AccessibilityElement.h"
#include "Mirvak/platform/AccessibilityThread.h"
#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/detection/NativeChatRow.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {

// Reads the chat pane of a Zoom or Teams window on the accessibility bus
// while its meeting is recorded, and appends what is new to the meeting's
// `chat-messages.jsonl`.
//
// A pass (every 2 s while a target is set, the first at once): nothing
// unless the target's manifest reads as its meeting, recording, with
// transcription permitted. Then the rows of the application's chat pane
// are read; no pane marks the pane closed. Everything read in the first
// pass after the pane was found (the chat as it stood when reading began,
// or when the pane was opened again) is stored as backfilled. Every
// message of a pass gets the pass's time as its offset from the recording's
// start (never below 0). Messages whose ids this target already delivered
// are not offered again; an append that fails is retried with the same
// messages at the next pass. At most 20,000 ids are remembered.
//
// The pane search (`chatRows`) reads the application's first 8 windows
// breadth-first, examining at most 1,500 elements with at most 3,000 ever
// queued, for 0.25 s; containers whose role can hold a list and whose name
// (else description) or id speaks of chat are the pane. Lists, tables and
// outlines among them come first, and the first two are read: single
// wrappers are unwrapped up to three times, then the last 300 rows give
// their static texts (40 elements a row, 2,000 characters a text), until
// 0.5 s after the search began. Both limits are on the host uptime clock.
//
// Threads. The accessibility bus is read on one thread: every pass, every read and all of
// the reader's state live on the AccessibilityThread. `start` and `stop`
// post there and return at once, in order; the timer holds the reader
// weakly, so releasing the reader ends its polling. Hold it in a
// `std::shared_ptr` (`make`). Failures of a pass leave it to the next one;
// what the passes made of the chat (read, or why not) goes only to the
// function given to `observe`, once per change.
class NativeChatReader : public std::enable_shared_from_this<NativeChatReader> {
public:
    // The meeting being read; equal when every field is.
    struct Target {
        std::int32_t processID = 0;
        MeetingProvider provider = MeetingProvider::zoom;
        std::filesystem::path directory;
        std::string meetingID;
        double hostStart = 0;
        std::string epoch;

        bool operator==(const Target&) const = default;
    };
    // Host uptime in seconds.
    using Clock = std::function<double()>;
    // What a pass made of the target's chat: whether the pane was read,
    // else why not, as a sentence. Told on the thread, once per change.
    using Outcome = std::function<void(const Target& target, bool read, const std::string& detail)>;
    // The chat rows of a process; nothing when it shows no chat pane.
    using ReadRows = std::function<std::optional<std::vector<NativeChatRow>>(std::int32_t processID)>;

    static constexpr std::size_t windowsSearched = 8;
    static constexpr std::size_t elementsExamined = 1500;
    static constexpr std::size_t elementsQueued = 3000;
    static constexpr double searchBudget = 0.25;
    static constexpr std::size_t containersRead = 2;
    static constexpr int wrappersUnwrapped = 3;
    static constexpr std::size_t rowsRead = 300;
    static constexpr double readBudget = 0.5;
    static constexpr std::size_t elementsPerRow = 40;
    static constexpr std::int64_t textCharacters = 2000;
    static constexpr std::size_t seenLimit = 20'000;

    // Each empty member takes the standard choice.
    struct Options {
        // AccessibilityThread::shared().
        std::shared_ptr<AccessibilityThread> thread;
        // The AT-SPI desktop on that thread, where the default `readRows`
        // finds the application.
        std::shared_ptr<AccessibilityDesktop> desktop;
        // Whether other applications may be read, asked on the thread at
        // every pass of the default `readRows`;
        // AccessibilityBusStatus::enabled().
        std::function<bool()> trusted;
        // Between passes (tests lengthen it to run passes themselves).
        std::chrono::milliseconds interval{2000};
    };

    // `readRows` empty: `chatRows`.
    static std::shared_ptr<NativeChatReader> make(Clock clock, ReadRows readRows = {});
    static std::shared_ptr<NativeChatReader> make(Clock clock, ReadRows readRows, Options options);
    ~NativeChatReader();
    NativeChatReader(const NativeChatReader&) = delete;
    NativeChatReader& operator=(const NativeChatReader&) = delete;

    // Begins reading `target`, or goes on unchanged when it is the one
    // being read; another target starts afresh (nothing delivered yet, the
    // pane closed).
    void start(Target target);
    // Stops reading and forgets the target, then calls `completion` (on the
    // thread) when given.
    void stop(std::function<void()> completion = {});
    // Where the passes' outcomes go from now on.
    void observe(Outcome outcome);
    // One pass. On the thread.
    void poll();
    // Waits until everything posted before has run. Never from the thread.
    void flush();

    // What the reader holds now, read on the thread. Never from the thread.
    struct State {
        std::optional<Target> target;
        bool polling = false;
        bool paneOpen = false;
        std::size_t seen = 0;
    };
    State state();

    // The default `readRows`: the trusted application's windows searched
    // for its chat pane. On the thread.
    std::optional<std::vector<NativeChatRow>> chatRows(std::int32_t processID);
    // The search and the reading of the rows over these windows, its limits
    // measured on `clock` (host uptime when empty).
    static std::optional<std::vector<NativeChatRow>> chatRows(const std::vector<AccessibilityElementRef>& windows,
                                                              const Clock& clock = {});
    // The static texts of one row in document order: at most 40 elements
    // looked at, a static text's children not among them.
    static std::vector<std::string> rowTexts(const AccessibilityElementRef& row);
    // The element's children; none when they cannot be read.
    static std::vector<AccessibilityElementRef> axChildren(const AccessibilityElement& element);

private:
    NativeChatReader(Clock clock, ReadRows readRows, Options options);
    AccessibilityThread& thread();
    void post(std::function<void(NativeChatReader&)> work);
    void reset();
    void tell(const Target& target, bool read, const std::string& detail);

    Clock clock_;
    ReadRows readRows_;
    Options options_;
    std::once_flag threadMade_;

    // The thread's state.
    std::optional<Target> target_;
    // Also read by the destructor, which may run on another thread.
    std::atomic<std::uint32_t> timer_ = 0;
    bool paneOpen_ = false;
    std::set<std::string> seen_;
    Outcome outcome_;
    std::optional<std::pair<bool, std::string>> told_;
    // Why the last search by process found no chat rows.
    std::string miss_;
};

} // namespace mirvak
