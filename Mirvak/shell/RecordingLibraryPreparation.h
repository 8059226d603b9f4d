#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

namespace mirvak {

class SerialExecutor;

// Prepares the recording library before the recorder opens it, one request
// at a time on its own executor.
class RecordingLibraryPreparing {
public:
    virtual ~RecordingLibraryPreparing() = default;
    // Runs the preparation off the calling thread; the future yields the
    // library root to open or rethrows what stopped it.
    virtual std::future<std::filesystem::path> prepare() = 0;
};

// The standard preparation: refuses while another copy of the recorder or
// one of its workers runs (for this user), then adopts, creates or migrates
// the library at the default root.
class RecordingLibraryPreparation : public RecordingLibraryPreparing {
public:
    // What the preparation needs from its surroundings; the standard choices
    // when left empty.
    struct Options {
        std::filesystem::path legacyRoot;      // Archive::legacyRoot()
        std::filesystem::path destinationRoot; // Archive::defaultRoot()
        // The process list of this user as "pid command" lines; runs ps when
        // empty. Throws what the listing tool's launch throws.
        std::function<std::string()> listProcesses;
        pid_t ownProcessID = 0; // getpid() when 0
    };

    RecordingLibraryPreparation();
    explicit RecordingLibraryPreparation(Options options);
    ~RecordingLibraryPreparation() override;

    std::future<std::filesystem::path> prepare() override;

    // Throws RecordingLibraryError when another recorder runs or the list
    // cannot be read; the listing tool's launch error as it comes.
    void checkForOtherRecorders() const;

    // `ps -U <uid> -o pid=,command=` for this user: other users' copies
    // cannot touch this user's library, so they never count. Throws
    // RecordingLibraryError(cannotCheckRecorders) when ps fails.
    static std::string listOwnProcesses();

    // Whether one line of that list is another recorder: its pid differs
    // from `ownProcessID` and its command is a capture or processing worker
    // of any copy, or a copy of the application itself (first word
    // "Mirvak" or ending in "/Mirvak") in any role but the browser's
    // native-messaging host. Bytes that are not UTF-8 are taken as they
    // are; only the ASCII patterns matter.
    static bool isOtherRecorder(std::string_view line, pid_t ownProcessID);

private:
    std::filesystem::path run() const;

    Options options_;
    std::unique_ptr<SerialExecutor> executor_;
};

} // namespace mirvak
