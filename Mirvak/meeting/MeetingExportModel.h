#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QObject>
#include <QPointer>

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/artifacts/MeetingNotesExportSelection.h"
#include "MirvakCore/artifacts/MeetingNotesExportSnapshot.h"

#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <stop_token>
#include <string>

namespace mirvak {

class CatalogService;
class RecordingNoteComposer;

// The export sheet's model: what one meeting can export as Markdown, the
// user's choice of sections, whether an export may start, and the outcome
// of the last preparation or export as texts.
//
// `prepare` and `exportTo` run one at a time: each returns false at once,
// without any change, while either runs or when its caller has already given
// up. Once started (true), each calls `done` (when given) when it has ended,
// whatever the outcome.
//
// prepare:
// 1. preparing, the problem cleared;
// 2. the note check (below);
// 3. the snapshot read on the catalog service's executor;
// 4. the snapshot kept and the choice of sections reset to the default:
//    notes when there are some and nothing blocks them, the summary when it
//    can be read, action items when some are not dismissed, never the
//    transcripts.
// A failure keeps the earlier snapshot and choice and shows "Meeting export
// could not be prepared: …".
//
// exportTo:
// 1. the choice taken now; exporting, the problem and the saved file
//    cleared;
// 2. the note check; notes chosen while a note is not safely stored fail;
// 3. the content read again (the sheet's lines follow it, the choice stays);
// 4. the file written by the catalog service (atomic replacement, meeting
//    and destination checked again);
// 5. the saved file set once the write succeeded, also when the caller gave
//    up meanwhile: the file exists, so the user is told of it.
// A failure shows "Meeting export could not be saved: …".
//
// Note check: with the screen's note composer, its running save is waited
// for (`whenSettled`, never blocking); then a composer that is saving, has
// unsaved changes or a problem blocks the notes section.
//
// A caller that gave up (its stop token) is never shown a message, and no
// flag stays set.
//
// Threading: GUI thread only. The reads and the write run on the catalog
// service and continue on the GUI thread (`continueOnGuiThread`).
class MeetingExportModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* preparePrefix = "Meeting export could not be prepared: ";
    static constexpr const char* exportPrefix = "Meeting export could not be saved: ";
    static constexpr const char* noteSaveText = "A note has unsaved changes. Close export and save or resolve the "
                                                "draft before including notes. You can export other sections "
                                                "without it.";

    // The catalog service's reads and write, unless a test holds them.
    struct Loaders {
        std::function<std::future<MeetingNotesExportSnapshot>(const ArchiveEntry&, std::stop_token)> snapshot;
        std::function<std::future<void>(const MeetingNotesExportSnapshot&, const MeetingNotesExportSelection&,
                                        const std::filesystem::path&, std::stop_token)>
            exportNotes;

        static Loaders of(CatalogService& service);
    };

    MeetingExportModel(ArchiveEntry entry, CatalogService& service, RecordingNoteComposer* noteComposer,
                       QObject* parent = nullptr);
    MeetingExportModel(ArchiveEntry entry, Loaders loaders, RecordingNoteComposer* noteComposer,
                       QObject* parent = nullptr);

    const std::optional<MeetingNotesExportSnapshot>& snapshot() const { return snapshot_; }
    const MeetingNotesExportSelection& selection() const { return selection_; }
    void setSelection(const MeetingNotesExportSelection& selection);
    bool isPreparing() const { return isPreparing_; }
    bool isExporting() const { return isExporting_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<std::string>& noteSaveProblem() const { return noteSaveProblem_; }
    const std::optional<std::filesystem::path>& savedURL() const { return savedURL_; }
    const ArchiveEntry& entry() const { return entry_; }

    bool canExport() const;
    // The default choice of sections for a snapshot.
    static MeetingNotesExportSelection defaultSelection(const MeetingNotesExportSnapshot& snapshot,
                                                        bool noteSaveBlocked);

    bool prepare(std::stop_token stop = {}, std::function<void()> done = {});
    bool exportTo(std::filesystem::path destination, std::stop_token stop = {}, std::function<void()> done = {});

signals:
    // A field changed to a different value.
    void changed();

private:
    void checkNotes(std::function<void()> then);
    // Shows `prefix` and the error's description unless the caller gave up
    // or it is a cancellation.
    void report(const char* prefix, std::exception_ptr error, const std::stop_token& stop);
    void setPreparing(bool preparing);
    void setExporting(bool exporting);
    void setProblem(std::optional<std::string> problem);
    void setNoteSaveProblem(std::optional<std::string> problem);
    void setSavedURL(std::optional<std::filesystem::path> url);
    void setSnapshot(MeetingNotesExportSnapshot snapshot);

    ArchiveEntry entry_;
    Loaders loaders_;
    QPointer<RecordingNoteComposer> noteComposer_;

    std::optional<MeetingNotesExportSnapshot> snapshot_;
    MeetingNotesExportSelection selection_;
    bool isPreparing_ = false;
    bool isExporting_ = false;
    std::optional<std::string> problem_;
    std::optional<std::string> noteSaveProblem_;
    std::optional<std::filesystem::path> savedURL_;
};

} // namespace mirvak
