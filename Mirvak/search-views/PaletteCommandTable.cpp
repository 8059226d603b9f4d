/*
 * Decides which commands the palette lists by copying the recorder into a plain `State` and
 * running fixed rules over it. `State::of` is the one place here that reads the store; `build`
 * turns the snapshot and the review context into an ordered table, with one set of commands while
 * recording and another while idle. `signature` reduces the same snapshot to texts that are cheap
 * to compare. Order in the table is the order of the `push_back` calls, so moving a call moves the
 * row.
 */
#include "Mirvak/search-views/PaletteCommandTable.h"

#include "Mirvak/explore/ExploreFeature.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/CommandShortcuts.h"

namespace mirvak {

namespace {

using Kind = PaletteAction::Kind;

PaletteCommand command(std::string id, std::string title, std::string symbol, std::string keywords,
                       std::optional<std::string> shortcut, PaletteAction action, bool isCommon) {
    return PaletteCommand{std::move(id), std::move(title), std::move(symbol), std::move(keywords),
                          std::move(shortcut), std::move(action), isCommon};
}

std::string keys(QKeyCombination key) { return CommandShortcuts::text(key); }

// A recording counts as busy while it stops or pauses, or while the
// application quits: nothing but marking is offered then.
bool busy(const PaletteCommandTable::State& state) {
    // Phases are matched by their exact text, so these literals have to stay the same as the ones
    // the store reports; a differing spelling would count as not busy.
    return state.phase == "Stopping" || state.phase == "Pausing" || state.isQuitting;
}

// A running recording that has a process and allows marking gets mark, pause and stop; a paused
// one gets resume and stop, plus mark if allowed. While busy, at most mark remains.
void addRecordingCommands(const PaletteCommandTable::State& state, std::vector<PaletteCommand>& table) {
    if (state.canMarkMoment) {
        table.push_back(command("mark-moment", "Mark Moment", "flag.fill", "bookmark highlight marcar momento",
                                state.momentShortcut, PaletteAction::of(Kind::markMoment), true));
    }
    // Stands after the mark command, so marking can still be offered while stopping; moved above
    // it, the check would hide that too.
    if (busy(state)) {
        return;
    }
    // Pause needs a process to act on: a recording that is not paused and has no process is
    // offered stop but neither pause nor resume.
    if (!state.isPaused && state.hasProcess) {
        table.push_back(command("pause", "Pause Recording", "pause.fill", "hold pausar gravação", std::nullopt,
                                PaletteAction::of(Kind::pauseRecording), true));
    }
    if (state.isPaused) {
        table.push_back(command("resume", "Resume Recording", "play.fill", "continue retomar continuar gravação",
                                std::nullopt, PaletteAction::of(Kind::resumeRecording), true));
    }
    table.push_back(command("stop", "Stop Recording", "stop.fill", "end finish save parar encerrar salvar gravação",
                            keys(CommandShortcuts::stopRecording), PaletteAction::of(Kind::stopRecording), true));
}

// Rows for the meeting under review. Transcript and note rows depend on what the review screen
// supplies, the neighbours on the snapshot, and the way back is listed unconditionally.
void addReviewCommands(const PaletteCommandTable::State& state, const PaletteReviewContext& review,
                       std::vector<PaletteCommand>& table) {
    if (review.transcript) {
        // The id stays the same while the title follows `isShown`, so the row keeps its identity
        // when the transcript is toggled.
        table.push_back(command("toggle-transcript", review.transcript->isShown ? "Hide Transcript" : "Show Transcript",
                                "sidebar.right", "toggle transcrição mostrar ocultar",
                                keys(CommandShortcuts::toggleTranscript), PaletteAction::of(Kind::toggleTranscript),
                                true));
    }
    if (review.note) {
        table.push_back(command("add-note", "Add Note at Playhead", "note.text.badge.plus",
                                "comment annotate moment anotar nota comentário", state.momentShortcut,
                                PaletteAction::of(Kind::addNoteAtPlayhead), true));
    }
    if (state.nextTitle) {
        table.push_back(command("next-meeting", "Next Meeting: " + *state.nextTitle, "arrow.down",
                                "following próxima reunião", std::nullopt,
                                PaletteAction::moveReview(ReviewMeetingDirection::next), false));
    }
    if (state.previousTitle) {
        table.push_back(command("previous-meeting", "Previous Meeting: " + *state.previousTitle, "arrow.up",
                                "anterior reunião", std::nullopt,
                                PaletteAction::moveReview(ReviewMeetingDirection::previous), false));
    }
    table.push_back(command("back", "Back to " + state.archiveSectionTitle, "chevron.left",
                            "return close voltar fechar", keys(CommandShortcuts::backToArchive),
                            PaletteAction::of(Kind::backToArchive), false));
}

// The rows here perform `showSection`, which does nothing during a recording; `build` therefore
// calls this for the idle table alone.
void addArchiveCommands(const PaletteCommandTable::State& state, std::vector<PaletteCommand>& table) {
    using Section = ArchiveSection::Kind;
    table.push_back(command("browse", "Browse Meetings", "rectangle.stack",
                            "archive library timeline calendar reuniões arquivo", keys(CommandShortcuts::meetings),
                            PaletteAction::showSection(ArchiveSection::of(Section::meetings)), true));
    table.push_back(command("dashboard", "Dashboard", "square.grid.2x2",
                            "statistics overview stats painel estatísticas", keys(CommandShortcuts::dashboard),
                            PaletteAction::showSection(ArchiveSection::of(Section::dashboard)), true));
    table.push_back(command("trash", "Trash", "trash", "deleted bin lixeira excluídas", keys(CommandShortcuts::trash),
                            PaletteAction::showSection(ArchiveSection::of(Section::trash)), false));
    table.push_back(command("collections", "Collections", "folder", "folders groups coleções pastas",
                            keys(CommandShortcuts::collections),
                            PaletteAction::showSection(ArchiveSection::of(Section::collections)), false));
    for (ExploreFeature feature : allExploreFeatures) {
        // The prefix keeps feature ids apart from the fixed ids above and from the collections
        // below.
        table.push_back(command("explore:" + std::string(toString(feature)),
                                "Explore: " + std::string(exploreFeatureTitle(feature)),
                                std::string(exploreFeatureSymbol(feature)),
                                "explore explorar " + std::string(exploreFeatureSearchKeywords(feature)),
                                std::nullopt, PaletteAction::showSection(ArchiveSection::explore(feature)), false));
    }
    for (const auto& collection : state.collections) {
        // The id comes from the collection's own id, not its name, so two collections both called
        // Work still get different rows. A collection with the id `trash` becomes
        // `collection:trash` and does not clash with the Trash command.
        table.push_back(command("collection:" + collection.id, "Collection: " + collection.name, "folder",
                                "collection coleção pasta", std::nullopt,
                                PaletteAction::showSection(ArchiveSection::collection(collection.id)), false));
    }
}

} // namespace

// Copies what it reads by value, so the result stays usable after the store moves on and two
// snapshots can be compared.
PaletteCommandTable::State PaletteCommandTable::State::of(const RecorderStore& store) {
    State state;
    state.isRecording = store.isRecording();
    state.isPaused = store.isPaused();
    state.hasProcess = static_cast<bool>(store.process());
    state.phase = store.phase();
    state.isQuitting = store.isQuitting();
    state.canMarkMoment = store.canMarkMoment();
    state.windowChosen = store.windowID().has_value();
    state.selection = store.selection();
    state.archivePresented = store.archivePresented();
    // Without a selection `selectionListed` stays false and both neighbour titles stay unset,
    // which leaves out the review commands.
    if (state.selection) {
        for (const ArchiveEntry& entry : store.entries()) {
            if (entry.meeting.id() == *state.selection) {
                state.selectionListed = true;
                break;
            }
        }
        const auto neighbour = [&](ReviewMeetingDirection direction) -> std::optional<std::string> {
            std::optional<ArchiveEntry> entry = store.adjacentReviewEntry(direction);
            // An adjacent entry equal to the selection counts as no neighbour, otherwise Next
            // would lead to the meeting already open.
            if (!entry || entry->meeting.id() == *state.selection) {
                return std::nullopt;
            }
            return entry->displayTitle();
        };
        state.nextTitle = neighbour(ReviewMeetingDirection::next);
        state.previousTitle = neighbour(ReviewMeetingDirection::previous);
    }
    state.archiveSectionTitle = store.archiveSectionTitle();
    for (const MeetingCollection& collection : store.organization().collections.collections) {
        state.collections.push_back({collection.id, collection.name});
    }
    state.canCheckForUpdates = store.updates().canCheckForUpdates();
    state.momentShortcut = store.momentShortcut().displayText();
    state.organizationRevision = store.organizationRevision();
    if (store.reviewSequence()) {
        state.reviewSequenceID = store.reviewSequence()->id.text();
    }
    return state;
}

// Example: idle, no window chosen, archive in front, no update check, two collections. The table
// holds new recording, the four fixed sections, one row per explore feature, the two collections,
// setup, welcome, settings and about.
std::vector<PaletteCommand> PaletteCommandTable::build(const State& state, const PaletteReviewContext& review) {
    std::vector<PaletteCommand> table;
    if (state.isRecording) {
        addRecordingCommands(state, table);
    } else {
        table.push_back(command("new-recording", "New Recording…", "plus", "record capture nova gravação gravar",
                                keys(CommandShortcuts::newRecording), PaletteAction::of(Kind::newRecording), true));
        if (state.windowChosen) {
            table.push_back(command("start-recording", "Start Recording", "record.circle",
                                    "record begin iniciar gravar gravação", keys(CommandShortcuts::startRecording),
                                    PaletteAction::of(Kind::startRecording), true));
        }
        // The review screen shows the selected meeting.
        if (state.selection && state.selectionListed && !state.archivePresented) {
            // Reached only with a selection that is among the entries and an archive that is not
            // in front. Otherwise the review rows are left out and the archive rows follow as
            // usual.
            addReviewCommands(state, review, table);
        }
        addArchiveCommands(state, table);
        table.push_back(command("setup", "Recording Setup", "checklist",
                                "permissions onboarding configure microphone screen configurar permissões",
                                std::nullopt, PaletteAction::of(Kind::showSetup), false));
        table.push_back(command("welcome", "Welcome to Mirvak", "hand.wave",
                                "introduction tour help boas-vindas introdução ajuda", std::nullopt,
                                PaletteAction::of(Kind::showIntroduction), false));
        if (state.canCheckForUpdates) {
            table.push_back(command("updates", "Check for Updates", "arrow.down.circle",
                                    "update upgrade new version atualizar atualização", std::nullopt,
                                    PaletteAction::of(Kind::checkForUpdates), false));
        }
    }
    // Outside the branch, so settings and about close the table in both states, even while
    // quitting.
    table.push_back(command("settings", "Settings", "gearshape",
                            "preferences options configurações ajustes preferências", keys(CommandShortcuts::settings),
                            PaletteAction::of(Kind::openSettings), true));
    table.push_back(command("about", "About Mirvak", "info.circle", "version build sobre versão", std::nullopt,
                            PaletteAction::of(Kind::showAbout), false));
    return table;
}

// Compared as a list, so each text has a fixed position: pausing turns the second from `false` to
// `true`. A missing selection appears as an empty text rather than a shorter list, which keeps
// later positions in place. Collections are represented by the organization revision instead of
// their names.
std::vector<std::string> PaletteCommandTable::signature(const State& state) {
    const auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
    return {
        flag(state.isRecording),
        flag(state.isPaused),
        flag(state.hasProcess),
        state.phase,
        flag(state.canMarkMoment),
        flag(state.windowChosen),
        state.selection.value_or(""),
        flag(state.archivePresented),
        flag(state.canCheckForUpdates),
        std::to_string(state.organizationRevision),
        state.reviewSequenceID,
    };
}

} // namespace mirvak
