#pragma once

#include "MirvakCore/archive/library/manifest/Segment.h"
#include "MirvakCore/platform/Error.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The `--self-test` run mode: proves without any capture device that the
// recording path yields what the rest of the system relies on. Three
// segment writers (video, application audio, microphone) are fed with
// synthetic frames and silence at one-second segments; every committed
// file must match its recorded hash, have a duration and decode, and the
// playback composition must lay the nine files out on one timeline 2.8
// seconds long. One verdict line goes to standard output; the artifacts
// folder is removed after a pass and kept after a failure for inspection.
class MediaSelfTest {
public:
    // The verdict of a failed check. It reads as the case name with the
    // quoted message: failed("Hash mismatch").
    class TestError : public Error {
    public:
        static TestError failed(std::string message);
        const std::string& message() const { return message_; }

    private:
        explicit TestError(std::string message);
        std::string message_;
    };

    struct Options {
        // Where the artifacts folder is made; the user's temporary folder
        // ($TMPDIR, else /tmp) when empty.
        std::filesystem::path temporaryFolder;
        // Where the verdict goes; standard output when null.
        std::ostream* output = nullptr;
        // Runs after the last commit and before the checks, with the
        // artifacts folder, the committed segments and the faults. Lets
        // tests damage what the checks look at.
        std::function<void(const std::filesystem::path&, std::vector<Segment>&, std::vector<std::string>&)>
            beforeVerification;
    };

    // Runs the test; returns the process's exit status: 0 after a pass
    // whose artifacts folder was removed, 1 otherwise.
    static int run();
    static int run(const Options& options);

    // A text quoted and escaped as the verdicts show texts: "a\"b".
    static std::string quoted(std::string_view text);

private:
    // Feeds, checks and gives the verdict in an artifacts folder that exists.
    static int runIn(const std::filesystem::path& artifacts, const Options& options, std::ostream& output);
};

} // namespace mirvak
