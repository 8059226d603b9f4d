#pragma once

#include "tests/support/qt/PrivateBus.h"

#include <QDBusConnection>
#include <QStringList>
#include <QThread>

#include <vector>

namespace mirvak::test {

// The desktop's file manager ("org.freedesktop.FileManager1") on a private
// bus, served from a thread of its own as the real one is another process.
// It records each ShowItems and ShowFolders call; one that `refuses` answers each with an
// error. `Sync` answers after every call sent before it.
class FakeFileManager {
public:
    struct ShowItemsCall {
        QStringList uris;
        QString startupID;
        QString method = "ShowItems"; // or "ShowFolders"
    };

    FakeFileManager(const PrivateBus& bus, bool refuses = false);
    ~FakeFileManager();
    FakeFileManager(const FakeFileManager&) = delete;
    FakeFileManager& operator=(const FakeFileManager&) = delete;

    bool registered() const { return registered_; }
    std::vector<ShowItemsCall> calls() const;

private:
    QThread thread_;
    QObject* service_ = nullptr;
    QDBusConnection connection_{QString()};
    bool registered_ = false;
};

} // namespace mirvak::test
