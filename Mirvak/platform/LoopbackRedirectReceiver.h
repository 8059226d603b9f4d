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
// Bounds: at most `maxConnections` connections are tracked (a further one
// is closed at once, unanswered); each read asks only for what keeps the
// buffer within `maxBufferedBytes`. A dropped connection stays counted
// until `stop`.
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
    void forget(const std::shared_ptr<Connection>& connection);

    Options options_;
    Reader reader_;
    std::function<void()> expired_;
    std::unique_ptr<QTcpServer> server_;
    std::unique_ptr<QTimer> timer_;
    std::vector<std::shared_ptr<Connection>> connections_;
};

} // namespace mirvak
