/*
 * Runs one OAuth sign-in at a time through the user's browser and hands the resulting redirect, or
 * an error, to a completion. authorize starts a loopback receiver, builds the redirect URI from
 * its port and opens the provider's page. Requests that come in go to judge, and the one that ends
 * the sign-in leads to complete, which stops the receiver and calls the completion. A set
 * completion_ marks a sign-in in progress, and the counter generation_ voids jobs queued for an
 * earlier one.
 */
#include "Mirvak/calendar/CalendarOAuthBrowser.h"

#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/platform/Text.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

#include <string_view>
#include <utility>
#include <vector>

namespace mirvak {

namespace {

std::exception_ptr serviceError(CalendarServiceError::Kind kind) {
    return std::make_exception_ptr(CalendarServiceError(kind));
}

// The pieces of the request line between spaces, empty ones dropped.
std::vector<std::string> requestLinePieces(std::string_view head) {
    // Without a line break find gives npos, and substr then takes the whole text.
    const std::string_view line = head.substr(0, head.find("\r\n"));
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= line.size()) {
        // For "GET /a HTTP/1.1" the pieces are [0,3), [4,6) and [7,15). At the last one find gives
        // npos, min turns that into 15, and start becomes 16, which ends the loop.
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (end > start) {
            pieces.emplace_back(line.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

} // namespace

// Both limits set here replace the caller's values; the other options pass through.
CalendarOAuthBrowser::CalendarOAuthBrowser(LoopbackRedirectReceiver::Options options) {
    // One byte more than a request may have, so that an oversized one is
    // seen as such and dropped.
    options.maxBufferedBytes = maximumRequestBytes + 1;
    options.maxConnections = 8;
    receiver_ = std::make_unique<LoopbackRedirectReceiver>(std::move(options));
}

// Queued jobs hold a plain this, so the counter is raised to void them. The completion is dropped
// without being called, and before stop, so that nothing can reach it during the shutdown.
CalendarOAuthBrowser::~CalendarOAuthBrowser() {
    ++*generation_;
    completion_ = nullptr;
    receiver_->stop();
}

std::string CalendarOAuthBrowser::reply() {
    const std::string body = replyBody;
    // Content-Length counts bytes, which is what size gives for UTF-8 text.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Decides from its arguments and changes no state of the sign-in. A drop without an outcome turns
// away just this request, and the sign-in goes on waiting for another.
CalendarOAuthBrowser::Judgement CalendarOAuthBrowser::judge(const std::string& buffered, bool peerFinished,
                                                            const Url& redirectURI, const CalendarPKCE& pkce) {
    using Kind = LoopbackRedirectReceiver::Reply::Kind;
    const Judgement drop{{Kind::drop, {}}, std::nullopt};
    if (buffered.size() > maximumRequestBytes) {
        return drop;
    }
    // Text that is not valid UTF-8 may only be cut inside a character, so it waits for more bytes
    // like an unfinished header. Once the peer has finished, no more can come.
    if (!text::isValidUtf8(buffered) || buffered.find("\r\n\r\n") == std::string::npos) {
        return {{peerFinished ? Kind::drop : Kind::wait, {}}, std::nullopt};
    }
    const std::vector<std::string> pieces = requestLinePieces(buffered);
    if (pieces.size() != 3 || pieces[0] != "GET") {
        return drop;
    }
    // The request names only a path and query, such as "/x?code=a"; scheme, host and port come
    // from the redirect URI.
    const QUrl resolved = QUrl(QString::fromStdString(redirectURI.absoluteString()))
                              .resolved(QUrl(QString::fromStdString(pieces[1]), QUrl::StrictMode));
    if (!resolved.isValid()) {
        return drop;
    }
    const std::optional<Url> callback = Url::parse(resolved.toString(QUrl::FullyEncoded).toStdString());
    if (!callback) {
        return drop;
    }
    try {
        // Called for its checks alone; the coordinator extracts the code again from the redirect.
        pkce.authorizationCode(*callback, redirectURI);
    } catch (const CalendarServiceError& error) {
        if (error.kind() == CalendarServiceError::Kind::cancelled) {
            // The provider refused (or the user did): the flow ends, and
            // the browser gets no page.
            return {{Kind::drop, {}}, Outcome{std::nullopt, std::current_exception()}};
        }
        // A stray request from the browser must not end the sign-in, so only this request is
        // dropped.
        return drop;
    } catch (const std::exception&) {
        return drop;
    }
    return {{Kind::answer, reply()}, Outcome{Redirect{*callback, redirectURI}, nullptr}};
}

// Runs the job from the event loop, not inside the caller. It is skipped if the browser object is
// gone, the sign-in has ended or another has begun: a job queued at count 3 does nothing once
// complete has made it 4.
void CalendarOAuthBrowser::later(std::function<void()> job) {
    const std::weak_ptr<int> generation = generation_;
    const int current = *generation_;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, generation, current, job = std::move(job)] {
        const auto alive = generation.lock();
        if (alive && *alive == current && completion_) {
            job();
        }
    });
}

void CalendarOAuthBrowser::authorize(const CalendarOAuthConfiguration& configuration, const CalendarPKCE& pkce,
                                     Completion done) {
    if (completion_) {
        // A second sign-in while one waits is refused; the first goes on.
        QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done)] {
            done(Outcome{std::nullopt, serviceError(CalendarServiceError::Kind::cancelled)});
        });
        return;
    }
    ++*generation_;
    completion_ = std::move(done);
    pkce_ = pkce;
    const std::optional<unsigned short> port = receiver_->start(
        [this](const std::string& buffered, bool peerFinished) {
            // complete empties completion_ and pkce_, so a request that still arrives afterwards
            // is dropped.
            if (!completion_ || !redirect_ || !pkce_) {
                return LoopbackRedirectReceiver::Reply{LoopbackRedirectReceiver::Reply::Kind::drop, {}};
            }
            Judgement judgement = judge(buffered, peerFinished, *redirect_, *pkce_);
            if (judgement.ending) {
                // The answer goes out first; the end, a moment later, then
                // closes every other connection.
                later([this, outcome = std::move(*judgement.ending)]() mutable { complete(std::move(outcome)); });
            }
            return judgement.reply;
        },
        [this] { finish(serviceError(CalendarServiceError::Kind::cancelled)); });
    // Reported through later, so that the completion does not run before authorize has returned.
    if (!port) {
        later([this] { finish(serviceError(CalendarServiceError::Kind::invalidResponse)); });
        return;
    }
    // Microsoft registers its loopback redirect by host name; the listener
    // still takes only 127.0.0.1.
    const std::string host = configuration.provider == CalendarProvider::outlook ? "localhost" : "127.0.0.1";
    redirect_ = Url::parse("http://" + host + ":" + std::to_string(*port) + callbackPath);
    if (!redirect_) {
        later([this] { finish(serviceError(CalendarServiceError::Kind::invalidResponse)); });
        return;
    }
    later([this, configuration] {
        std::optional<Url> page;
        try {
            // Both optionals hold a value here, since later skips the job once complete has reset
            // pkce_.
            page = pkce_->authorizationURL(configuration, *redirect_);
        } catch (...) {
            finish(std::current_exception());
            return;
        }
        if (!receiver_->openBrowser(QUrl(QString::fromStdString(page->absoluteString()), QUrl::StrictMode))) {
            finish(serviceError(CalendarServiceError::Kind::invalidResponse));
        }
    });
}

void CalendarOAuthBrowser::finish(std::exception_ptr error) {
    complete(Outcome{std::nullopt, std::move(error)});
}

// Several paths can try to end the same sign-in. The first takes completion_ out and the others
// find it empty, so it runs at most once. It is called last, when the receiver has stopped and a
// new authorize would be accepted.
void CalendarOAuthBrowser::complete(Outcome outcome) {
    Completion completion = std::exchange(completion_, nullptr);
    if (!completion) {
        return;
    }
    ++*generation_;
    receiver_->stop();
    pkce_.reset();
    completion(std::move(outcome));
}

} // namespace mirvak
