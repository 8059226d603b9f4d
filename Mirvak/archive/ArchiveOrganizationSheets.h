#pragma once

#include <QObject>
#include <QPointer>

class QFrame;
class QWidget;

namespace mirvak {

class ArchiveSavedSearchesView;
class ArchiveSaveSearchView;
class ArchiveTagEditor;
class ArchiveWorkspaceModel;
class RecorderStore;

// Presents the archive browser's organisation sheets from the model's
// flags: the tag editor while `tagEntry` is set, the save-search sheet
// (with the search as it is when the sheet is made) while `showsSaveSearch`
// is; dismissing either clears its flag. It also opens the Saved Searches
// popover, whose rows apply a search and close it, and which closes when
// the save-search sheet is asked for. GUI thread only.
class ArchiveOrganizationSheets : public QObject {
    Q_OBJECT

public:
    ArchiveOrganizationSheets(RecorderStore& store, ArchiveWorkspaceModel& workspace, QWidget* host);

    void showSavedSearches(QWidget* anchor);

    ArchiveTagEditor* tagEditor() const;
    ArchiveSaveSearchView* saveSearchSheet() const;
    QFrame* savedSearchesPopover() const;
    ArchiveSavedSearchesView* savedSearches() const;
    bool isEditorPresented() const;

private:
    void present();

    RecorderStore& store_;
    ArchiveWorkspaceModel& workspace_;
    QWidget* host_;
    QPointer<ArchiveTagEditor> tagEditor_;
    QPointer<ArchiveSaveSearchView> saveSearch_;
    QPointer<QFrame> popover_;
    QPointer<ArchiveSavedSearchesView> savedSearches_;
};

} // namespace mirvak
