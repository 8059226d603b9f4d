#pragma once

#include "Mirvak/cloud/GoogleDesktopConfiguration.h"
#include "Mirvak/platform/LoopbackRedirectReceiver.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace mirvak {

// The browser half of the Google Drive sign-in: listens for one redirect
// on 127.0.0.1, opens the default browser at Google's authorization page
// with "http://127.0.0.1:<port>/oauth/callback" as the redirect, checks
// what comes back and answers the browser with a short text page.
//
// A redirect is accepted only as "GET /oauth/callback?…" (exact method and
// path, no host in the target) whose query holds exactly one `state`
// equal to the expected one; then an `error` parameter means the user
// declined, else exactly one non-empty `code` is the result. Everything
// else gets 400 "Invalid sign-in callback." and the wait goes on; a head
// of 8,192 bytes or more, one that is not UTF-8 or ends before its blank
// line is closed unanswered. Header lines and bodies are never read.
//
// Results, through the completion, once: the code and the redirect URI
// used; `invalid("Google sign-in was declined. Your recordings are
// unchanged.")`; `invalid("Sign-in expired. Try connecting again.")` after
// the timeout (180 s); `invalid("The sign-in browser could not open.")`;
// `network` when no listener could be made; `CancellationError` when
// `stop` fires or `finish` is called with it. Whatever ends the sign-in
// closes the listener and every open connection.
//
// Threads: GUI thread only (a Qt event loop); one sign-in at a time, the
// receiver reused for the next. Nothing is stored.
class CloudOAuthCallback {
public:
    static constexpr const char* callbackPath = "/oauth/callback";

    struct Authorization {
        std::string code;
        std::string redirectURI;
    };
    // Exactly one of the two is set.
    struct Outcome {
        std::optional<Authorization> authorization;
        std::exception_ptr error;
    };
    using Completion = std::function<void(Outcome)>;

    explicit CloudOAuthCallback(LoopbackRedirectReceiver::Options options = {});
    ~CloudOAuthCallback();
    CloudOAuthCallback(const CloudOAuthCallback&) = delete;
    CloudOAuthCallback& operator=(const CloudOAuthCallback&) = delete;

    // Starts a sign-in for the client of `configuration` with `state` and
    // the PKCE `verifier`; `done` is called later on this thread. A stop
    // requested from any thread ends it with `CancellationError`.
    void authorize(const GoogleDesktopConfiguration& configuration, const std::string& state,
                   const std::string& verifier, Completion done, std::stop_token stop = {});
    // Ends a waiting sign-in with `error` (the coordinator cancels with
    // `CancellationError`). Nothing happens when none waits.
    void finish(std::exception_ptr error);
    bool waiting() const { return static_cast<bool>(completion_); }

    // What the receiver answers to one request head (for the rules'
    // tests): the reply, and the code or failure it ends the sign-in with.
    struct Judgement {
        LoopbackRedirectReceiver::Reply reply;
        std::optional<Outcome> ending;
    };
    static Judgement judge(const std::string& buffered, bool peerFinished, const std::string& expectedState);

private:
    void complete(Outcome outcome);

    std::unique_ptr<LoopbackRedirectReceiver> receiver_;
    Completion completion_;
    std::string redirectURI_;
    std::optional<std::stop_callback<std::function<void()>>> onStop_;
    // Tells the queued jobs of a finished or destroyed sign-in apart.
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

} // namespace mirvak
