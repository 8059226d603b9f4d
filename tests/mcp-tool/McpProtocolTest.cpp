// The JSON-RPC exchange of the real mirvak-mcp, spoken to over pipes with
// the environment an AI client gives it.
#include "MirvakCore/surfaces/MCPServer.h"
#include "tests/mcp-tool/McpLibrary.h"
#include "tests/mcp-tool/McpProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

using test::McpLibrary;
using test::McpProcess;
using test::TemporaryFolder;

// Columns: what the line is, the line written, the response expected
// (empty: no response at all).
struct LineCase {
    // Shown by SCOPED_TRACE when a row fails.
    const char* name;
    std::string line;
    std::string response;
};

// Responses are compared as text, not as parsed JSON, because the spelling of the id matters:
// `1E2` must come back as `1E2`, not 100, and 18446744073709551623 (2^64 + 7) must keep all its
// digits. The rows also separate two errors: a bare number or string is a parse error (-32700),
// while an empty object or an array is an invalid request (-32600).
TEST(McpProtocol, AnswersEachLineAsTheProtocolSays) {
    const std::vector<LineCase> cases{
        {"blank", "", ""},
        {"white space", " \t  ", ""},
        {"notification", R"({"jsonrpc":"2.0","method":"ping"})", ""},
        {"null id is a notification", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", ""},
        {"unknown method as notification", R"({"jsonrpc":"2.0","method":"foo/bar"})", ""},
        {"number id", R"({"jsonrpc":"2.0","id":7,"method":"ping"})", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
        {"text id", R"({"jsonrpc":"2.0","id":"abc","method":"ping"})", R"({"id":"abc","jsonrpc":"2.0","result":{}})"},
        {"fraction id", R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", R"({"id":1.5,"jsonrpc":"2.0","result":{}})"},
        {"integer id beyond 64 bits", R"({"jsonrpc":"2.0","id":18446744073709551623,"method":"ping"})",
         R"({"id":18446744073709551623,"jsonrpc":"2.0","result":{}})"},
        {"negative id beyond 64 bits", R"({"jsonrpc":"2.0","id":-9223372036854775809,"method":"ping"})",
         R"({"id":-9223372036854775809,"jsonrpc":"2.0","result":{}})"},
        {"long integer id in an error", R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"x"})",
         R"({"error":{"code":-32601,"message":"Method not found: x"},"id":123456789012345678901234567890,)"
         R"("jsonrpc":"2.0"})"},
        {"exponent id", R"({ "id" : 1E2 , "jsonrpc":"2.0","method":"ping"})",
         R"({"id":1E2,"jsonrpc":"2.0","result":{}})"},
        {"repeated id: the last", R"({"jsonrpc":"2.0","id":1,"method":"ping","id":18446744073709551617})",
         R"({"id":18446744073709551617,"jsonrpc":"2.0","result":{}})"},
        {"id after an id-like member", R"({"jsonrpc":"2.0","x":{"id":5},"s":"\"id\":6","id":7e0,"method":"ping"})",
         R"({"id":7e0,"jsonrpc":"2.0","result":{}})"},
        {"escaped id key", R"({"jsonrpc":"2.0","\u0069d":18446744073709551616,"method":"ping"})",
         R"({"id":18446744073709551616,"jsonrpc":"2.0","result":{}})"},
        {"invalid request keeps a long id", R"({"jsonrpc":"1.0","id":99999999999999999999,"method":"ping"})",
         R"({"error":{"code":-32600,"message":"Invalid request"},"id":99999999999999999999,"jsonrpc":"2.0"})"},
        {"object id", R"({"jsonrpc":"2.0","id":{"x":1},"method":"ping"})",
         R"({"id":{"x":1},"jsonrpc":"2.0","result":{}})"},
        {"old version", R"({"jsonrpc":"1.0","id":3,"method":"ping"})",
         R"({"error":{"code":-32600,"message":"Invalid request"},"id":3,"jsonrpc":"2.0"})"},
        {"no version", R"({"id":3,"method":"ping"})",
         R"({"error":{"code":-32600,"message":"Invalid request"},"id":3,"jsonrpc":"2.0"})"},
        {"method not text", R"({"jsonrpc":"2.0","id":3,"method":5})",
         R"({"error":{"code":-32600,"message":"Invalid request"},"id":3,"jsonrpc":"2.0"})"},
        {"empty object", "{}", R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"},
        {"batch", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
         R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"},
        {"client reply", R"({"id":4,"result":{}})", ""},
        {"number", "42", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {"text", R"("text")", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {"not JSON", "{nope", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {"invalid UTF-8", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"\xff\"}",
         R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {"unknown method", R"({"jsonrpc":"2.0","id":9,"method":"foo/bar"})",
         R"({"error":{"code":-32601,"message":"Method not found: foo/bar"},"id":9,"jsonrpc":"2.0"})"},
        {"unknown tool", R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"delete_meeting"}})",
         R"({"error":{"code":-32602,"message":"Unknown tool: delete_meeting"},"id":5,"jsonrpc":"2.0"})"},
        {"tool without name", R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"arguments":{}}})",
         R"({"error":{"code":-32602,"message":"Unknown tool: "},"id":5,"jsonrpc":"2.0"})"},
        {"tool name not text", R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":3}})",
         R"({"error":{"code":-32602,"message":"Unknown tool: "},"id":5,"jsonrpc":"2.0"})"},
        {"access off", R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"list_meetings"}})",
         R"({"id":6,"jsonrpc":"2.0","result":{"content":[{"text":"Mirvak's MCP access is turned off. Turn it on in )"
         R"(Mirvak ▸ Settings ▸ Integrations, then try again.","type":"text"}],"isError":true}})"},
        {"prompts", R"({"jsonrpc":"2.0","id":8,"method":"prompts/list"})",
         R"({"id":8,"jsonrpc":"2.0","result":{"prompts":[]}})"},
        {"log level", R"({"jsonrpc":"2.0","id":8,"method":"logging/setLevel","params":{"level":"debug"}})",
         R"({"id":8,"jsonrpc":"2.0","result":{}})"},
        {"resources while off", R"({"jsonrpc":"2.0","id":8,"method":"resources/list"})",
         R"({"id":8,"jsonrpc":"2.0","result":{"resources":[]}})"},
        {"search link as resource", R"({"jsonrpc":"2.0","id":8,"method":"resources/read","params":{"uri":"mirvak://search?q=x"}})",
         R"({"error":{"code":-32002,"message":"Resource not found: mirvak://search?q=x"},"id":8,"jsonrpc":"2.0"})"},
        {"meeting resource while off", R"({"jsonrpc":"2.0","id":8,"method":"resources/read","params":{"uri":"mirvak://meeting/ABC"}})",
         R"({"error":{"code":-32001,"message":"Mirvak's MCP access is turned off. Turn it on in Mirvak ▸ Settings ▸ )"
         R"(Integrations, then try again."},"id":8,"jsonrpc":"2.0"})"},
    };
    // The home is empty and no consent is saved in it, which is why the rows that need access
    // expect the "turned off" answers.
    TemporaryFolder home;
    // One process serves all rows, so a row that upset the server would show in the rows after it
    // too.
    McpProcess tool(home.path(), {"--archive", (home.path() / "library").string()});
    for (const LineCase& row : cases) {
        SCOPED_TRACE(row.name);
        tool.send(row.line);
        // A ping after every line: when the line itself is answered, its
        // answer comes first; when not, the ping's answer is the next line.
        tool.send(R"({"jsonrpc":"2.0","id":"marker","method":"ping"})");
        const std::string marker = R"({"id":"marker","jsonrpc":"2.0","result":{}})";
        // A row with an empty response skips this read. If the tool answered such a line after
        // all, that answer would be read below in place of the marker and the row would fail
        // without blocking.
        if (!row.response.empty()) {
            EXPECT_EQ(tool.receive(), row.response);
        }
        EXPECT_EQ(tool.receive(), marker);
    }
    // Status 0 and no signal: none of the malformed lines above may change how the tool ends once
    // its input is closed.
    EXPECT_EQ(tool.finish(), (ExitStatus{0, std::nullopt}));
}

