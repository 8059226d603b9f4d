#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The meeting verbs of `Mirvak intent`. The lookups and the export read the
// default library in this process (no running application needed);
// transcribe, summarize and open bring the application forward (starting
// it when no copy runs) and act through it on the session bus.
//
// Entities print one a line as "id⇥title⇥subtitle", or with --json as one
// JSON object a line. Failures go to standard error with exit status 1, a
// command line it cannot read exits 2, a cancellation (a declined
// confirmation, Ctrl+C) 130.
class MeetingIntentCommand {
public:
    static bool handles(std::string_view verb);
    // `arguments` are those after "intent", the verb first.
    static int run(const std::vector<std::string>& arguments);
    // The verbs' lines of the usage text.
    static std::string usage();
    // The question asked before transcript text goes to an AI provider.
    static std::string consentQuestion(const std::string& destination, const std::string& keyDescription);
};

} // namespace mirvak
