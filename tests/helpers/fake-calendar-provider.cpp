// A stand-in for the Google and Microsoft OAuth and calendar services, for
// end-to-end checks: an HTTPS server on 127.0.0.1 that answers from a
// script and logs every request. Never installed.
//
//   fake-calendar-provider --script SCRIPT.json --certificate PEM --key PEM --log FILE
//
// SCRIPT.json maps "METHOD PATH" (the path without its query) to a list of
// answers, given out in order, the last one again once the list is spent:
//
//   {"POST /token": [{"status": 400, "body": {"error": "invalid_grant"}},
//                    {"body": {"access_token": "a", "expires_in": 3600, "token_type": "Bearer"}}],
//    "GET /calendar/v3/users/me/calendarList": [{"body": {"items": []}}]}
//
// An answer has "status" (default 200), "body" (JSON, sent as
// application/json; a string is sent as it stands, as text/plain) and
// "headers" (an object of header names and values). A request without a
// script line is answered 404. Each request is appended to the log as one
// JSON line: "method", "path", "query" (the decoded items as [name, value]
// pairs), "headers" (names in lower case) and "body". The port is printed on
// standard output once the server accepts connections; the server runs
// until it is terminated. Exit status 2 on a usage error, 1 when the script
// or the certificate cannot be read.
#include "MirvakCore/platform/Json.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

std::optional<std::string> flagValue(const std::vector<std::string>& args, std::string_view flag) {
    for (std::size_t index = 0; index + 1 < args.size(); ++index) {
        if (args[index] == flag) {
            return args[index + 1];
        }
    }
    return std::nullopt;
}

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return text;
}

class Script {
public:
    Script(nlohmann::json lines, std::string logPath) : lines_(std::move(lines)), log_(logPath, std::ios::app) {
        mirvak::json::expectObject(lines_);
        if (!log_) {
            throw std::runtime_error("cannot open the log " + logPath);
        }
    }

    void answer(const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        record(request);
        const std::string key = request.method + " " + request.path;
        if (!lines_.contains(key) || !lines_[key].is_array() || lines_[key].empty()) {
            response.status = 404;
            return;
        }
        const auto& answers = lines_[key];
        std::size_t& used = used_[key];
        const nlohmann::json& chosen = answers.at(std::min(used, answers.size() - 1));
        ++used;
        response.status = chosen.value("status", 200);
        if (chosen.contains("body")) {
            const auto& body = chosen["body"];
            if (body.is_string()) {
                response.set_content(body.get<std::string>(), "text/plain");
            } else {
                response.set_content(body.dump(), "application/json");
            }
        }
        if (chosen.contains("headers") && chosen["headers"].is_object()) {
            for (const auto& [name, value] : chosen["headers"].items()) {
                response.set_header(name, value.get<std::string>());
            }
        }
    }

private:
    void record(const httplib::Request& request) {
        nlohmann::json headers = nlohmann::json::object();
        for (const auto& [name, value] : request.headers) {
            headers[lowercased(name)] = value;
        }
        nlohmann::json query = nlohmann::json::array();
        for (const auto& [name, value] : request.params) {
            query.push_back({name, value});
        }
        const nlohmann::json line = {
            {"method", request.method},
            {"path", request.path},
            {"query", query},
            {"headers", headers},
            {"body", request.body},
        };
        log_ << mirvak::json::compact(line, mirvak::json::SlashStyle::unescaped) << '\n';
        log_.flush();
    }

    std::mutex mutex_;
    nlohmann::json lines_;
    std::map<std::string, std::size_t> used_;
    std::ofstream log_;
};

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto script = flagValue(args, "--script");
    const auto certificate = flagValue(args, "--certificate");
    const auto key = flagValue(args, "--key");
    const auto log = flagValue(args, "--log");
    if (!script || !certificate || !key || !log) {
        std::cerr << "usage: fake-calendar-provider --script SCRIPT.json --certificate PEM --key PEM --log FILE\n";
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    try {
        Script answers(mirvak::json::parse(contents(*script)), *log);
        httplib::SSLServer server(certificate->c_str(), key->c_str());
        if (!server.is_valid()) {
            throw std::runtime_error("cannot load the certificate " + *certificate);
        }
        server.set_keep_alive_max_count(1);
        auto handler = [&](const httplib::Request& request, httplib::Response& response) {
            answers.answer(request, response);
        };
        server.Get(".*", handler);
        server.Post(".*", handler);
        server.Put(".*", handler);
        server.Patch(".*", handler);
        server.Delete(".*", handler);
        const int port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            throw std::runtime_error("cannot bind to 127.0.0.1");
        }
        // Connections wait in the backlog until the loop below takes them.
        std::cout << port << std::endl;
        server.listen_after_bind();
    } catch (const std::exception& error) {
        std::cerr << mirvak::describe(error) << '\n';
        return 1;
    }
    return 0;
}