// A version the server knows is echoed. An unknown one such as 2030-01-01, a number instead of
// text, or no version at all gets 2025-11-25 and not an error.
TEST(McpProtocol, NegotiatesTheProtocolVersion) {
    // Columns: the protocolVersion member sent (absent when null), the one answered.
    const std::vector<std::pair<nlohmann::json, std::string>> cases{
        {"2025-03-26", "2025-03-26"},
        {"2024-11-05", "2024-11-05"},
        {"2025-06-18", "2025-06-18"},
        {"2030-01-01", "2025-11-25"},
        {20250326, "2025-11-25"},
        {nullptr, "2025-11-25"},
    };
    TemporaryFolder home;
    // The same process is initialized once per row, so a repeated `initialize` must be answered
    // afresh and not with the version agreed before.
    McpProcess tool(home.path(), {"--archive", (home.path() / "library").string()});
    for (const auto& [sent, answered] : cases) {
        SCOPED_TRACE(sent.dump());
        nlohmann::json params = nlohmann::json::object();
        // A null row leaves the member out altogether, so that it tests a missing version and not
        // a JSON null.
        if (!sent.is_null()) {
            params["protocolVersion"] = sent;
        }
        const nlohmann::json result = tool.request("initialize", params)["result"];
        EXPECT_EQ(result["protocolVersion"], answered);
        // The version is compared with itself, so its value is left open, while the name, the
        // title and the absence of other members are fixed.
        EXPECT_EQ(result["serverInfo"], (nlohmann::json{{"name", "mirvak"}, {"title", "Mirvak"}, {"version", result["serverInfo"]["version"]}}));
        // The dump is compared so that the whole capabilities object is fixed: a further
        // capability, or a flag turned to true, fails here.
        EXPECT_EQ(result["capabilities"].dump(),
                  R"({"resources":{"listChanged":false,"subscribe":false},"tools":{"listChanged":false}})");
        // `rfind` with position 0 can match only at the start, so this checks a prefix and leaves
        // the rest of the instructions free.
        EXPECT_EQ(result["instructions"].get<std::string>().rfind("Mirvak is a Linux meeting recorder. ", 0), 0u);
    }
}

