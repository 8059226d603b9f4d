// Applies one archive workspace change from its own process, for the tests
// of edits made by several processes at once. Never installed.
//
//   workspace-client ROOT CHANGE_JSON [EXPECTED_FILE]
//
// CHANGE_JSON is one of {"favorite": {"meetingID", "flag"}},
// {"reviewLater": {"meetingID", "flag"}}, {"tags": {"meetingID", "tags"}},
// {"saveSearch": SAVED_SEARCH}, {"removeSearch": "ID"}. EXPECTED_FILE holds
// the document the change is checked against.
//
// The client prints "ready" once it has read its inputs and then waits for
// a line (or the end) on standard input, so that a test can release many
// clients together. It then prints the new document as compact JSON and
// exits 0, or prints the error's text and exits 1. Usage errors exit 2.
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/search/ArchiveWorkspaceRepository.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

using namespace mirvak;

namespace {

ArchiveWorkspaceChange changeFrom(const nlohmann::json& value) {
    if (value.contains("favorite")) {
        const auto& edit = value.at("favorite");
        return ArchiveWorkspaceChange::favorite(edit.at("meetingID"), edit.at("flag"));
    }
    if (value.contains("reviewLater")) {
        const auto& edit = value.at("reviewLater");
        return ArchiveWorkspaceChange::reviewLater(edit.at("meetingID"), edit.at("flag"));
    }
    if (value.contains("tags")) {
        const auto& edit = value.at("tags");
        return ArchiveWorkspaceChange::tags(edit.at("meetingID"), edit.at("tags"));
    }
    if (value.contains("saveSearch")) {
        return ArchiveWorkspaceChange::saveSearch(ArchiveSavedSearch::fromJSON(value.at("saveSearch")));
    }
    if (value.contains("removeSearch")) {
        return ArchiveWorkspaceChange::removeSearch(value.at("removeSearch"));
    }
    throw std::invalid_argument("unknown change");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: workspace-client ROOT CHANGE_JSON [EXPECTED_FILE]\n";
        return 2;
    }
    std::optional<ArchiveWorkspaceChange> change;
    std::optional<ArchiveWorkspace> expected;
    try {
        change = changeFrom(json::parse(argv[2]));
        if (argc == 4) {
            std::ifstream input(argv[3], std::ios::binary);
            std::stringstream text;
            text << input.rdbuf();
            expected = ArchiveWorkspace::fromJSON(json::parse(text.str()));
        }
    } catch (const std::exception& error) {
        std::cerr << "workspace-client: " << error.what() << "\n";
        return 2;
    }
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);

    ArchiveWorkspaceRepository repository(argv[1]);
    try {
        const ArchiveWorkspace written = repository.apply(*change, expected).get();
        std::cout << json::compact(written.toJSON()) << std::endl;
        return 0;
    } catch (const Error& error) {
        std::cout << error.description() << std::endl;
        return 1;
    }
}
