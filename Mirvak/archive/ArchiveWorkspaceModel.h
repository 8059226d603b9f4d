#pragma once

#include "Mirvak/archive/ArchiveWorkspacePersistence.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/search/ArchiveWorkspace.h"
#include "MirvakCore/search/ArchiveWorkspaceFilter.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace mirvak {

// The archive browser's side of the organisation file: favourites,
// review-later marks, tags and saved searches as last read or written, the
// organisation filter the browser applies, and the two sheet flags.
//
// Every edit is one change sent to the repository through `apply`; the
// document shown is replaced only by what the repository returns, never
// edited here. Loads may overlap and only the newest one (by generation)
// settles the model; a save always settles it. At most one save runs, and
// none during a load. A failure sets `problem` ("Archive organization
// could not be read: …" / "… saved: …"); a save refused because the file
// changed meanwhile also clears `isLoaded`, so that edits wait for a reload.
//
// Threading: GUI thread only; the repository's answers come back as queued
// calls, which find a destroyed model harmlessly. `changed()` is emitted
// only when a value differs (`tagEntry`: on every assignment).
class ArchiveWorkspaceModel : public QObject {
    Q_OBJECT

public:
    explicit ArchiveWorkspaceModel(std::shared_ptr<ArchiveWorkspacePersistence> repository, QObject* parent = nullptr);

    const ArchiveWorkspace& document() const { return document_; }
    const std::vector<std::string>& allTags() const { return allTags_; }
    bool isLoaded() const { return isLoaded_; }
    bool isSaving() const { return isSaving_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& problem() const { return problem_; }
    void setProblem(std::optional<std::string> problem);
    const ArchiveWorkspaceFilter& filter() const { return filter_; }
    void setFilter(ArchiveWorkspaceFilter filter); // in memory only
    const std::optional<ArchiveEntry>& tagEntry() const { return tagEntry_; }
    void setTagEntry(std::optional<ArchiveEntry> entry);
    bool showsSaveSearch() const { return showsSaveSearch_; }
    void setShowsSaveSearch(bool shows);
    const std::shared_ptr<ArchiveWorkspacePersistence>& repository() const { return repository_; }

    // Reads the document again; ignored while a save runs. `done` runs on
    // the GUI thread once this load has been answered (also when a newer
    // one superseded it).
    void load(std::function<void()> done = {});
    // Sends one change; `done(true)` once the repository accepted it and
    // the document is replaced, `done(false)` when refused (not loaded, a
    // load or save running: at once, nothing changed) or failed.
    void apply(ArchiveWorkspaceChange change, std::function<void(bool)> done = {});

    // The messages' beginnings.
    static constexpr const char* readProblemPrefix = "Archive organization could not be read: ";
    static constexpr const char* saveProblemPrefix = "Archive organization could not be saved: ";

signals:
    void changed();

private:
    template <class T>
    void write(T& field, std::type_identity_t<T> value) {
        if (!(field == value)) {
            field = std::move(value);
            emit changed();
        }
    }
    void adopt(ArchiveWorkspace document);

    std::shared_ptr<ArchiveWorkspacePersistence> repository_;
    ArchiveWorkspace document_;
    std::vector<std::string> allTags_;
    bool isLoaded_ = false;
    bool isSaving_ = false;
    bool isLoading_ = false;
    std::optional<std::string> problem_;
    ArchiveWorkspaceFilter filter_;
    std::optional<ArchiveEntry> tagEntry_;
    bool showsSaveSearch_ = false;
    std::int64_t generation_ = 0;
};

} // namespace mirvak