TEST(McpProtocol, ListsTheSixToolsWithSortedKeysAndPlainSlashes) {
    TemporaryFolder home;
    McpProcess tool(home.path(), {"--archive", (home.path() / "library").string()});
    // Sent as a raw line and not through `request`, because the checks on key order and slashes
    // need the text, which parsing would lose.
    tool.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
    const std::string line = *tool.receive();
    EXPECT_EQ(line.rfind(R"({"id":1,"jsonrpc":"2.0","result":{"tools":[{"annotations":)", 0), 0u) << line;
    // JSON allows a slash to be written as `\/`. The links in the descriptions must reach the
    // client without that escape.
    EXPECT_EQ(line.find("\\/"), std::string::npos);
    EXPECT_NE(line.find("mirvak://meeting/<id>"), std::string::npos);
    const nlohmann::json tools = nlohmann::json::parse(line)["result"]["tools"];
    std::vector<std::string> names;
    for (const nlohmann::json& entry : tools) {
        SCOPED_TRACE(entry["name"].get<std::string>());
        names.push_back(entry["name"]);
        // The number of members is exact, so giving a tool one more member means changing this
        // number as well.
        EXPECT_EQ(entry.size(), 5u);
        // The whole object is compared, so a missing hint fails as much as a wrong one. The title
        // must be the same in the annotations and in the tool itself.
        EXPECT_EQ(entry["annotations"], (nlohmann::json{{"readOnlyHint", true},
                                                        {"destructiveHint", false},
                                                        {"idempotentHint", true},
                                                        {"openWorldHint", false},
                                                        {"title", entry["title"]}}));
        // Each tool refuses undeclared arguments in its schema, so a client can notice a misspelt
        // argument name from the schema alone.
        EXPECT_EQ(entry["inputSchema"]["additionalProperties"], false);
        EXPECT_EQ(entry["inputSchema"]["type"], "object");
    }
    // The order is part of the check, and the lines below rely on it: index 0 is search_meetings,
    // 1 list_meetings, 2 get_transcript and 4 get_action_items.
    EXPECT_EQ(names, (std::vector<std::string>{"search_meetings", "list_meetings", "get_transcript", "get_summary",
                                               "get_action_items", "get_participants"}));
    // Without a `required` list, list_meetings and get_action_items can be called with no
    // arguments at all.
    EXPECT_FALSE(tools[1]["inputSchema"].contains("required"));
    EXPECT_FALSE(tools[4]["inputSchema"].contains("required"));
    EXPECT_EQ(tools[0]["inputSchema"]["required"], nlohmann::json::array({"query"}));
    EXPECT_EQ(tools[2]["inputSchema"]["required"], nlohmann::json::array({"meeting_id"}));
    const nlohmann::json& search = tools[0]["inputSchema"]["properties"];
    EXPECT_EQ(search["limit"]["minimum"], 1);
    EXPECT_EQ(search["limit"]["maximum"], 100);
    EXPECT_EQ(search["mode"]["enum"], nlohmann::json::array({"auto", "keyword", "semantic"}));
    // The upper limit differs by tool: 100 for a search, 500 for the meeting list and 1000 for
    // action items.
    EXPECT_EQ(tools[1]["inputSchema"]["properties"]["limit"]["maximum"], 500);
    EXPECT_EQ(tools[4]["inputSchema"]["properties"]["limit"]["maximum"], 1000);
    const nlohmann::json& transcript = tools[2]["inputSchema"]["properties"];
    EXPECT_EQ(transcript["max_characters"]["minimum"], 1000);
    EXPECT_EQ(transcript["max_characters"]["maximum"], 400000);
    EXPECT_EQ(transcript["from_seconds"]["minimum"], 0);
    // A start time has a lower bound of 0 only; no upper bound is declared, however long a meeting
    // is.
    EXPECT_FALSE(transcript["from_seconds"].contains("maximum"));
    // The `from` argument must be described in the same way for searching and for action items, so
    // a change to one has to be made to the other.
    EXPECT_EQ(tools[0]["inputSchema"]["properties"]["from"], tools[4]["inputSchema"]["properties"]["from"]);
}

