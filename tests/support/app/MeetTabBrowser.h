#pragma once

#include "MirvakCore/platform/ChildProcess.h"

#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mirvak::test {

// A Google Meet call in a real chromium on the test display: a local HTTPS
// server with a throwaway self-signed certificate answers for
// meet.google.com (the browser is told the host lives on 127.0.0.1 and to
// accept the certificate), and serves a page that imitates the meeting's
// lobby, the joined call and the screen after leaving. The page follows
// the state the test sets (it asks the server every 100 ms), as the real
// page follows the call. The browser exposes its pages on the
// accessibility bus its environment names; it starts with a profile of
// its own, which it keeps in `profile`.
class MeetTabBrowser {
public:
    static constexpr const char* meetingAddress = "https://meet.google.com/abc-defg-hij";
    static constexpr const char* otherAddress = "https://docs.example.com/notes";

    struct Options {
        std::filesystem::path profile;
        std::map<std::string, std::string> environment;
        // Participants listed beside the call, each a few accessible
        // nodes: how large the joined page's tree is.
        int participants = 8;
        std::string state = "lobby";
    };

    explicit MeetTabBrowser(Options options) : options_(std::move(options)), state_(options_.state) {
        std::filesystem::create_directories(options_.profile);
        makeCertificate();
        server_ = std::make_unique<httplib::SSLServer>(certificate().c_str(), key().c_str());
        server_->Get("/abc-defg-hij", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(meetingPage(), "text/html; charset=utf-8");
        });
        server_->Get("/state", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            response.set_header("Cache-Control", "no-store");
            response.set_content(state_, "text/plain");
        });
        server_->Get("/notes", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                                 "<title>Notes</title></head><body><h1>Notes</h1><p>Agenda for today</p>"
                                 "</body></html>",
                                 "text/html; charset=utf-8");
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        serving_ = std::thread([this] { server_->listen_after_bind(); });
        browser_ = std::make_unique<ChildProcess>(browserOptions(meetingAddress));
    }
    ~MeetTabBrowser() {
        if (browser_) {
            browser_->terminate();
            browser_->wait();
        }
        server_->stop();
        serving_.join();
    }
    MeetTabBrowser(const MeetTabBrowser&) = delete;
    MeetTabBrowser& operator=(const MeetTabBrowser&) = delete;

    std::int32_t processID() const { return static_cast<std::int32_t>(browser_->pid()); }
    // "lobby", "joined" or "ended": the page shows it within 100 ms.
    void show(const std::string& state) {
        std::lock_guard lock(mutex_);
        state_ = state;
    }
    // Opens the address in a new tab in front of the others, as a second
    // start of the browser with the same profile does.
    void openTab(const std::string& address) {
        ChildProcess::Options options = browserOptions(address);
        options.standardOutput = ChildProcess::Stream::null;
        ChildProcess second(options);
        second.wait();
    }
    void quit() {
        browser_->terminate();
        browser_->wait();
        browser_.reset();
    }

private:
    std::filesystem::path certificate() const { return options_.profile / "meet.pem"; }
    std::filesystem::path key() const { return options_.profile / "meet.key"; }

    void makeCertificate() const {
        ChildProcess::Options options;
        options.executable = "openssl";
        options.arguments = {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                             "-nodes", "-days", "2", "-keyout", key().string(), "-out",
                             certificate().string(), "-subj", "/CN=meet.google.com",
                             "-addext", "subjectAltName=DNS:meet.google.com,DNS:docs.example.com"};
        ChildProcess::run(options);
    }

    ChildProcess::Options browserOptions(const std::string& address) const {
        ChildProcess::Options options;
        options.executable = "chromium";
        const std::string port = std::to_string(port_);
        options.arguments = {
            "--user-data-dir=" + options_.profile.string(),
            // Pages reach the accessibility bus only on request.
            "--force-renderer-accessibility",
            "--host-resolver-rules=MAP meet.google.com 127.0.0.1:" + port + ", MAP docs.example.com 127.0.0.1:" +
                port + ", EXCLUDE localhost",
            "--ignore-certificate-errors",
            "--no-first-run",
            "--no-default-browser-check",
            // No keyring prompt on the test's session bus.
            "--password-store=basic",
            "--disable-gpu",
            "--disable-background-networking",
            "--disable-component-update",
            // Root may not use the sandbox; no warning bar either.
            "--no-sandbox",
            "--test-type",
            "--window-position=40,40",
            "--window-size=1024,768",
            address,
        };
        options.environment = options_.environment;
        options.standardOutput = ChildProcess::Stream::null;
        options.standardError = ChildProcess::Stream::null;
        return options;
    }

    // The page comes with the current state already shown, as a page
    // that is opened during a call shows the call.
    std::string meetingPage() {
        std::string participants;
        for (int index = 1; index <= options_.participants; ++index) {
            const std::string name = "Participant " + std::to_string(index);
            participants += "<li><span>" + name + "</span><button aria-label=\"Pin " + name +
                            "\">pin</button><button aria-label=\"More options for " + name +
                            "\">more</button></li>";
        }
        const std::map<std::string, std::string> states{
            {"lobby", "<h1>Ready to join?</h1><p>No one else is here</p>"
                      "<button aria-label=\"Turn off microphone\">mic</button>"
                      "<button aria-label=\"Turn off camera\">cam</button>"
                      "<button>Join now</button><button>Present</button>"},
            {"joined", "<div role=\"toolbar\" aria-label=\"Call controls\">"
                       "<button aria-label=\"Turn off microphone\">mic</button>"
                       "<button aria-label=\"Turn off camera\">cam</button>"
                       "<button aria-label=\"Show everyone\">people</button>"
                       "<button aria-label=\"Leave call\">leave</button></div>"
                       "<section aria-label=\"People\"><h2>In the meeting</h2><ul>" +
                           participants + "</ul></section>"},
            {"ended", "<h1>You left the meeting</h1><button>Rejoin</button><button>Return to home screen</button>"},
        };
        std::string current;
        {
            std::lock_guard lock(mutex_);
            current = state_;
        }
        std::string page = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                           "<title>Meet - abc-defg-hij</title></head><body><main id=\"call\">";
        if (const auto found = states.find(current); found != states.end()) {
            page += found->second;
        }
        page += "</main>";
        for (const auto& [name, markup] : states) {
            page += "<template id=\"" + name + "\">" + markup + "</template>";
        }
        return page + "<script>"
                      "let shown = '" +
               current + "';"
                         "async function follow() {"
                         "  try {"
                         "    const state = await (await fetch('/state', {cache: 'no-store'})).text();"
                         "    if (state !== shown) {"
                         "      shown = state;"
                         "      const call = document.getElementById('call');"
                         "      call.replaceChildren(document.getElementById(state).content.cloneNode(true));"
                         "    }"
                         "  } catch (error) {}"
                         "  setTimeout(follow, 100);"
                         "}"
                         "follow();"
                         "</script></body></html>";
    }

    Options options_;
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::thread serving_;
    std::unique_ptr<ChildProcess> browser_;
    std::mutex mutex_;
    std::string state_;
};

} // namespace mirvak::test
