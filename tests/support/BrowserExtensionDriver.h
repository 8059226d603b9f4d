#pragma once

// The test extension (tests/browser-extension) as a test drives it: its id,
// the HTTP server on 127.0.0.1 that serves its meeting page and hands it
// one command at a time, the meeting packet it sends, and the headless
// chromium that loads it. Header only.
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace mirvak::test {

namespace browser_fs = std::filesystem;

inline const browser_fs::path extensionFolder = browser_fs::path(MIRVAK_SOURCE_DIR) / "tests" / "browser-extension";

// The extension's id as browsers derive it from the manifest's public key:
// the first 32 hexadecimal digits of the SHA-256 of the key's DER bytes,
// each digit 0–f written as a letter a–p.
inline std::string extensionID() {
    const nlohmann::json manifest = json::parse(readFile(extensionFolder / "manifest.json"));
    const std::string key = manifest["key"].get<std::string>();
    const QByteArray der = QByteArray::fromBase64(QByteArray::fromStdString(key));
    Sha256 digest;
    digest.update(std::string_view(der.constData(), static_cast<std::size_t>(der.size())));
    std::string id;
    for (const char c : digest.finalHex().substr(0, 32)) {
        id += static_cast<char>('a' + (c <= '9' ? c - '0' : c - 'a' + 10));
    }
    return id;
}

// Serves the meeting page and hands the extension one command at a time.
class CommandServer {
public:
    CommandServer() {
        server_.Get("/meet.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!doctype html><title>Meet - abc-defg-hij</title><p>meeting</p>", "text/html");
        });
        server_.Get("/next", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            // The driver asks again after an empty answer.
            changed_.wait_for(lock, std::chrono::seconds(1), [&] { return !commands_.empty(); });
            if (commands_.empty()) {
                response.set_content(R"({"wait":true})", "application/json");
                return;
            }
            response.set_content(commands_.front(), "application/json");
            commands_.pop_front();
        });
        server_.Post("/reply", [this](const httplib::Request& request, httplib::Response&) {
            replies_.add(request.body);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~CommandServer() {
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }

    // Sends one message through the extension and returns what it posted
    // back: {reply, tab, window, profile, bounds}.
    nlohmann::json exchange(const nlohmann::json& message) {
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(nlohmann::json{{"send", message}}.dump());
        }
        changed_.notify_all();
        const std::size_t wanted = ++sent_;
        EXPECT_TRUE(replies_.waitUntil([&](const auto& replies) { return replies.size() >= wanted; },
                                       std::chrono::seconds(60)))
            << "the extension posted no reply";
        const auto replies = replies_.values();
        return replies.size() >= wanted ? json::parse(replies[wanted - 1]) : nlohmann::json();
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> commands_;
    Collected<std::string> replies_;
    std::size_t sent_ = 0;
};

inline nlohmann::json packet(double ageSeconds = 0) {
    nlohmann::json value = {{"schemaVersion", 1}, {"profileID", "$profile"}, {"tabID", "$tab"}, {"browserWindowID", "$window"}, {"provider", "meet"}, {"meetingID", "abc-defg-hij"}, {"signal", "joined"}, {"title", "$title"}, {"adapter", "meet-dom/2.1.1"}, {"reason", "test"}, {"tabActive", true}, {"bounds", "$bounds"}, {"observedAtMilliseconds", "$now"}};
    if (ageSeconds > 0) {
        value["observedAtMilliseconds"] = (Date::now().secondsSince1970 - ageSeconds) * 1000;
    }
    return value;
}

// Headless chromium with the test extension loaded, opening the server's
// meeting page, with its profile in `profile` and its log in `log`.
inline std::unique_ptr<ChildProcess> startChromium(const CommandServer& server, const browser_fs::path& profile,
                                                   const browser_fs::path& log,
                                                   std::map<std::string, std::string> environment) {
    ChildProcess::Options browser;
    browser.executable = "chromium";
    browser.arguments = {"--headless=new",
                         "--no-sandbox",
                         "--disable-gpu",
                         // With a display, the keyring that the private bus
                         // starts for chromium's passwords asks for a password
                         // in a window nobody answers, and the profile waits.
                         "--password-store=basic",
                         "--user-data-dir=" + profile.string(),
                         // Debian's chromium refuses --load-extension unless told otherwise.
                         "--disable-features=DisableLoadExtensionCommandLineSwitch",
                         "--load-extension=" + extensionFolder.string(),
                         "http://127.0.0.1:" + std::to_string(server.port()) + "/meet.html"};
    browser.environment = std::move(environment);
    browser.standardErrorFile = log;
    browser.standardOutputToErrorFile = true;
    return std::make_unique<ChildProcess>(browser);
}

} // namespace mirvak::test
