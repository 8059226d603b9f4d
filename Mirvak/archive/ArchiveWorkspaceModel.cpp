/*
 * Reads the organisation document through the repository, sends changes to it and publishes the
 * state to the views. Both load and apply start work whose answer returns on the GUI thread, and
 * both advance generation_, by which a load's answer can tell whether it is still current. Fields
 * set through write signal one by one, so settling a single load or save can emit changed()
 * several times.
 */
#include "Mirvak/archive/ArchiveWorkspaceModel.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/search/ArchiveWorkspaceRepository.h"

#include <utility>

namespace mirvak {

ArchiveWorkspaceModel::ArchiveWorkspaceModel(std::shared_ptr<ArchiveWorkspacePersistence> repository, QObject* parent)
    : QObject(parent), repository_(std::move(repository)) {}

void ArchiveWorkspaceModel::setProblem(std::optional<std::string> problem) { write(problem_, std::move(problem)); }

void ArchiveWorkspaceModel::setFilter(ArchiveWorkspaceFilter filter) { write(filter_, std::move(filter)); }

void ArchiveWorkspaceModel::setTagEntry(std::optional<ArchiveEntry> entry) {
    tagEntry_ = std::move(entry);
    emit changed();
}

void ArchiveWorkspaceModel::setShowsSaveSearch(bool shows) { write(showsSaveSearch_, shows); }

void ArchiveWorkspaceModel::adopt(ArchiveWorkspace document) {
    // Taken before the document is moved away in the next line.
    std::vector<std::string> tags = document.allTags();
    write(document_, std::move(document));
    write(allTags_, std::move(tags));
}

void ArchiveWorkspaceModel::load(std::function<void()> done) {
    // `done` runs at once here, before load returns, and the document has not been read again.
    if (isSaving_) {
        if (done) {
            done();
        }
        return;
    }
    // Two overlapping loads take, say, tickets 1 and 2. If answer 1 comes last, it finds
    // generation_ at 2, changes nothing and still calls its `done`.
    const std::int64_t ticket = ++generation_;
    write(isLoading_, true);
    // Makes apply refuse changes from now on; it stays false after a failed read, until a later
    // load succeeds.
    write(isLoaded_, false);
    continueOnGuiThread(this, repository_->load(), [this, ticket, done](std::future<ArchiveWorkspace> loaded) {
        try {
            ArchiveWorkspace document = loaded.get();
            if (!isSaving_ && generation_ == ticket) {
                adopt(std::move(document));
                write(isLoaded_, true);
                write(problem_, std::nullopt);
            }
        } catch (const std::exception& error) {
            if (generation_ == ticket) {
                write(problem_, std::string(readProblemPrefix) + describe(error));
            }
        }
        // An outdated answer leaves the flag set for the newer load. The flag falls before `done`
        // runs, so that callback can already send a change if the load succeeded.
        if (generation_ == ticket) {
            write(isLoading_, false);
        }
        if (done) {
            done();
        }
    });
}

void ArchiveWorkspaceModel::apply(ArchiveWorkspaceChange change, std::function<void(bool)> done) {
    if (!isLoaded_ || isSaving_ || isLoading_) {
        if (done) {
            done(false);
        }
        return;
    }
    ++generation_; // an earlier load can no longer settle the model
    write(isSaving_, true);
    continueOnGuiThread(this, repository_->apply(std::move(change), document_),
                        [this, done](std::future<ArchiveWorkspace> applied) {
                            bool accepted = false;
                            try {
                                // If the repository failed, get() throws before adopt runs, so the
                                // old document stays in place.
                                adopt(applied.get());
                                write(problem_, std::nullopt);
                                accepted = true;
                            } catch (const ArchiveWorkspacePersistenceError& error) {
                                // Blocks further changes until a load succeeds. The general
                                // handler below leaves isLoaded_ set, so after such a failure a
                                // change can be sent again at once.
                                write(isLoaded_, false);
                                write(problem_, std::string(saveProblemPrefix) + error.description());
                            } catch (const std::exception& error) {
                                write(problem_, std::string(saveProblemPrefix) + describe(error));
                            }
                            // Cleared before `done`, so that the callback can start the next
                            // change or a load without being turned away.
                            write(isSaving_, false);
                            if (done) {
                                done(accepted);
                            }
                        });
}

} // namespace mirvak
