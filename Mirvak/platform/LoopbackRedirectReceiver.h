#pragma once

#include <QPointer>
#include <QUrl>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace mirvak {

// The listening half of an OAuth sign-in with a loopback redirect: a TCP
// listener on 127.0.0.1 only (never another interface) at a port the
// system picks, the browser opened at the sign-in page, a timer that ends
// the wait, and the connections the browser makes, each read into a
// bounded buffer and handed to the caller's reader, which decides whether
// to wait for more, drop the connection or answer it. What a valid
// redirect is, and what the answers say, is the caller's business.
//
// Bounds: at most `maxConnections` connections are served at once; a
// further one waits in the listener's queue until one of them has ended
// (answered, dropped, closed by its peer, or closed for taking too long).
// Each read asks only for what keeps the buffer within `maxBufferedBytes`.
// A connection that the reader still waits on `requestTimeout` after it
// was taken (it has not sent a whole request line and head: an idle
// connection, a port scan, a slow sender) is closed unanswered. So no
// local process can hold every place for the rest of the wait, and the
// browser's redirect is served once a place is free.
//
// Threads: the object and every callback belong to the thread that
// created it, which must run a Qt event loop (the GUI thread).
class LoopbackRedirectReceiver {
public:
    struct Reply {
        enum class Kind {
            wait,   // read more (once the peer may still send)
            drop,   // close the connection without an answer
            answer, // send `bytes`, then close
        };
        Kind kind = Kind::wait;
        std::string bytes;
    };
    // A connection's bytes so far, and whether its peer has finished
    // sending (then `wait` means `drop`).
    using Reader = std::function<Reply(const std::string& buffered, bool peerFinished)>;
    // Asks the desktop to show `url` in the default browser.
    using Opener = std::function<bool(const QUrl& url)>;

    struct Options {
        std::chrono::milliseconds timeout{std::chrono::seconds(180)};
        std::size_t maxBufferedBytes = 8192;
        std::size_t maxConnections = 8;
        // QDesktopServices::openUrl when empty.
        Opener opener;
        // A browser sends its whole request at once, as soon as it has
        // connected.
        std::chrono::milliseconds requestTimeout{std::chrono::seconds(5)};
    };

    explicit LoopbackRedirectReceiver(Options options);
    ~LoopbackRedirectReceiver();
    LoopbackRedirectReceiver(const LoopbackRedirectReceiver&) = delete;
    LoopbackRedirectReceiver& operator=(const LoopbackRedirectReceiver&) = delete;

    // Listens on 127.0.0.1 and starts the timer, which calls `expired`
    // once unless `stop` comes first; returns the port, or nothing when no
    // listener could be made. Each connection is read through `reader`.
    std::optional<unsigned short> start(Reader reader, std::function<void()> expired);
    // Opens the browser; false when the desktop could not.
    bool openBrowser(const QUrl& url) const;
    // Ends the wait: the listener and the timer go, every tracked
    // connection is closed; answers already given are still delivered.
    void stop();
    bool listening() const;

private:
    struct Connection;

    void accept();
    void read(const std::shared_ptr<Connection>& connection, bool peerFinished);
    // Closes the connection unanswered and frees its place.
    void drop(const std::shared_ptr<Connection>& connection);
    // Frees the connection's place; a connection waiting in the queue
    // takes it.
    void forget(const std::shared_ptr<Connection>& connection);

    Options options_;
    Reader reader_;
    std::function<void()> expired_;
    std::unique_ptr<QTcpServer> server_;
    std::unique_ptr<QTimer> timer_;
    std::vector<std::shared_ptr<Connection>> connections_;
    // Expires with the receiver: a deferred job holding it knows.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace mirvak
