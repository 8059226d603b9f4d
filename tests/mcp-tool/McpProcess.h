#pragma once

#include "MirvakCore/platform/ChildProcess.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvak::test {

// The built mirvak-mcp, beside the application.
std::filesystem::path mcpTool();

// The environment an AI client's SDK gives the tool: HOME, LOGNAME, PATH,
// SHELL, TERM and USER only, with HOME pointing at `home`.
std::map<std::string, std::string> clientEnvironment(const std::filesystem::path& home);

// The real mirvak-mcp as a child process, spoken to line by line over
// pipes.
class McpProcess {
public:
    McpProcess(const std::filesystem::path& home, std::vector<std::string> arguments,
               std::optional<std::filesystem::path> executable = std::nullopt);

    // Writes one line (a line feed is added).
    void send(const std::string& line);
    // The next response line; none at the end of the output.
    std::optional<std::string> receive();
    // Sends one request and parses its response.
    nlohmann::json request(const std::string& method, nlohmann::json params = nlohmann::json::object());
    // `tools/call` of a tool; the tool result object.
    nlohmann::json call(const std::string& tool, nlohmann::json arguments = nlohmann::json::object());
    // The structured content of a successful call (fails the test otherwise).
    nlohmann::json structured(const std::string& tool, nlohmann::json arguments = nlohmann::json::object());
    // The text of a tool error result (fails the test otherwise).
    std::string toolError(const std::string& tool, nlohmann::json arguments = nlohmann::json::object());

    // Closes the input and waits for the end.
    ExitStatus finish();
    ChildProcess& child() { return *child_; }

private:
    std::unique_ptr<ChildProcess> child_;
    std::int64_t nextID_ = 1;
};

} // namespace mirvak::test
