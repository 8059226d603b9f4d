// A scripted stand-in for llama.cpp's server, started as the local summary
// job starts the real one (through the helper supervisor, with -m <model>
// --host <socket> --api-key-file <key> ...). It serves plain HTTP on the
// Unix socket: GET /health, POST /apply-template (the user message as the
// rendered prompt) and POST /completion (the answer of FakeSummaryAnswer.h
// as the content), each only with the run's key as bearer token. Each
// completion appends the prompt's size as one line to <model>.calls; the
// socket's path is written to <model>.socket.
//
// What it does is chosen by the file <model>.server, when present:
//   fail-start   exits with status 1 before listening
//   slow         listens only after one second
//   http-error   answers every completion with status 500
//   hang         never answers a completion

#include "tests/helpers/FakeSummaryAnswer.h"
#include "tests/helpers/HelperCommandLine.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using fake::readFile;

std::string trimmedLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

void sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(written);
    }
}

void answer(int fd, int status, const std::string& body) {
    const char* reason = status == 200 ? "OK" : status == 401 ? "Unauthorized"
                                                              : "Error";
    sendAll(fd, "HTTP/1.1 " + std::to_string(status) + " " + reason +
                    "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body);
}

struct Request {
    std::string method;
    std::string path;
    std::string authorization;
    std::string body;
};

bool readRequest(int fd, Request& request) {
    std::string data;
    char buffer[65536];
    std::size_t headerEnd = std::string::npos;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return false;
        }
        data.append(buffer, static_cast<std::size_t>(got));
    }
    std::istringstream head(data.substr(0, headerEnd));
    std::string line;
    std::getline(head, line);
    std::istringstream first(line);
    first >> request.method >> request.path;
    std::size_t length = 0;
    while (std::getline(head, line)) {
        line = trimmedLine(line);
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string name = line.substr(0, colon);
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const std::string value = line.substr(line.find_first_not_of(' ', colon + 1));
        if (name == "content-length") {
            length = std::stoul(value);
        } else if (name == "authorization") {
            request.authorization = value;
        }
    }
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < length) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return false;
        }
        request.body.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    auto value = [&](const std::string& flag) { return fake::flagValue(arguments, flag); };
    const fs::path model = value("-m");
    const fs::path socketPath = value("--host");
    const fs::path keyFile = value("--api-key-file");
    if (model.empty() || socketPath.empty() || keyFile.empty()) {
        std::fprintf(stderr, "usage: fake-llama-server -m <model> --host <socket> --api-key-file <key> ...\n");
        return 64;
    }
    // Where this run's private folder is, for the test to check that it is
    // gone afterwards.
    std::ofstream(model.string() + ".socket") << socketPath.string();
    const std::string mode = trimmedLine(readFile(model.string() + ".server"));
    if (mode == "fail-start") {
        std::fprintf(stderr, "fake-llama-server: failed to load model %s\n", model.c_str());
        return 1;
    }
    if (mode == "slow") {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const std::string expected = "Bearer " + trimmedLine(readFile(keyFile));

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0) {
        std::perror("fake-llama-server: listen");
        return 1;
    }
    std::fprintf(stderr, "fake-llama-server: listening on %s\n", socketPath.c_str());
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        Request request;
        if (!readRequest(fd, request)) {
            ::close(fd);
            continue;
        }
        if (request.authorization != expected) {
            answer(fd, 401, R"({"error":"invalid api key"})");
        } else if (request.method == "GET" && request.path == "/health") {
            answer(fd, 200, R"({"status":"ok"})");
        } else if (request.method == "POST" && request.path == "/apply-template") {
            const Json body = Json::parse(request.body, nullptr, false);
            const Json prompt = body.is_discarded() ? Json() : body["messages"][0]["content"];
            answer(fd, 200, Json{{"prompt", prompt}}.dump());
        } else if (request.method == "POST" && request.path == "/completion") {
            const Json body = Json::parse(request.body, nullptr, false);
            const std::string prompt = body.is_discarded() ? std::string() : body.value("prompt", std::string());
            std::ofstream(model.string() + ".calls", std::ios::app) << prompt.size() << "\n";
            if (mode == "hang") {
                std::this_thread::sleep_for(std::chrono::hours(1));
            }
            const std::optional<Json> content = fake::summaryAnswer(prompt);
            if (mode == "http-error" || !content) {
                answer(fd, 500, R"({"error":"inference failed"})");
            } else {
                answer(fd, 200, Json{{"content", content->dump()}, {"stop_type", "eos"}, {"truncated", false}}.dump());
            }
        } else {
            answer(fd, 404, R"({"error":"not found"})");
        }
        ::close(fd);
    }
}
