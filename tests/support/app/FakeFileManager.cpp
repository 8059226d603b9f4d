/*
 * Plays the desktop's file manager on a private bus and keeps a list of what it was asked to show.
 * Calls run on the serving thread and add to the list under a mutex, and the test reads a copy of
 * it through calls().
 */
#include "tests/support/app/FakeFileManager.h"

#include "tests/support/qt/ServingThread.h"

#include <QDBusContext>
#include <QMutex>
#include <QMutexLocker>

namespace mirvak::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

class Service : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    explicit Service(bool refuses) : refuses_(refuses) {}

    std::vector<FakeFileManager::ShowItemsCall> calls() const {
        QMutexLocker lock(&mutex_);
        return calls_;
    }

public slots:
    void ShowItems(const QStringList& uris, const QString& startupID) {
        {
            QMutexLocker lock(&mutex_);
            // Recorded before any refusal, so a refused call is listed too. The lock is released
            // before the error is sent.
            calls_.push_back({uris, startupID, "ShowItems"});
        }
        if (refuses_) {
            // An error sent here takes the place of the normal empty reply.
            sendErrorReply(QDBusError::Failed, "cannot show these items");
        }
    }
    void ShowFolders(const QStringList& uris, const QString& startupID) {
        {
            QMutexLocker lock(&mutex_);
            calls_.push_back({uris, startupID, "ShowFolders"});
        }
        if (refuses_) {
            sendErrorReply(QDBusError::Failed, "cannot show these folders");
        }
    }
    void Sync() {}

private:
    bool refuses_;
    mutable QMutex mutex_;
    std::vector<FakeFileManager::ShowItemsCall> calls_;
};

} // namespace

FakeFileManager::FakeFileManager(const PrivateBus& bus, bool refuses) {
    thread_.start();
    service_ = new Service(refuses);
    // Moved before it is registered, so that no call can run on the test's thread. Qt moves only
    // objects without a parent, which is why the service has none.
    service_->moveToThread(&thread_);
    connection_ = bus.connect(QStringLiteral("file-manager"));
    registered_ = connection_.registerService(kService) &&
                  connection_.registerObject(kPath, service_, QDBusConnection::ExportAllSlots);
}

FakeFileManager::~FakeFileManager() {
    // The object and the name go first, so new calls stop coming before the thread ends.
    connection_.unregisterObject(kPath);
    connection_.unregisterService(kService);
    endServingThread(thread_, service_);
}

std::vector<FakeFileManager::ShowItemsCall> FakeFileManager::calls() const {
    return static_cast<Service*>(service_)->calls();
}

} // namespace mirvak::test

#include "FakeFileManager.moc"
