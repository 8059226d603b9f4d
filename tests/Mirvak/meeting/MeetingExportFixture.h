/*
 * Writes a meeting with every exportable section to disk and puts gates in front of the export
 * model's read and write. The content goes through the library's own save functions, so the model
 * finds it as it would find real data, and a test may overwrite or delete one part before it
 * creates the model. The gated loaders forward to the real service, which lets a test stop an
 * operation halfway, look at the model and then let it go on. The scripted composer is handed to
 * the model separately, and its fields decide whether notes may be exported.
 */
#pragma once

#include "Mirvak/meeting/MeetingExportModel.h"
#include "Mirvak/recorder/RecordingNoteComposer.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "tests/Mirvak/meeting/MeetingFixture.h"

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace mirvak::test {

// A note composer whose save state the test sets: while `saving`, a wait
// for it to settle is held until `settle()`.
class ScriptedComposer : public RecordingNoteComposer {
public:
    explicit ScriptedComposer(const ArchiveEntry& entry) : RecordingNoteComposer(entry, nullptr, {}) {}

    bool isSaving() const override { return saving; }
    bool hasUnsavedChanges() const override { return unsaved; }
    const std::optional<std::string>& problem() const override { return failure; }
    // When no save is running, the callback is called before this returns. Otherwise it is kept
    // until settle(), so a caller has to cope with both orders.
    void whenSettled(std::function<void()> settled) override {
        if (saving) {
            waiting.push_back(std::move(settled));
        } else {
            settled();
        }
    }
    void settle() {
        // Cleared before the callbacks run, so that they see a finished save and a further
        // whenSettled() from inside one is answered at once.
        saving = false;
        // The list is moved out before it is walked. A callback that starts a new save and waits
        // again then adds to the member, not to the vector being iterated. The clear() makes the
        // member certain to be empty, which a move alone does not promise.
        std::vector<std::function<void()>> all = std::move(waiting);
        waiting.clear();
        for (const auto& settled : all) {
            settled();
        }
    }

    bool saving = false;
    bool unsaved = false;
    // problem() hands out a reference to this, so it has to be a member. Set it before settle() to
    // have the save end in a failure.
    std::optional<std::string> failure;
    std::vector<std::function<void()>> waiting;
};

// The moments panel's meeting with everything a notes export can hold: two
// moments, a transcript of each source, a summary of the microphone's and
// three action items (open, done, dismissed). The catalog service's reads
// and write pass through gates the test may close.
class MeetingExportFixture : public MeetingFixture {
protected:
    // The microphone transcript comes before the summary, which is generated from it and quotes
    // it.
    void fill() {
        store({{"m1", 11, "Budget approved", "Finance signs off."}, {"m2", 31, "", ""}});
        const TranscriptDocument application = transcript(
            "T-app", "application_audio", {{0, "Welcome to the weekly sync."}, {8, "The budget is approved."}});
        const TranscriptDocument microphone =
            transcript("T-mic", "mic/main", {{4, "Dana will send the summary by Friday."}});
        // The quote has to occur word for word in the transcript: "Dana will send the summary" is
        // the beginning of the microphone's only utterance. Change the two together.
        const std::string answer = R"({"title": "Weekly sync", "overview": {"text": "Dana sends the summary.",
            "evidence": [{"id": "e0", "quote": "Dana will send the summary"}], "owner": null, "deadline": null},
            "topics": [], "decisions": [], "actions": [], "questions": []})";
        Catalog catalog(service.url());
        // Uses the same transcript, model and model fingerprint as the generated summary below, so
        // that the stored inputs and the summary belong together.
        SummaryPlanner::enqueue({microphone}, folder, "model", "model-fp", catalog);
        SummaryDocument summary =
            SummaryDocument::generate("S1", answer, SummaryEvidence::transcripts({microphone}), id, "model",
                                      "model-fp", SummaryPlanner::fingerprint({microphone}, "summary/4"));
        // A fixed date keeps the summary the same from run to run.
        summary.createdAt = Date::parseISO8601("2025-03-04T10:00:00Z");
        SummaryArtifacts::save(summary, folder);
        saveActionItems({item("a1", "Send the summary", false, false), item("a2", "Book the room", true, false),
                         item("a3", "Old idea", false, true)});
    }

    static ActionItem item(const std::string& itemID, const std::string& text, bool done, bool dismissed) {
        ActionItem value;
        value.id = itemID;
        value.text = text;
        value.isDone = done;
        value.isDismissed = dismissed;
        value.createdAt = Date::parseISO8601("2025-03-04T10:00:00Z");
        return value;
    }
    // Saves a whole document, so a second call replaces the items that fill() stored. An empty
    // list leaves the meeting without any.
    void saveActionItems(std::vector<ActionItem> items) const {
        ActionItemArtifacts::save(ActionItemsDocument(id, 1, std::nullopt, {}, std::move(items)), folder);
    }

    TranscriptDocument transcript(const std::string& transcriptID, const std::string& source,
                                  const std::vector<std::pair<double, std::string>>& said) const {
        std::vector<TranscriptUtterance> utterances;
        for (std::size_t i = 0; i < said.size(); ++i) {
            // Ids follow the position and each utterance lasts three seconds: the application's
            // second one becomes u1, from 8 to 11.
            utterances.push_back({"u" + std::to_string(i), said[i].first, said[i].first + 3, said[i].second,
                                  std::nullopt, std::nullopt});
        }
        TranscriptDocument document(transcriptID, id, source, "whisper-small", "en", utterances);
        // Rounded down before saving, so the file and the returned document carry the same date in
        // whole seconds.
        document.createdAt = Date{std::floor(document.createdAt.secondsSince1970)};
        TranscriptArtifacts::save(document, folder);
        return document;
    }

    MeetingExportModel::Loaders gatedLoaders() {
        const MeetingExportModel::Loaders real = MeetingExportModel::Loaders::of(service);
        MeetingExportModel::Loaders loaders;
        loaders.snapshot = [this, real](const ArchiveEntry& entry, std::stop_token stop) {
            // Counted on arrival and not on release, so a read held at the gate already counts,
            // and zero means that the model has not asked at all.
            ++reads;
            return readGate.pass([real, entry, stop] { return real.snapshot(entry, stop); });
        };
        loaders.exportNotes = [this, real](const MeetingNotesExportSnapshot& snapshot,
                                           const MeetingNotesExportSelection& selection,
                                           const std::filesystem::path& destination, std::stop_token stop) {
            // The arguments arrive as references, but the call may run long after this function
            // has returned. The inner function therefore captures copies, as references could
            // dangle while it is held.
            return writeGate.pass(
                [real, snapshot, selection, destination, stop] {
                    return real.exportNotes(snapshot, selection, destination, stop);
                });
        };
        return loaders;
    }

    // A place outside the library.
    std::filesystem::path outside(const std::string& name) const {
        std::filesystem::create_directories(temporary.path() / "Exports");
        return temporary.path() / "Exports" / name;
    }

    Gate<MeetingNotesExportSnapshot> readGate;
    Gate<void> writeGate;
    int reads = 0;
};

} // namespace mirvak::test
