/*
 * Puts a real GoogleDriveAccount in front of a fake HTTPS server, so that a test decides what each
 * token or Drive request gets back. A test queues its answers first and then calls the account;
 * the request goes through the real transport to serve(), which takes the oldest answer queued for
 * that kind of request. Credentials end up in the in-memory keyring, where a test can read or
 * rewrite them. The server handles requests while the test waits inside the account, so a mutex
 * guards the two queues.
 */
#pragma once

#include "Mirvak/cloud/CloudKeyringStore.h"
#include "Mirvak/cloud/CloudCurlTransport.h"
#include "Mirvak/cloud/GoogleDriveAccount.h"
#include "tests/support/MemorySecretStore.h"
#include "tests/Mirvak/cloud/CloudQueueFixture.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestAuthority.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace mirvak::test {

inline const std::string clientID = "1234-abc.apps.googleusercontent.com";

// A client file as Google hands it out.
inline std::string clientFile(const std::string& id = clientID, const char* secret = "GOCSPX-secret") {
    nlohmann::json installed{{"client_id", id}, {"project_id", "mirvak-test"}, {"redirect_uris", {"http://localhost"}}};
    // Null leaves the key out altogether, which is not the same file as one with an empty secret.
    if (secret != nullptr) {
        installed["client_secret"] = secret;
    }
    return nlohmann::json{{"installed", installed}}.dump();
}

// The Google account over a memory keyring and the real transport, whose
// requests for Google's token and API hosts reach one HTTPS fake here. Its
// token endpoint and the Drive side answer from scripts (then 200s), and
// the clock is moved by hand.
class GoogleAccountFixture {
public:
    struct Answer {
        int status = 200;
        std::string body = "{}";
        // Runs in the server before the answer goes out.
        std::function<void()> before;
    };

    GoogleAccountFixture()
        : server_([this](const httplib::Request& request, httplib::Response& response) { serve(request, response); },
                  FakeServer::Https{{"accounts.google.com", "oauth2.googleapis.com", "www.googleapis.com"}}) {
        CloudCurlTransport::Options options;
        options.certificateAuthorities = TestAuthority::shared().certificate().string();
        // Only the connection is redirected: the account keeps using Google's own URLs and host
        // names.
        options.connectTo = {server_.connectEntry("oauth2.googleapis.com"), server_.connectEntry("www.googleapis.com")};
        // Made here rather than in a member initialiser because the connect entries above need
        // server_, which is the last member to be constructed.
        transport = std::make_shared<CloudCurlTransport>(options);
        account = std::make_shared<GoogleDriveAccount>(store, transport, clock);
    }

    static std::string tokens(const char* access, double expiresIn, const char* refresh = nullptr) {
        nlohmann::json body{{"access_token", access}, {"expires_in", expiresIn}, {"token_type", "Bearer"}};
        // Without this field a sign-in fails, while a refresh keeps the refresh token it already
        // has.
        if (refresh != nullptr) {
            body["refresh_token"] = refresh;
        }
        return body.dump();
    }

    // Each answer serves one request, in the order queued. A `before` hook may call this too,
    // since serve() has let go of the mutex by then.
    void answerToken(int status, std::string body = "{}", std::function<void()> before = {}) {
        std::lock_guard lock(mutex_);
        tokenAnswers_.push_back({status, std::move(body), std::move(before)});
    }
    void answerDrive(int status, std::string body = "{}", std::function<void()> before = {}) {
        std::lock_guard lock(mutex_);
        driveAnswers_.push_back({status, std::move(body), std::move(before)});
    }

    // Imports the client and signs in; returns the new connection.
    std::string connect(double expiresIn = 3600) {
        account->importClient(clientFile());
        // The answer joins the end of the script, so a token answer still waiting there would be
        // used for this exchange instead.
        answerToken(200, tokens("access-0", expiresIn, "refresh-0"));
        return account->completeSignIn("code-0", "verifier-0", "http://127.0.0.1:5000/oauth/callback");
    }

    std::vector<RecordedRequest> tokenRequests() const { return requestsTo("/token", true); }
    std::vector<RecordedRequest> driveRequests() const { return requestsTo("/token", false); }

    std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
    std::shared_ptr<CloudKeyringStore> store =
        std::make_shared<CloudKeyringStore>(keyring, CloudKeyringStore::defaultService);
    std::shared_ptr<ManualCloudClock> clock = std::make_shared<ManualCloudClock>();
    std::shared_ptr<CloudCurlTransport> transport;
    std::shared_ptr<GoogleDriveAccount> account;

private:
    void serve(const httplib::Request& request, httplib::Response& response) {
        Answer answer;
        {
            // The lock covers the choice of the answer and ends before the hook runs; held any
            // longer, a hook that queues another answer would deadlock on this non-recursive
            // mutex.
            std::lock_guard lock(mutex_);
            auto& script = request.path == "/token" ? tokenAnswers_ : driveAnswers_;
            if (!script.empty()) {
                answer = std::move(script.front());
                script.pop_front();
            } else if (request.path == "/token") {
                // An unscripted refresh therefore succeeds, and brings no new refresh token.
                answer.body = tokens("access-more", 3600);
            }
        }
        if (answer.before) {
            answer.before();
        }
        response.status = answer.status;
        response.set_content(answer.body, "application/json");
    }
    std::vector<RecordedRequest> requestsTo(const std::string& path, bool same) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : server_.requests()) {
            if ((request.path == path) == same) {
                found.push_back(request);
            }
        }
        return found;
    }

    std::mutex mutex_;
    std::deque<Answer> tokenAnswers_;
    std::deque<Answer> driveAnswers_;
    // Declared last so that it is destroyed first, while the mutex and the queues its handler uses
    // still exist.
    FakeServer server_;
};

} // namespace mirvak::test
