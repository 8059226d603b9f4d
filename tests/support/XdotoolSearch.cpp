/*
 * Runs xdotool searches and turns their output into lists of window ids. Both search functions ask
 * vanishedDuringSearch() whether an answer counts and repeat the search if not, one up to 20
 * times, the other until its deadline.
 */
#include "tests/support/XdotoolSearch.h"

#include <chrono>
#include <sstream>

namespace mirvak::test {

std::vector<std::string> nonEmptyLines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty()) {
            result.push_back(line);
        }
    }
    return result;
}

std::vector<std::string> searchWindows(const std::vector<std::string>& criteria) {
    // Declared outside the loop so that the last answer outlives it; if all 20 walks were cut
    // short, the list is empty.
    ChildProcess::Output found;
    // A window vanishes during a walk only while the desktop changes, so
    // a few more walks find it settled.
    for (int attempt = 0; attempt < 20; ++attempt) {
        ChildProcess::Options options;
        options.executable = "xdotool";
        options.arguments = {"search"};
        options.arguments.insert(options.arguments.end(), criteria.begin(), criteria.end());
        found = ChildProcess::run(options);
        if (!vanishedDuringSearch(found)) {
            break;
        }
    }
    return nonEmptyLines(found.standardOutput);
}

std::vector<std::string> waitForWindows(const std::vector<std::string>& criteria, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // Rounded up because timeout takes 0 as no limit: with 0.3 seconds left it gets 1, so the
        // wait can overrun by less than a second.
        const auto left = std::chrono::ceil<std::chrono::seconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return {};
        }
        ChildProcess::Options options;
        options.executable = "timeout";
        options.arguments = {std::to_string(left), "xdotool", "search", "--sync"};
        options.arguments.insert(options.arguments.end(), criteria.begin(), criteria.end());
        const ChildProcess::Output found = ChildProcess::run(options);
        // A search that simply ran out of time has no BadWindow message, so it ends here with an
        // empty list.
        if (!vanishedDuringSearch(found)) {
            return nonEmptyLines(found.standardOutput);
        }
    }
}

bool vanishedDuringSearch(const ChildProcess::Output& found) {
    // Both signs are needed: ids already written are kept even when an X error followed.
    return found.standardOutput.empty() && found.standardError.find("BadWindow") != std::string::npos;
}

} // namespace mirvak::test
