#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The speech helper run mode: `Mirvak --speech-helper <arguments>`. A
// headless child that never returns to the entry point and ends only by
// exiting with one of these statuses:
//   0   manifest printed; batch ended by stop.json; the parent went away
//   1   a failure after the arguments were accepted, one line on standard
//       error: "OnDeviceSpeech helper failed: <description>"
//   64  usage error: the usage text on standard error
//   65  --fingerprint differs from the current model's: "OnDeviceSpeech
//       model changed after scheduling" on standard error, before any file
//       is touched
//
// Arguments after --speech-helper:
//   --diarize <pcm.f32> --output <json> --fingerprint <sha256>
//                                  exactly these six, both paths beginning
//                                  with "/": speaker diarization of one
//                                  raw sample file (OnDeviceDiarizationModel);
//                                  exit 64 for any other form, 65 with
//                                  "Nemotron model changed after scheduling"
//                                  for another fingerprint (before any file
//                                  is read), 1 with "Nemotron on-device
//                                  failed: <description>"; the watchdog
//                                  leaves every file in place
//   --print-manifest (alone)       copy the model if needed, print the
//                                  digest of each of its files as JSON
//   <flag> <value> pairs with exactly one of --batch <spool> and --watch
//   <spool>, optionally --fingerprint <sha256>; a later pair replaces an
//   earlier one with the same flag, other flags are kept and ignored.
//
// In batch and watch mode a watchdog thread compares the parent process id
// every second; when the parent has gone it removes the spool folder and
// exits 0, so a helper never outlives the process that feeds it.
struct OnDeviceSpeechHelper {
    static constexpr const char* usage =
        "Usage: --speech-helper (--batch <spool> --fingerprint <sha256> | --watch <spool>)";
    static constexpr const char* fingerprintChanged = "OnDeviceSpeech model changed after scheduling";
    static constexpr const char* failurePrefix = "OnDeviceSpeech helper failed: ";

    static constexpr const char* diarizeUsage =
        "Usage: --speech-helper --diarize <pcm.f32> --output <json> --fingerprint <sha>";
    static constexpr const char* diarizerChanged = "Nemotron model changed after scheduling";
    static constexpr const char* diarizeFailurePrefix = "Nemotron on-device failed: ";

    [[noreturn]] static void run(const std::vector<std::string>& arguments);

    // The diarize mode; `arguments` begins with "--diarize".
    [[noreturn]] static void diarize(const std::vector<std::string>& arguments);

    // The option table of a batch or watch command line, or absent for a
    // usage error (odd or zero argument count, both or neither of --batch
    // and --watch).
    static std::optional<std::map<std::string, std::string>> options(const std::vector<std::string>& arguments);

    // Starts the watchdog thread: records the parent now and, once it has
    // changed, removes `folder` (when given) and exits 0.
    static void startParentWatchdog(std::optional<std::filesystem::path> folder);

    // In watch mode writes {"detail": text} to status.json in the spool
    // folder, atomically; does nothing in batch mode; failures are ignored.
    static void writeStatus(const std::string& text, const std::map<std::string, std::string>& options,
                            const std::filesystem::path& spool);
};

} // namespace mirvak
