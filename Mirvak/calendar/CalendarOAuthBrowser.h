#pragma once

#include "Mirvak/platform/LoopbackRedirectReceiver.h"
#include "MirvakCore/calendar/CalendarOAuthConfiguration.h"
#include "MirvakCore/calendar/CalendarPKCE.h"
#include "MirvakCore/platform/Url.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mirvak {

// The browser half of a calendar account's sign-in (authorization code
// with PKCE): listens on 127.0.0.1 at a port the system picks, opens the
// provider's authorization page in the default browser, and waits for the
// provider to send the browser back to "/calendar-oauth" on that port.
//
// The listener reads only a request line "GET <target> <version>"; the
// target is resolved against the redirect URI and checked with the
// attempt's PKCE pair (same scheme, host, port and path, its state, a code
// and no error item). Anything else (a site icon, a wrong state, an
// oversized or malformed request) is dropped without a reply and the wait
// goes on. A callback carrying the provider's error ends the flow as
// cancelled, unanswered; the valid callback gets a short plain-text page
// and ends the flow with its URL.
//
// Bounds: 8 connections per flow (counting dropped ones; a further one is
// closed on arrival), 16384 bytes per request, 180 seconds per flow on the
// monotonic clock (injectable through the receiver's options).
//
// Threading: GUI thread only; `done` is called there, exactly once per
// accepted flow, and never from inside `authorize`.
class CalendarOAuthBrowser {
public:
    struct Redirect {
        Url callback;    // the request that completed the flow, absolute, with its query
        Url redirectURI; // the address the flow registered with the provider
    };
    // Either the redirect or the failure (`CalendarServiceError::cancelled`
    // for a timeout, a cancellation or the provider's refusal).
    struct Outcome {
        std::optional<Redirect> redirect;
        std::exception_ptr error;
    };
    using Completion = std::function<void(Outcome)>;

    static constexpr const char* callbackPath = "/calendar-oauth";
    static constexpr std::size_t maximumRequestBytes = 16384;
    static constexpr const char* replyBody = "Calendar authorization received. You can return to Mirvak.";

    explicit CalendarOAuthBrowser(LoopbackRedirectReceiver::Options options = {});
    ~CalendarOAuthBrowser();
    CalendarOAuthBrowser(const CalendarOAuthBrowser&) = delete;
    CalendarOAuthBrowser& operator=(const CalendarOAuthBrowser&) = delete;

    // Starts a flow. While one runs, `done` gets `cancelled` (on the next
    // turn of the event loop) and the running flow is left alone.
    void authorize(const CalendarOAuthConfiguration& configuration, const CalendarPKCE& pkce, Completion done);
    // Ends the pending flow with `error`: the listener, the timer and every
    // connection go. Nothing happens without a pending flow, so only the
    // first end of a flow counts.
    void finish(std::exception_ptr error);
    bool pending() const { return static_cast<bool>(completion_); }
    // The redirect URI of the running flow, once it listens.
    const std::optional<Url>& redirectURI() const { return redirect_; }

    // The reply to the valid callback, byte for byte.
    static std::string reply();
    // What the listener does with a connection's bytes so far: wait, drop
    // or answer; `ending` is set when the bytes end the flow.
    struct Judgement {
        LoopbackRedirectReceiver::Reply reply;
        std::optional<Outcome> ending;
    };
    static Judgement judge(const std::string& buffered, bool peerFinished, const Url& redirectURI,
                           const CalendarPKCE& pkce);

private:
    void complete(Outcome outcome);
    // Runs `job` on the next turn of the event loop unless this flow ended
    // or the browser went.
    void later(std::function<void()> job);

    std::unique_ptr<LoopbackRedirectReceiver> receiver_;
    Completion completion_;
    std::optional<Url> redirect_;
    std::optional<CalendarPKCE> pkce_;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

} // namespace mirvak
