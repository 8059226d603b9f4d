#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/artifacts/MomentMarker.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class CatalogService;

// The timestamped note a user writes while a meeting records. The first
// non-blank text fixes a marker at the current recording time; from then
// on every accepted change of the text is saved into the meeting's marked
// moments through the catalog service. A failed save never loses the
// draft: the text stays, `problem` says why, and the next change or
// `textChanged()` ("Retry Saving") saves again.
//
// Threading: a model of the GUI thread. Saves run on the catalog service's
// executor; each one continues on the GUI thread. At most one save chain
// runs per composer: edits made during a save are saved by the same chain,
// one call after another, until the saved version catches up. The chain
// holds the composer until it ends, so releasing the composer never
// cancels it. `pendingChanged(+1)` runs once when a chain starts and
// `pendingChanged(-1)` once when it ends, followed by `changed()`.
//
// The recorder keeps one composer per meeting for its whole life, so a
// draft of a finished recording can still be retried or discarded.
class RecordingNoteComposer : public QObject, public std::enable_shared_from_this<RecordingNoteComposer> {
    Q_OBJECT

public:
    // What ties the composer to the recorder. Each holds the recorder
    // weakly and answers false (or does nothing) once it is gone.
    struct Callbacks {
        std::function<bool()> canBegin;                         // may a new timed note start now
        std::function<bool()> canEdit;                          // may a note be edited and saved
        std::function<double()> clock;                          // host uptime seconds
        std::function<void(std::int64_t delta)> pendingChanged; // save chains in flight
        std::function<void()> changed;                          // a save chain ended, a note was reset
    };

    static constexpr std::int64_t maximumCharacters = 10'000;
    static constexpr const char* limitProblem = "Use up to 10,000 characters. This draft has unsaved changes.";

    RecordingNoteComposer(ArchiveEntry entry, std::shared_ptr<CatalogService> catalog, Callbacks callbacks);
    ~RecordingNoteComposer() override;
    RecordingNoteComposer(const RecordingNoteComposer&) = delete;
    RecordingNoteComposer& operator=(const RecordingNoteComposer&) = delete;

    const std::string& text() const { return text_; }
    // Stores the text, then handles the change: undone at once while
    // editing is not allowed, otherwise `textChanged()`. Runs also when the
    // text is unchanged, so assigning it again saves a pending draft.
    void setText(const std::string& text);
    // Handles an accepted change: begins the note on the first non-blank
    // text (when a note may begin; otherwise the text is removed), checks
    // the limit, takes the text into the marker and starts a save chain
    // unless one runs.
    void textChanged();
    // Closes a saved note so another can begin; nothing while saving,
    // unsaved or showing a problem.
    void startNewNote();
    // Puts back the last saved version (or the empty composer); nothing
    // while saving.
    void discardChanges();

    const std::optional<MomentMarker>& marker() const { return marker_; }
    const std::optional<MomentMarker>& persisted() const { return persisted_; }
    // Virtual, like the save state below, so that tests can script a draft.
    virtual const std::optional<std::string>& problem() const { return problem_; }
    // True while the composer itself rewrites the text; an editor bound to
    // the text updates itself without reporting an edit.
    bool resetting() const { return resetting_; }
    // Virtual so that the recorder's tests can script a draft's state.
    virtual bool isSaving() const { return isSaving_; }
    virtual bool hasUnsavedChanges() const;
    bool isEditable() const;
    // Calls `settled` on the GUI thread once no save chain runs: at once
    // when none does, else right after the running chain has ended (its
    // outcome then shows in `problem` and `hasUnsavedChanges`). Never
    // blocks; a composer released meanwhile still calls it, as the chain
    // keeps it alive.
    virtual void whenSettled(std::function<void()> settled);

    const ArchiveEntry& entry() const { return entry_; }
    const std::shared_ptr<CatalogService>& catalog() const { return catalog_; }
    const Callbacks& callbacks() const { return callbacks_; }

    // "Note could not be saved: <description> Your draft is still here."
    static std::string saveProblem(const std::string& description);

signals:
    void changed();

private:
    // Runs one step of the save chain: sends the marker when it differs
    // from the saved one, else ends the chain.
    void saveNext(std::shared_ptr<RecordingNoteComposer> self);
    void finishChain();
    void rewriteText(const std::string& text);
    double offsetNow() const;
    bool overLimit() const;

    ArchiveEntry entry_;
    std::shared_ptr<CatalogService> catalog_;
    Callbacks callbacks_;

    std::string text_;
    std::optional<MomentMarker> marker_;
    bool isSaving_ = false;
    std::optional<std::string> problem_;
    std::optional<MomentMarker> persisted_;
    bool resetting_ = false;
    std::vector<std::function<void()>> settledWaiters_;
};

} // namespace mirvak
