/*
 * Runs a browser sign-in against a local listener and hands its outcome to a completion.
 * `authorize` starts the receiver, builds the redirect from its port and queues the opening of the
 * browser; `judge` then rates each request the receiver passes on. The ends of a started sign-in
 * meet in `complete`, which tears down before it reports. A generation number shared by the queued
 * jobs lets those of an ended sign-in fall away.
 */
#include "Mirvak/cloud/CloudOAuthCallback.h"

#include "Mirvak/cloud/CloudUploadError.h"
#include "Mirvak/cloud/GoogleDriveAccount.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/QueryItem.h"
#include "MirvakCore/platform/Text.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <QCoreApplication>

#include <utility>
#include <vector>

namespace mirvak {

namespace {

// The limit itself is already too much: 8,191 buffered bytes are still judged, 8,192 are dropped.
constexpr std::size_t headLimit = 8192;
const char* const okBody = "You can return to Mirvak. No recording has been uploaded yet.";
const char* const badBody = "Invalid sign-in callback.";

// The length is counted from the chosen body, so the texts can change without touching the header.
std::string answer(bool success) {
    const std::string body = success ? okBody : badBody;
    return std::string("HTTP/1.1 ") + (success ? "200 OK" : "400 Bad Request") +
           "\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n"
           "Content-Length: " +
           std::to_string(body.size()) +
           "\r\n"
           "Connection: close\r\n"
           "\r\n" +
           body;
}

// Empty pieces are kept: "a  b" split at a space gives "a", "" and "b", and an empty text gives
// one empty piece.
std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        pieces.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

} // namespace

CloudOAuthCallback::CloudOAuthCallback(LoopbackRedirectReceiver::Options options)
    : receiver_(std::make_unique<LoopbackRedirectReceiver>(std::move(options))) {}

// The generation moves before the receiver stops, and once the object is gone the weak pointers of
// queued jobs no longer lock. A waiting completion is dropped without being called.
CloudOAuthCallback::~CloudOAuthCallback() {
    ++*generation_;
    onStop_.reset();
    receiver_->stop();
}

// Works from its arguments alone. A judgement without `ending` leaves the sign-in waiting; one
// with it ends the sign-in after the reply.
CloudOAuthCallback::Judgement CloudOAuthCallback::judge(const std::string& buffered, bool peerFinished,
                                                        const std::string& expectedState) {
    using Kind = LoopbackRedirectReceiver::Reply::Kind;
    if (buffered.size() >= headLimit) {
        return {{Kind::drop, {}}, std::nullopt};
    }
    const std::size_t headEnd = buffered.find("\r\n\r\n");
    // A character cut in half between two reads looks like invalid UTF-8, so the head is dropped
    // only when the peer has finished and no more bytes can come.
    if (!text::isValidUtf8(buffered) || headEnd == std::string::npos) {
        return {{peerFinished ? Kind::drop : Kind::wait, {}}, std::nullopt};
    }
    const Judgement refused{{Kind::answer, answer(false)}, std::nullopt};
    std::vector<std::string> pieces;
    // Dropping the empty pieces makes a run of spaces count as one separator.
    for (std::string& piece : splitAt(std::string_view(buffered).substr(0, buffered.find("\r\n")), ' ')) {
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
    }
    // The third piece, the protocol version, must be there but its text is not checked.
    if (pieces.size() != 3 || pieces[0] != "GET") {
        return refused;
    }
    // The target: a path with an optional query; a scheme or "//" names a
    // host, which a redirect to this listener never does.
    const std::string& target = pieces[1];
    if (target.empty() || target[0] != '/' || target.rfind("//", 0) == 0) {
        return refused;
    }
    // For "/oauth/callback?state=s&code=c#x" the fragment goes first, which leaves the path
    // "/oauth/callback" and the query "state=s&code=c". With no "#" or "?" the position is `npos`
    // and `substr` keeps the whole text.
    const std::size_t fragment = target.find('#');
    const std::string withoutFragment = target.substr(0, fragment);
    const std::size_t question = withoutFragment.find('?');
    const std::string path = withoutFragment.substr(0, question);
    if (path != callbackPath) {
        return refused;
    }
    // A broken escape anywhere in the query makes the target unparsable.
    const std::string_view query =
        question == std::string::npos ? std::string_view() : std::string_view(withoutFragment).substr(question + 1);
    const std::optional<std::vector<QueryItem>> parameters = QueryItem::parse(query);
    if (!parameters) {
        return refused;
    }
    // Returns every match, so that the checks below can refuse a repeated parameter. The pointers
    // lead into `parameters` and are good only as long as it lives.
    const auto named = [&](const char* name) {
        std::vector<const QueryItem*> found;
        for (const QueryItem& parameter : *parameters) {
            if (parameter.name == name) {
                found.push_back(&parameter);
            }
        }
        return found;
    };
    const auto states = named("state");
    // The state is checked before `error` and `code`, so a request with a foreign state can
    // neither finish nor decline this sign-in.
    if (states.size() != 1 || !states.front()->value || *states.front()->value != expectedState) {
        return refused;
    }
    if (!named("error").empty()) {
        return {{Kind::answer, answer(true)},
                Outcome{std::nullopt, std::make_exception_ptr(CloudUploadError::invalid(
                                          "Google sign-in was declined. Your recordings are unchanged."))}};
    }
    const auto codes = named("code");
    if (codes.size() != 1 || !codes.front()->value || codes.front()->value->empty()) {
        return refused;
    }
    // The redirect URI stays empty here, because only `authorize` knows the port; it is filled in
    // before the outcome is delivered.
    return {{Kind::answer, answer(true)}, Outcome{Authorization{*codes.front()->value, {}}, nullptr}};
}

void CloudOAuthCallback::authorize(const GoogleDesktopConfiguration& configuration, const std::string& state,
                                   const std::string& verifier, Completion done, std::stop_token stop) {
    // Handled before any member changes, so no listener is opened for a sign-in that is already
    // cancelled.
    if (stop.stop_requested()) {
        done(Outcome{std::nullopt, std::make_exception_ptr(CancellationError())});
        return;
    }
    // Jobs queued by an earlier sign-in now carry an old number and are skipped.
    ++*generation_;
    completion_ = std::move(done);
    redirectURI_.clear();
    const std::weak_ptr<int> generation = generation_;
    const int current = *generation_;
    // A job of this sign-in on this thread, skipped once it has ended or
    // the receiver has gone.
    const auto later = [this, generation, current](std::function<void()> job) {
        // The object is no QObject, so the application serves as the timer's context and the
        // captured `this` may be used only after the generation check has passed.
        QTimer::singleShot(0, QCoreApplication::instance(), [this, generation, current, job = std::move(job)] {
            const auto alive = generation.lock();
            if (alive && *alive == current && completion_) {
                job();
            }
        });
    };

    const std::optional<unsigned short> port = receiver_->start(
        [this, state, later](const std::string& buffered, bool peerFinished) {
            Judgement judgement = judge(buffered, peerFinished, state);
            if (judgement.ending) {
                // The answer goes out first; the end, a moment later, then
                // closes every other connection.
                later([this, outcome = std::move(*judgement.ending)]() mutable {
                    // The token exchange has to repeat the very redirect URI that the
                    // authorization request used.
                    if (outcome.authorization) {
                        outcome.authorization->redirectURI = redirectURI_;
                    }
                    complete(std::move(outcome));
                });
            }
            return judgement.reply;
        },
        [this] {
            complete(Outcome{std::nullopt, std::make_exception_ptr(
                                               CloudUploadError::invalid("Sign-in expired. Try connecting again."))});
        });
    if (!port) {
        // Queued like the other ends, so the completion does not run inside `authorize`.
        later([this] { complete(Outcome{std::nullopt, std::make_exception_ptr(CloudUploadError::network())}); });
        return;
    }
    if (stop.stop_possible()) {
        // From any thread: the end itself runs on this one.
        onStop_.emplace(stop, [this, later] {
            // The callback runs on the thread that requests the stop, or right here if the stop
            // came in the meantime. It therefore only posts an event and touches no member.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, later] { later([this] { finish(std::make_exception_ptr(CancellationError())); }); },
                Qt::QueuedConnection);
        });
    }
    // The queued jobs run from the event loop after this function returns, so they find the URI
    // set.
    redirectURI_ = "http://127.0.0.1:" + std::to_string(*port) + callbackPath;
    const Url url = GoogleDriveAccount::authorizationURL(configuration.client_id, redirectURI_, state, verifier);
    later([this, url] {
        if (!receiver_->openBrowser(QUrl(QString::fromStdString(url.absoluteString())))) {
            complete(Outcome{std::nullopt,
                             std::make_exception_ptr(CloudUploadError::invalid("The sign-in browser could not open."))});
        }
    });
}

void CloudOAuthCallback::finish(std::exception_ptr error) {
    complete(Outcome{std::nullopt, std::move(error)});
}

// The completion is taken out first, so a second end finds nothing to call. It runs last, when the
// stop callback and the listener are gone, and may therefore start the next sign-in itself.
void CloudOAuthCallback::complete(Outcome outcome) {
    Completion completion = std::exchange(completion_, nullptr);
    ++*generation_;
    onStop_.reset();
    receiver_->stop();
    if (completion) {
        completion(std::move(outcome));
    }
}

} // namespace mirvak
