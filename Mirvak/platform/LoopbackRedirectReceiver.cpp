#include "Mirvak/platform/LoopbackRedirectReceiver.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace mirvak {

struct LoopbackRedirectReceiver::Connection {
    QPointer<QTcpSocket> socket;
    std::string buffer;
    bool done = false; // answered or dropped: nothing more is read
};

LoopbackRedirectReceiver::LoopbackRedirectReceiver(Options options) : options_(std::move(options)) {}

LoopbackRedirectReceiver::~LoopbackRedirectReceiver() { stop(); }

bool LoopbackRedirectReceiver::listening() const { return server_ != nullptr; }

std::optional<unsigned short> LoopbackRedirectReceiver::start(Reader reader, std::function<void()> expired) {
    stop();
    reader_ = std::move(reader);
    expired_ = std::move(expired);
    auto server = std::make_unique<QTcpServer>();
    // The IPv4 loopback address itself: nothing of another interface, nor
    // of IPv6, reaches the listener.
    if (!server->listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        return std::nullopt;
    }
    server->setMaxPendingConnections(static_cast<int>(options_.maxConnections));
    QObject::connect(server.get(), &QTcpServer::newConnection, server.get(), [this] { accept(); });
    server_ = std::move(server);
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
        if (expired_) {
            // The handler may stop (and so destroy the timer): call a copy.
            const auto expired = expired_;
            expired();
        }
    });
    timer_->start(options_.timeout);
    return server_->serverPort();
}

bool LoopbackRedirectReceiver::openBrowser(const QUrl& url) const {
    return options_.opener ? options_.opener(url) : QDesktopServices::openUrl(url);
}

void LoopbackRedirectReceiver::stop() {
    if (timer_) {
        timer_->stop();
        timer_.release()->deleteLater();
    }
    if (server_) {
        server_->close();
        server_.release()->deleteLater();
    }
    for (const auto& connection : connections_) {
        connection->done = true;
        if (connection->socket) {
            connection->socket->abort();
            connection->socket->deleteLater();
        }
    }
    connections_.clear();
}

void LoopbackRedirectReceiver::accept() {
    // Beyond the limit, connections wait in the listener's queue (and past
    // its length in the system's backlog) until `forget` frees a place.
    while (server_ && connections_.size() < options_.maxConnections && server_->hasPendingConnections()) {
        QTcpSocket* socket = server_->nextPendingConnection();
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        // Qt's own buffer holds no more than the caller's would.
        socket->setReadBufferSize(static_cast<qint64>(options_.maxBufferedBytes));
        connections_.push_back(connection);
        std::weak_ptr<Connection> weak = connection;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, weak] {
            if (auto held = weak.lock()) {
                read(held, false);
            }
        });
        QObject::connect(socket, &QTcpSocket::readChannelFinished, socket, [this, weak] {
            if (auto held = weak.lock()) {
                read(held, true);
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, weak, socket] {
            // Gone without a word (a port scan): its place is free.
            if (auto held = weak.lock(); held && !held->done) {
                held->done = true;
                forget(held);
            }
            socket->deleteLater();
        });
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, socket, [this, weak] {
            if (auto held = weak.lock(); held && !held->done) {
                drop(held);
            }
        });
        timer->start(options_.requestTimeout);
        // A connection waits in the listener's queue with its signals
        // unheard: one its peer closed meanwhile has already said
        // `disconnected`, and says nothing more. Read it now, so that one
        // gone without a word frees its place at once instead of at the
        // request timeout.
        if (socket->bytesAvailable() > 0 || socket->state() != QAbstractSocket::ConnectedState) {
            read(connection, false);
        }
    }
}

void LoopbackRedirectReceiver::read(const std::shared_ptr<Connection>& connection, bool peerFinished) {
    QTcpSocket* socket = connection->socket;
    if (connection->done || socket == nullptr) {
        return;
    }
    bool finished = peerFinished || socket->state() != QAbstractSocket::ConnectedState;
    for (;;) {
        const std::size_t room = options_.maxBufferedBytes - std::min(options_.maxBufferedBytes,
                                                                      connection->buffer.size());
        const QByteArray piece = room > 0 ? socket->read(static_cast<qint64>(room)) : QByteArray();
        connection->buffer.append(piece.constData(), static_cast<std::size_t>(piece.size()));
        const bool more = !piece.isEmpty() && socket->bytesAvailable() > 0 && room > 0;
        const Reply reply = reader_(connection->buffer, finished && !more);
        if (connection->done) {
            return; // the reader ended everything meanwhile
        }
        switch (reply.kind) {
        case Reply::Kind::wait:
            if (more) {
                continue;
            }
            if (!finished) {
                return;
            }
            [[fallthrough]];
        case Reply::Kind::drop:
            drop(connection);
            return;
        case Reply::Kind::answer:
            connection->done = true;
            forget(connection);
            socket->write(reply.bytes.data(), static_cast<qint64>(reply.bytes.size()));
            // Closes once everything written has gone out.
            socket->disconnectFromHost();
            if (socket->state() == QAbstractSocket::UnconnectedState) {
                // Its peer had gone already: no `disconnected` comes.
                socket->deleteLater();
            }
            return;
        }
    }
}

void LoopbackRedirectReceiver::drop(const std::shared_ptr<Connection>& connection) {
    connection->done = true;
    forget(connection);
    if (QTcpSocket* socket = connection->socket) {
        socket->abort();
        // No `disconnected` comes for a socket that was closed already.
        socket->deleteLater();
    }
}

void LoopbackRedirectReceiver::forget(const std::shared_ptr<Connection>& connection) {
    std::erase(connections_, connection);
    if (server_) {
        // Later, not inside a reader's call: the next waiting connection.
        QTimer::singleShot(0, server_.get(), [this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.lock()) {
                accept();
            }
        });
    }
}

} // namespace mirvak
