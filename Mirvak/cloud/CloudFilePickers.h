#pragma once

#include <filesystem>
#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace mirvak {

// How the coordinator asks the user for a file system item: the synced
// folder and the Google client JSON. Each picker shows its chooser without
// blocking and later calls `chosen` on the GUI thread, once, with the item
// or nothing when the user cancelled.
struct CloudFilePickers {
    using Chosen = std::function<void(std::optional<std::filesystem::path>)>;
    std::function<void(Chosen chosen)> chooseFolder;
    std::function<void(Chosen chosen)> chooseClientFile;

    // The desktop's file dialogs (below), over the active window.
    static CloudFilePickers standard();

    // "Choose a synced folder for copies of finalized meetings.": folders
    // only, one, starting in the home folder.
    static QFileDialog* folderDialog(QWidget* parent);
    // "Import the JSON downloaded for your Google OAuth Desktop app client.
    // Mirvak stores it in this computer’s keyring.": one existing file, no
    // filter.
    static QFileDialog* clientFileDialog(QWidget* parent);
};

} // namespace mirvak