// Columns: what ends the lines, the input.
TEST(McpProtocol, LinesEndAtLineFeedCarriageReturnOrBothAndAtTheEndOfInput) {
    // Each input holds the same two pings with ids 1 and 2, so one expected output fits all rows.
    // The last row has no line end after the second ping, which must still be answered when the
    // input ends.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"LF", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\n"},
        {"CR", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\r{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\r"},
        {"CR LF", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\r\n{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\r\n"},
        {"no final end", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}"},
    };
    TemporaryFolder home;
    for (const auto& [name, input] : cases) {
        SCOPED_TRACE(name);
        ChildProcess::Options options;
        options.executable = test::mcpTool();
        options.arguments = {"--archive", (home.path() / "library").string()};
        options.environment = test::clientEnvironment(home.path());
        // The whole input is handed over at once and the output collected after the tool has
        // ended, so no reading and writing in turn is needed here.
        const ChildProcess::Output output = ChildProcess::run(options, input);
        // Responses end in a single line feed whichever line end the client used.
        EXPECT_EQ(output.standardOutput, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
                                         "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
        // Standard error must stay empty for an ordinary exchange.
        EXPECT_EQ(output.standardError, "");
        EXPECT_EQ(output.status, (ExitStatus{0, std::nullopt}));
    }
}

// A line longer than the limit is never kept whole: even a valid request is
// refused with the parse error, and the next line is served as usual; one
// the input ends in is answered the same way.
TEST(McpProtocol, ALineOverTheLimitIsAParseErrorAndTheNextLineIsServed) {
    // The id in this error is null although the long line carries id 1, because a refused line is
    // not read for its id.
    const std::string parseError = R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";
    const std::string head = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":")";
    const std::string tail = R"("}})";
    // The padding fills what head and tail leave, so the line is exactly one byte over: head +
    // (maximum + 1 - head - tail) + tail = maximum + 1. The JSON stays valid, so only the length
    // can cause the refusal.
    const std::string overLimit =
        head + std::string(MCPServer::maximumLineBytes + 1 - head.size() - tail.size(), 'x') + tail;
    // One byte less of padding gives exactly the maximum, which is still accepted. The line feed
    // added by `send` does not count towards the limit.
    const std::string atLimit = head + std::string(MCPServer::maximumLineBytes - head.size() - tail.size(), 'x') + tail;
    TemporaryFolder home;
    {
        McpProcess tool(home.path(), {"--archive", (home.path() / "library").string()});
        tool.send(overLimit);
        // The id 2 tells this answer apart from one to the padded ping, which has id 1.
        tool.send(R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
        EXPECT_EQ(tool.receive(), parseError);
        EXPECT_EQ(tool.receive(), R"({"id":2,"jsonrpc":"2.0","result":{}})");
        // Sent after a refused line, so it also shows that nothing of the earlier line is still
        // counted against the limit.
        tool.send(atLimit);
        EXPECT_EQ(tool.receive(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
        EXPECT_EQ(tool.finish(), (ExitStatus{0, std::nullopt}));
    }
    // A second run covers the long line with no line end after it: the input simply stops. One
    // parse error is expected, and the tool still ends with status 0.
    ChildProcess::Options options;
    options.executable = test::mcpTool();
    options.arguments = {"--archive", (home.path() / "library").string()};
    options.environment = test::clientEnvironment(home.path());
    const ChildProcess::Output output = ChildProcess::run(options, overLimit);
    EXPECT_EQ(output.standardOutput, parseError + "\n");
    EXPECT_EQ(output.status, (ExitStatus{0, std::nullopt}));
}

TEST(McpProtocol, AClosedOutputEndsTheToolWithStatusZero) {
    TemporaryFolder home;
    // The tool's output goes to a reader that takes one response, closes its
    // end of the pipe and says so; the next response then meets a pipe
    // without reader.
    ChildProcess::Options options;
    // Bash and not /bin/sh, because PIPESTATUS, which holds the status of each command in a
    // pipeline, is not part of a plain POSIX shell.
    options.executable = "/bin/bash";
    // After `-c` and the script, the next arguments become `$0`, the tool, and `$1`, the library
    // folder. Both echoes go to the shell's own output and not into the pipe, so the test can read
    // them. A tool killed by SIGPIPE would be reported as 141 (128 + 13) instead of 0.
    options.arguments = {"-c",
                         "\"$0\" --archive \"$1\" | { IFS= read -r first; exec 0<&-; echo closed; }; "
                         "echo \"tool:${PIPESTATUS[0]}\"",
                         test::mcpTool().string(), (home.path() / "library").string()};
    options.environment = test::clientEnvironment(home.path());
    options.standardInput = ChildProcess::Stream::pipe;
    ChildProcess shell(options);
    shell.writeToStandardInput("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n");
    // Waiting for this word makes sure the reading end is closed before the second request is
    // written. Otherwise the response might still fit into the open pipe and the case would not be
    // tested.
    EXPECT_EQ(shell.readLine(), "closed");
    shell.writeToStandardInput("{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/list\"}\n");
    // The input is closed only after this line has arrived, so the tool must have ended because of
    // the failed write and not because its input ended.
    EXPECT_EQ(shell.readLine(), "tool:0") << "ends at once, its input still open";
    shell.closeStandardInput();
    // This is the status of the shell, whose last command is an echo. The status of the tool
    // itself is checked only through the "tool:0" line.
    EXPECT_TRUE(shell.wait().succeeded());
}

} // namespace
} // namespace mirvak
