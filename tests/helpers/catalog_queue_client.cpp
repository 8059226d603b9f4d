// Test helper: one process working on the processing queue of a catalog
// file, as the application and its processing workers do.
//
//   catalog_queue_client [--wait] <catalog> claim <now> <leaseSeconds>
//   catalog_queue_client [--wait] <catalog> renew <id> <token> <now> <leaseSeconds>
//   catalog_queue_client [--wait] <catalog> fail <id> <token> <now> <retryAfter> <detail>
//   catalog_queue_client [--wait|--wait-to-open|--ended|--readings] <catalog> open
//   catalog_queue_client [--wait|--ending|--ending-later] <catalog> index <meeting folder>
//   catalog_queue_client <catalog> lock <meeting folder>
//
// With --wait the catalog is opened first, "ready" is written, and the
// operation starts only when a line arrives on standard input, so that a
// test can release many processes at once; --wait-to-open waits the same
// way before opening the catalog; --ending runs the operation and the
// close as they run once the application is ending; --ending-later runs
// the operation as the application does before it ends, writes its
// result, and once a line arrives on standard input ends as the
// application does, then closes the catalog; --ended opens the catalog once
// the application is ending already, and writes "cancelled" when the
// opening gave up for it; --readings opens the catalog as the application
// does and, after "opened", writes how many times SQLite read a log whole
// to index it ("log readings: N"). "open" only opens it and writes "opened". "index" writes the meeting's row and indexes every revision of
// the folder in lineage order, as a worker publishing its work does, and
// writes "indexed". "lock" takes the meeting's transcript write lock,
// writes "locked" and holds it until a line arrives on standard input
// (or it ends), as a writer of the meeting's revisions does. The result goes to standard
// output as one line: the claimed job's record or "none" for a claim,
// "true" or "false" otherwise, "error: <description>" on failure (exit 1).
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Error.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// SQLite's notices of a log read whole after an opening found it unindexed.
std::atomic<int> logReadings = 0;

void countLogReadings(void*, int code, const char*) {
    if (code == SQLITE_NOTICE_RECOVER_WAL) {
        ++logReadings;
    }
}

int usage() {
    std::cerr << "usage: catalog_queue_client [--wait|--wait-to-open|--ending|--ending-later|--ended|--readings] "
                 "<catalog> "
                 "open|index|claim|renew|fail …\n";
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string mode = !arguments.empty() && arguments.front().starts_with("--") ? arguments.front() : "";
    if (!mode.empty()) {
        arguments.erase(arguments.begin());
    }
    if ((mode != "" && mode != "--wait" && mode != "--wait-to-open" && mode != "--ending" && mode != "--ending-later" &&
         mode != "--ended" && mode != "--readings") ||
        arguments.size() < 2) {
        return usage();
    }
    auto waitForGo = [] {
        std::cout << "ready" << std::endl;
        std::string line;
        std::getline(std::cin, line);
    };
    try {
        if (mode == "--readings") {
            // Before SQLite is first used: its log is set only then.
            sqlite3_config(SQLITE_CONFIG_LOG, countLogReadings, nullptr);
        }
        if (mode == "--wait-to-open") {
            waitForGo();
        } else if (mode == "--ended") {
            mirvak::Catalog::applicationEnds();
        }
        mirvak::Catalog catalog(arguments[0]);
        if (mode == "--wait") {
            waitForGo();
        } else if (mode == "--ending") {
            mirvak::Catalog::applicationEnds();
        }
        const std::string& command = arguments[1];
        if (command == "open" && arguments.size() == 2) {
            std::cout << "opened" << std::endl;
            if (mode == "--readings") {
                std::cout << "log readings: " << logReadings << std::endl;
            }
        } else if (command == "index" && arguments.size() == 3) {
            const std::filesystem::path folder = arguments[2];
            catalog.upsert(mirvak::Archive::read(folder), folder);
            for (const mirvak::TranscriptDocument& revision : mirvak::TranscriptArtifacts::loadAll(folder)) {
                catalog.index(revision);
            }
            std::cout << "indexed" << std::endl;
        } else if (command == "lock" && arguments.size() == 3) {
            const mirvak::TranscriptArtifacts::WriteLock lock(arguments[2]);
            std::cout << "locked" << std::endl;
            std::string line;
            std::getline(std::cin, line);
        } else if (command == "claim" && arguments.size() == 4) {
            auto job = catalog.claimJob(number(arguments[2]), number(arguments[3]));
            std::cout << (job ? job->recordJSON() : std::string("none")) << std::endl;
        } else if (command == "renew" && arguments.size() == 6) {
            bool renewed = catalog.renewJob(arguments[2], arguments[3], number(arguments[4]), number(arguments[5]));
            std::cout << (renewed ? "true" : "false") << std::endl;
        } else if (command == "fail" && arguments.size() == 7) {
            bool failed = catalog.failJob(arguments[2], arguments[3], arguments[6], number(arguments[4]),
                                          number(arguments[5]));
            std::cout << (failed ? "true" : "false") << std::endl;
        } else {
            return usage();
        }
        if (mode == "--ending-later") {
            std::string line;
            std::getline(std::cin, line);
            mirvak::Catalog::applicationEnds();
        }
    } catch (const mirvak::Error& error) {
        std::cout << "error: " << error.description() << std::endl;
        return 1;
    } catch (const mirvak::CancellationError&) {
        std::cout << "cancelled" << std::endl;
        return 0;
    }
    return 0;
}
