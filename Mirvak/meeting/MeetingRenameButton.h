#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <QAction>
#include <QPointer>

#include <optional>

namespace mirvak {

class RecorderStore;

// "Rename Meeting…" for one meeting, as a menu item or a button: asks the
// recorder to open the rename sheet for it. Disabled while the recorder
// does not allow renaming it now (another rename, a trash or restore
// running, the row no longer listed, the recording in progress); follows
// the recorder's changes. Without a recorder it stays disabled.
class MeetingRenameButton : public QAction {
    Q_OBJECT

public:
    MeetingRenameButton(RecorderStore* store, std::optional<ArchiveEntry> entry, QObject* parent = nullptr);

    // None (nothing chosen yet) disables it.
    void setEntry(std::optional<ArchiveEntry> entry);

private:
    void follow();

    QPointer<RecorderStore> store_;
    std::optional<ArchiveEntry> entry_;
};

} // namespace mirvak
