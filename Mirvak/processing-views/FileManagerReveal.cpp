#include "Mirvak/processing-views/FileManagerReveal.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QObject>
#include <QString>
#include <QUrl>

#include <utility>

namespace mirvak {

void FileManagerReveal::openFolder(const std::filesystem::path& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

FileManagerReveal::FileManagerReveal(QDBusConnection bus, OpenFolder openFolder)
    : bus_(std::move(bus)), openFolder_(openFolder ? std::move(openFolder) : OpenFolder(&FileManagerReveal::openFolder)) {}

QStringList FileManagerReveal::fileURIs(const std::vector<std::filesystem::path>& files) {
    QStringList uris;
    for (const auto& file : files) {
        uris << QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    }
    return uris;
}

void FileManagerReveal::operator()(const std::vector<std::filesystem::path>& files) const {
    if (files.empty()) {
        return;
    }
    call("ShowItems", fileURIs(files), files.front().parent_path());
}

void FileManagerReveal::showFolder(const std::filesystem::path& folder) const {
    call("ShowFolders", fileURIs({folder}), folder);
}

void FileManagerReveal::call(const char* method, const QStringList& uris, const std::filesystem::path& fallback) const {
    const OpenFolder openFolder = openFolder_;
    if (!bus_.isConnected()) {
        openFolder(fallback);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, service, method);
    // The second argument is a startup-notification id; there is none.
    call << uris << QString();
    // Owned by the application until the answer comes: a file manager that
    // has not answered when the application quits goes with it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback, openFolder](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) {
                             openFolder(fallback);
                         }
                         finished->deleteLater();
                     });
}

} // namespace mirvak
