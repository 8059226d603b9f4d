// mirvak-mcp: serves one meeting library to AI clients over the Model
// Context Protocol on standard input and output.
#include "MirvakCore/platform/ApplicationBundle.h"
#include "MirvakCore/search/HashedSentenceEmbedder.h"
#include "MirvakCore/surfaces/MCPServer.h"
#include "mcp-tool/McpCommandLine.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv) {
    using mirvak::McpCommandLine;
    // A client that closes our output ends the serving loop through EPIPE;
    // the process then exits with status 0 instead of dying of the signal.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const McpCommandLine command = McpCommandLine::parse(arguments);
    auto version = [&] {
        return McpCommandLine::versionText(mirvak::ApplicationBundle::running().executable,
                                           argc > 0 ? argv[0] : std::string());
    };
    switch (command.action) {
    case McpCommandLine::Action::usage: {
        const std::string line = McpCommandLine::usageLine;
        [[maybe_unused]] const ssize_t written = ::write(2, line.data(), line.size());
        std::exit(McpCommandLine::usageStatus);
    }
    case McpCommandLine::Action::version: {
        const std::string line = version() + "\n";
        [[maybe_unused]] const ssize_t written = ::write(1, line.data(), line.size());
        std::exit(0);
    }
    case McpCommandLine::Action::serve:
        break;
    }
    {
        mirvak::MCPServer server(command.archiveRoot, version(), std::nullopt,
                                 [] { return std::make_shared<mirvak::HashedSentenceEmbedder>(); });
        server.runStdio();
    }
    std::exit(0);
}
