/*
 * Starts the MCP tool as a child process and exchanges JSON-RPC lines with it, turning protocol
 * failures into gtest failures. The helpers are layered: `structured` and `toolError` go through
 * `call`, which goes through `request`, which sends one line and reads one back. Requests take
 * their ids from a shared counter that starts at 1. Since a response is simply the next line of
 * output, answers to lines written with `send` must be received before the next `request`.
 */
#include "tests/mcp-tool/McpProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace mirvak::test {

std::filesystem::path mcpTool() {
    return std::filesystem::path(MIRVAK_EXECUTABLE).parent_path() / "mirvak-mcp";
}

std::map<std::string, std::string> clientEnvironment(const std::filesystem::path& home) {
    const char* user = std::getenv("USER");
    // `getenv` returns null when USER is not set, and a std::string must not be built from null.
    const std::string name = user != nullptr ? user : "tester";
    return {{"HOME", home.string()}, {"LOGNAME", name}, {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"SHELL", "/bin/sh"}, {"TERM", "dumb"}, {"USER", name}};
}

McpProcess::McpProcess(const std::filesystem::path& home, std::vector<std::string> arguments,
                       std::optional<std::filesystem::path> executable) {
    ChildProcess::Options options;
    options.executable = executable.value_or(mcpTool());
    options.arguments = std::move(arguments);
    options.environment = clientEnvironment(home);
    options.standardInput = ChildProcess::Stream::pipe;
    options.standardOutput = ChildProcess::Stream::pipe;
    options.standardError = ChildProcess::Stream::pipe;
    child_ = std::make_unique<ChildProcess>(std::move(options));
}

void McpProcess::send(const std::string& line) {
    child_->writeToStandardInput(line + "\n");
}

std::optional<std::string> McpProcess::receive() {
    return child_->readLine();
}

nlohmann::json McpProcess::request(const std::string& method, nlohmann::json params) {
    const std::int64_t id = nextID_++;
    send(nlohmann::json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}}.dump());
    const std::optional<std::string> line = receive();
    // No line means the output has ended. The null returned here makes the callers fail as well
    // instead of parsing nothing.
    if (!line) {
        ADD_FAILURE() << "no response to " << method;
        return nullptr;
    }
    nlohmann::json response = nlohmann::json::parse(*line);
    EXPECT_EQ(response["id"], id) << *line;
    return response;
}

nlohmann::json McpProcess::call(const std::string& tool, nlohmann::json arguments) {
    const nlohmann::json response =
        request("tools/call", nlohmann::json{{"name", tool}, {"arguments", std::move(arguments)}});
    if (!response.contains("result")) {
        ADD_FAILURE() << response.dump();
        return nullptr;
    }
    return response["result"];
}

nlohmann::json McpProcess::structured(const std::string& tool, nlohmann::json arguments) {
    const nlohmann::json result = call(tool, std::move(arguments));
    // The mere presence of `isError` counts as failure, even with the value false.
    if (result.is_null() || result.contains("isError")) {
        ADD_FAILURE() << tool << ": " << result.dump();
        return nullptr;
    }
    // The result carries its data twice, as JSON text and as an object, and both must be equal.
    EXPECT_EQ(nlohmann::json::parse(result["content"][0]["text"].get<std::string>()), result["structuredContent"]);
    return result["structuredContent"];
}

std::string McpProcess::toolError(const std::string& tool, nlohmann::json arguments) {
    const nlohmann::json result = call(tool, std::move(arguments));
    if (result.is_null() || !result.value("isError", false)) {
        ADD_FAILURE() << tool << " did not fail: " << result.dump();
        return {};
    }
    EXPECT_FALSE(result.contains("structuredContent"));
    return result["content"][0]["text"].get<std::string>();
}

ExitStatus McpProcess::finish() {
    // The input is closed first so that the tool sees its end, and the output is drained before
    // waiting, since a child blocked on a full pipe would never exit.
    child_->closeStandardInput();
    child_->readAll();
    return child_->wait();
}

} // namespace mirvak::test
