#pragma once

#include <QDBusConnection>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <vector>

namespace mirvak {

// Shows files selected in the desktop's file manager: the default way the
// "Show logs" control hands on the log files it found.
//
// 1. The file URIs, exactly as given and in that order, go to
//    `org.freedesktop.FileManager1.ShowItems` on the bus (the session bus
//    unless a test passes its own), which starts the file manager when it
//    is not running yet.
// 2. When no file manager answers that call (no such service, or an error
//    reply), the folder of the first file is opened with the desktop's
//    default handler instead (`openFolder`; QDesktopServices when empty).
//
// The call is asynchronous: the GUI thread never waits for the file
// manager. Failures are not reported: there is nothing more to try. An
// empty list does nothing.
class FileManagerReveal {
public:
    using OpenFolder = std::function<void(const std::filesystem::path& folder)>;

    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* objectPath = "/org/freedesktop/FileManager1";

    explicit FileManagerReveal(QDBusConnection bus = QDBusConnection::sessionBus(), OpenFolder openFolder = {});

    void operator()(const std::vector<std::filesystem::path>& files) const;
    // Opens `folder` itself (`ShowFolders`), with the same fallback.
    void showFolder(const std::filesystem::path& folder) const;

    // Opens a folder with the desktop's default handler of file URLs.
    static void openFolder(const std::filesystem::path& folder);

    // file:// URIs of the paths, percent-encoded, in their order.
    static QStringList fileURIs(const std::vector<std::filesystem::path>& files);

private:
    void call(const char* method, const QStringList& uris, const std::filesystem::path& fallback) const;

    QDBusConnection bus_;
    OpenFolder openFolder_;
};

} // namespace mirvak
