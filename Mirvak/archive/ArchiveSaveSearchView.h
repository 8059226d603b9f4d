#pragma once

#include "Mirvak/archive/ArchiveWorkspaceSheet.h"
#include "MirvakCore/search/ArchiveWorkspace.h"

class QLineEdit;

namespace mirvak {

// The sheet that keeps the browser's current search under a name. "Save
// Search" is offered once the name holds more than white space; the core
// trims it and refuses a name already in use (ignoring case and accents),
// which the recovery block shows while the typed name stays. It closes
// only once the repository accepted the search. GUI thread only.
class ArchiveSaveSearchView : public ArchiveWorkspaceSheet {
    Q_OBJECT

public:
    // `search`: the current search with a fresh id and no name.
    ArchiveSaveSearchView(ArchiveWorkspaceModel& workspace, ArchiveSavedSearch search, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    const ArchiveSavedSearch& search() const { return search_; }

protected:
    void refresh() override;
    void save() override;

private:
    ArchiveSavedSearch search_;
    QLineEdit* name_;
};

} // namespace mirvak
