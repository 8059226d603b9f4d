// A console for driving the meeting artifacts of a library through the
// catalog service, for tests and acceptance checks. Never installed.
//
//   artifacts-console --library <root> import-transcript <meeting folder> <source id> <utterances.json>
//                                      [--correcting]
//   artifacts-console --library <root> action-items load <meeting folder>
//   artifacts-console --library <root> action-items rescan <meeting folder>
//   artifacts-console --library <root> action-items apply <meeting folder> <change JSON>
//   artifacts-console --library <root> action-items overview [controls]
//   artifacts-console --library <root> action-items checklist [<destination>] [controls]
//   artifacts-console --library <root> chapters <meeting folder> [--rebuild]
//   artifacts-console --library <root> rename-chapter <meeting folder> <chapter id> <title>
//   artifacts-console --library <root> notes-export <meeting folder> [<destination>] [--notes] [--summary]
//                                      [--transcripts] [--action-items]
//   artifacts-console --library <root> moment-suggest <meeting folder> [--microphone <source id>]
//   artifacts-console --library <root> note-search <query> [--locale <ICU locale id>]
//   artifacts-console --library <root> clip <meeting folder> <start> <end> audio|video <destination>
//                                      [--microphone <source id>]
//
// moment-suggest prints each moment with its title to show, the suggestion
// from the newest transcripts and where playback starts. note-search prints
// the moments of every meeting whose note or title holds the query, with
// their snippets and previews (locale: the user's). clip plans the range
// (timecodes as users type them), renders it into a temporary folder and
// places it at the destination the way the clip export does; it prints the
// plan.
//
// <utterances.json> holds a JSON array of {"start", "end", "text",
// "speaker"?} objects (or a whole transcript document, whose "utterances"
// are taken). The new revision gets a fresh id; with --correcting it is a
// user correction of the source's newest revision. The revision id is
// printed.
//
// A change is one JSON object: {"kind": "setDone", "id", "done"},
// {"kind": "editText", "id", "text"}, {"kind": "setDueDate", "id", "dueDate"?
// (ISO 8601)}, {"kind": "setOwner", "id", "owner"?}, {"kind": "setPriority",
// "id", "priority"}, {"kind": "setNotes", "id", "notes"}, {"kind":
// "dismiss", "id"}, {"kind": "add", "text", "offset"?, "sourceID"?}.
//
// Controls of the overview and checklist: --filter open|done|all (open),
// --focus <raw value> (everything), --search <text>, --sort
// timeline|priority|dueDate (timeline), --now <ISO 8601> (the clock).
// Days are counted in the machine's zone (TZ).
//
// Chapters are those of every saved transcript revision of the meeting, as
// the chapters panel asks for them: {"chapters": [...], "problem"?}; with
// --rebuild they are segmented again without the custom titles. A rename
// prints the saved chapters document.
//
// The notes export renders the chosen sections (every section with content
// when none is named) of the meeting's snapshot; with a destination it
// saves them there and prints the path, without one it prints the Markdown.
// The snapshot's problem texts are printed on standard error first.
//
// Output is JSON on standard output (the checklist without a destination
// prints its Markdown). A failure prints its user-facing description on
// standard error and exits 1; a usage error exits 64.

#include "Mirvak/catalog/service/CatalogService.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "Mirvak/catalog/ClipExporter.h"
#include "Mirvak/catalog/ExportFileReplacement.h"
#include "MirvakCore/artifacts/ActionItemChecklistExport.h"
#include "MirvakCore/artifacts/ChapterArtifacts.h"
#include "MirvakCore/artifacts/MeetingNotesExport.h"
#include "MirvakCore/artifacts/ClipPlanner.h"
#include "MirvakCore/artifacts/ClipTimecode.h"
#include "MirvakCore/artifacts/MomentPlayback.h"
#include "MirvakCore/artifacts/MomentSuggestion.h"
#include "MirvakCore/artifacts/SavedNoteSearch.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mirvak;

namespace {

struct UsageError : std::exception {
    const char* what() const noexcept override { return "usage"; }
};

std::string readWhole(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw Error("Cannot read " + file.string());
    }
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

void printJSON(const nlohmann::json& value) {
    std::cout << json::pretty(value, json::SlashStyle::unescaped) << "\n";
}

ArchiveEntry entryAt(const fs::path& folder) {
    return ArchiveEntry(folder, Archive::read(folder));
}

nlohmann::json toJSON(const MeetingActionItems& items) {
    nlohmann::json value = nlohmann::json::object();
    if (items.document) {
        value["document"] = items.document->toJSON();
    }
    value["hasTranscripts"] = items.hasTranscripts;
    json::setOptional(value, "refreshProblem", items.refreshProblem);
    return value;
}

nlohmann::json toJSON(const std::vector<ActionItemMeetingGroup>& groups) {
    nlohmann::json list = nlohmann::json::array();
    for (const ActionItemMeetingGroup& group : groups) {
        nlohmann::json items = nlohmann::json::array();
        for (const ActionItem& item : group.items) {
            items.push_back(item.toJSON());
        }
        list.push_back({{"meetingID", group.meetingID},
                        {"title", group.title},
                        {"startedAt", json::iso8601(group.startedAt)},
                        {"directory", group.directory.string()},
                        {"items", std::move(items)}});
    }
    return list;
}

ActionItemChange changeFrom(const nlohmann::json& value) {
    json::expectObject(value);
    const std::string kind = json::required<std::string>(value, "kind");
    const auto id = [&] { return json::required<std::string>(value, "id"); };
    if (kind == "setDone") {
        return ActionItemChange::setDone(id(), json::required<bool>(value, "done"));
    }
    if (kind == "editText") {
        return ActionItemChange::editText(id(), json::required<std::string>(value, "text"));
    }
    if (kind == "setDueDate") {
        return ActionItemChange::setDueDate(id(), json::optionalDate(value, "dueDate"));
    }
    if (kind == "setOwner") {
        return ActionItemChange::setOwner(id(), json::optional<std::string>(value, "owner"));
    }
    if (kind == "setPriority") {
        const auto priority = parseActionItemPriority(json::required<std::string>(value, "priority"));
        if (!priority) {
            throw Error("Unknown priority");
        }
        return ActionItemChange::setPriority(id(), *priority);
    }
    if (kind == "setNotes") {
        return ActionItemChange::setNotes(id(), json::required<std::string>(value, "notes"));
    }
    if (kind == "dismiss") {
        return ActionItemChange::dismiss(id());
    }
    if (kind == "add") {
        return ActionItemChange::add(json::required<std::string>(value, "text"), json::optional<double>(value, "offset"),
                                     json::optional<std::string>(value, "sourceID"));
    }
    throw Error("Unknown change kind " + kind);
}

int importTranscript(const fs::path& folder, const std::string& sourceID, const fs::path& file, bool correcting) {
    const Meeting meeting = Archive::read(folder);
    nlohmann::json input = json::parse(readWhole(file));
    if (input.is_object()) {
        input = input.at("utterances");
    }
    std::vector<TranscriptUtterance> utterances;
    for (std::size_t index = 0; index < input.size(); ++index) {
        const nlohmann::json& entry = input[index];
        TranscriptUtterance utterance;
        utterance.id = json::optional<std::string>(entry, "id").value_or("u" + std::to_string(index + 1));
        utterance.start = json::required<double>(entry, "start");
        utterance.end = json::required<double>(entry, "end");
        utterance.text = json::required<std::string>(entry, "text");
        utterance.speaker = json::optional<std::string>(entry, "speaker");
        utterances.push_back(std::move(utterance));
    }
    TranscriptDocument document(Uuid::random().text(), meeting.id(), sourceID, "fixture", "en", std::move(utterances));
    // Revisions are ordered by creation time in whole seconds; a fresh one
    // must come after every revision already there.
    std::optional<TranscriptDocument> parent;
    for (const TranscriptDocument& existing : TranscriptArtifacts::loadAll(folder)) {
        if (existing.sourceID == sourceID) {
            parent = existing;
        }
        if (existing.createdAt.secondsSince1970 >= document.createdAt.secondsSince1970) {
            document.createdAt = Date{existing.createdAt.secondsSince1970 + 1};
        }
    }
    if (correcting) {
        if (!parent) {
            throw Error("No revision of source " + sourceID + " to correct");
        }
        document.parentVersionID = parent->id;
        document.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
        document.language = parent->language;
        document.model = parent->model;
    }
    TranscriptArtifacts::save(document, folder);
    std::cout << document.id << "\n";
    return 0;
}

struct Controls {
    ActionItemFilter filter = ActionItemFilter::open;
    ActionItemFocus focus = ActionItemFocus::everything;
    std::string search;
    ActionItemSort sort = ActionItemSort::timeline;
    Date now = Date::now();
    std::optional<fs::path> destination;
};

Controls controlsFrom(const std::vector<std::string>& arguments, std::size_t first, bool takesDestination) {
    Controls controls;
    for (std::size_t index = first; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        const auto value = [&]() -> const std::string& {
            if (index + 1 >= arguments.size()) {
                throw UsageError();
            }
            return arguments[++index];
        };
        if (argument == "--filter") {
            const auto filter = parseActionItemFilter(value());
            if (!filter) {
                throw UsageError();
            }
            controls.filter = *filter;
        } else if (argument == "--focus") {
            const auto focus = parseActionItemFocus(value());
            if (!focus) {
                throw UsageError();
            }
            controls.focus = *focus;
        } else if (argument == "--search") {
            controls.search = value();
        } else if (argument == "--sort") {
            const auto sort = parseActionItemSort(value());
            if (!sort) {
                throw UsageError();
            }
            controls.sort = *sort;
        } else if (argument == "--now") {
            controls.now = Date::parseISO8601(value());
        } else if (takesDestination && !controls.destination && !argument.starts_with("--")) {
            controls.destination = fs::absolute(argument);
        } else {
            throw UsageError();
        }
    }
    return controls;
}

int actionItems(CatalogService& service, const Archive& archive, const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) {
        throw UsageError();
    }
    const std::string& verb = arguments[1];
    if (verb == "load" && arguments.size() == 3) {
        printJSON(toJSON(service.actionItems(entryAt(arguments[2])).get()));
        return 0;
    }
    if (verb == "rescan" && arguments.size() == 3) {
        printJSON(toJSON(service.rescanActionItems(entryAt(arguments[2])).get()));
        return 0;
    }
    if (verb == "apply" && arguments.size() == 4) {
        const ActionItemChange change = changeFrom(json::parse(arguments[3]));
        printJSON(service.applyActionItemChange(change, entryAt(arguments[2])).get().toJSON());
        return 0;
    }
    if (verb == "overview" || verb == "checklist") {
        const Controls controls = controlsFrom(arguments, 2, verb == "checklist");
        std::vector<ArchiveEntry> entries;
        for (const auto& [folder, meeting] : archive.sessions()) {
            entries.emplace_back(folder, meeting);
        }
        const ActionItemOverview overview = service.actionItemOverview(entries).get();
        const ZonedCalendar calendar = ZonedCalendar::current();
        const auto groups =
            overview.groupsMatching(controls.filter, controls.focus, controls.search, controls.sort, controls.now, calendar);
        if (verb == "overview") {
            printJSON({{"groups", toJSON(groups)},
                       {"unscannedMeetingIDs", overview.unscannedMeetingIDs},
                       {"unreadableMeetingIDs", overview.unreadableMeetingIDs},
                       {"problems", overview.problems}});
            return 0;
        }
        if (controls.destination) {
            service.exportActionItems(groups, *controls.destination).get();
            std::cout << controls.destination->string() << "\n";
        } else {
            service.validateActionItemExport(groups).get();
            std::cout << ActionItemChecklistExport::markdown(groups, calendar);
        }
        return 0;
    }
    throw UsageError();
}

nlohmann::json toJSON(const std::vector<MeetingChapter>& chapters) {
    nlohmann::json list = nlohmann::json::array();
    for (const MeetingChapter& chapter : chapters) {
        list.push_back(chapter.toJSON());
    }
    return list;
}

int chapters(CatalogService& service, const std::vector<std::string>& arguments) {
    const bool rebuild = arguments.size() == 3 && arguments[2] == "--rebuild";
    if (arguments.size() != 2 && !rebuild) {
        throw UsageError();
    }
    const fs::path folder = fs::absolute(arguments[1]);
    const std::vector<TranscriptDocument> transcripts = TranscriptArtifacts::loadAll(folder);
    if (rebuild) {
        printJSON({{"chapters", toJSON(service.rebuildChapters(entryAt(folder), transcripts).get())}});
        return 0;
    }
    const MeetingChapterSnapshot snapshot = service.chapterSnapshot(entryAt(folder), transcripts).get();
    nlohmann::json value = {{"chapters", toJSON(snapshot.chapters)}};
    json::setOptional(value, "problem", snapshot.problem);
    printJSON(value);
    return 0;
}

int renameChapter(CatalogService& service, const std::vector<std::string>& arguments) {
    if (arguments.size() != 4) {
        throw UsageError();
    }
    const fs::path folder = fs::absolute(arguments[1]);
    const std::vector<MeetingChapter> chapters =
        service.renameChapter(arguments[2], arguments[3], entryAt(folder), TranscriptArtifacts::loadAll(folder)).get();
    printJSON({{"chapters", toJSON(chapters)}});
    return 0;
}

int notesExport(CatalogService& service, const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) {
        throw UsageError();
    }
    const fs::path folder = fs::absolute(arguments[1]);
    std::optional<fs::path> destination;
    MeetingNotesExportSelection selection;
    bool named = false;
    for (std::size_t index = 2; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--notes") {
            selection.includeNotes = named = true;
        } else if (argument == "--summary") {
            selection.includeSummary = named = true;
        } else if (argument == "--transcripts") {
            selection.includeTranscripts = named = true;
        } else if (argument == "--action-items") {
            selection.includeActionItems = named = true;
        } else if (!destination && !argument.starts_with("--")) {
            destination = fs::absolute(argument);
        } else {
            throw UsageError();
        }
    }
    const MeetingNotesExportSnapshot snapshot = service.notesExportSnapshot(entryAt(folder)).get();
    for (const auto* problem : {&snapshot.notesProblem, &snapshot.summaryProblem, &snapshot.transcriptsProblem,
                                &snapshot.actionItemsProblem}) {
        if (*problem) {
            std::cerr << **problem << "\n";
        }
    }
    if (!named) {
        selection = {snapshot.hasNotes(), snapshot.hasSummary(), snapshot.hasTranscripts(), snapshot.hasActionItems()};
    }
    if (destination) {
        service.exportNotes(snapshot, selection, *destination).get();
        std::cout << destination->string() << "\n";
    } else {
        std::cout << MeetingNotesExport::markdown(snapshot, selection);
    }
    return 0;
}

// The value of `--<name> <value>` among `arguments` from `first` on; a
// stray argument is a usage error.
std::optional<std::string> option(const std::vector<std::string>& arguments, std::size_t first,
                                  const std::string& name) {
    std::optional<std::string> value;
    for (std::size_t i = first; i < arguments.size(); i += 2) {
        if (arguments[i] != "--" + name || i + 1 >= arguments.size()) {
            throw UsageError();
        }
        value = arguments[i + 1];
    }
    return value;
}

int momentSuggest(CatalogService& service, const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) {
        throw UsageError();
    }
    const ArchiveEntry entry = entryAt(fs::absolute(arguments[1]));
    const std::string microphone = option(arguments, 2, "microphone").value_or("");
    const std::vector<TranscriptDocument> transcripts = TranscriptArtifacts::loadAll(entry.directory);
    nlohmann::json list = nlohmann::json::array();
    for (const MomentMarker& moment : service.loadMoments(entry).get()) {
        const auto suggestion = MomentSuggestion::make(moment, entry.meeting.id(), transcripts);
        const MomentPlayback playback(moment, suggestion, entry.meeting, microphone);
        nlohmann::json value = {{"id", moment.id},
                                {"offset", moment.offset},
                                {"timestamp", moment.timestamp()},
                                {"displayTitle", moment.displayTitle(suggestion)},
                                {"playback",
                                 {{"sourceID", playback.sourceID},
                                  {"start", playback.start},
                                  {"hasMedia", playback.hasMedia}}}};
        if (suggestion) {
            value["suggestion"] = {{"title", suggestion->title},
                                   {"quote", suggestion->quote},
                                   {"transcriptID", suggestion->transcriptID},
                                   {"sourceID", suggestion->sourceID},
                                   {"start", suggestion->start}};
        }
        list.push_back(std::move(value));
    }
    printJSON(list);
    return 0;
}

int noteSearch(CatalogService& service, const Archive& archive, const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) {
        throw UsageError();
    }
    const std::string locale = option(arguments, 2, "locale").value_or(text::searchLocale());
    nlohmann::json hits = nlohmann::json::array();
    for (const auto& [folder, meeting] : archive.sessions()) {
        for (const MomentMarker& moment : service.loadMoments(ArchiveEntry(folder, meeting)).get()) {
            if (const auto snippet = SavedNoteSearch::snippet(moment, arguments[1], locale)) {
                hits.push_back({{"meetingID", meeting.id()},
                                {"momentID", moment.id},
                                {"snippet", *snippet},
                                {"preview", SavedNoteSearch::preview(moment)}});
            }
        }
    }
    printJSON(hits);
    return 0;
}

double timecode(const std::string& text) {
    const auto seconds = ClipTimecode::parse(text);
    if (!seconds) {
        throw Error("Not a timecode: " + text);
    }
    return *seconds;
}

int clip(CatalogService& service, const std::vector<std::string>& arguments) {
    if (arguments.size() < 6) {
        throw UsageError();
    }
    const ArchiveEntry entry = entryAt(fs::absolute(arguments[1]));
    const auto format = parseClipFormat(arguments[4]);
    if (!format) {
        throw UsageError();
    }
    const fs::path destination = fs::absolute(arguments[5]);
    const ClipPlan plan = ClipPlanner::plan(entry.meeting, entry.directory,
                                            {timecode(arguments[2]), timecode(arguments[3])}, *format,
                                            option(arguments, 6, "microphone"));
    service.validateClipExport(entry, destination).get();
    const fs::path temporary = fs::temp_directory_path() / ("mirvak-clip-" + Uuid::random().text());
    fs::create_directory(temporary);
    const fs::path rendered = temporary / (std::string("clip.") + std::string(fileExtension(*format)));
    try {
        ClipExporter::exportClip(plan, rendered, {}, {});
        replaceExportFile(
            destination, [&] { service.validateClipExport(entry, destination).get(); },
            [&](const fs::path& file) { CatalogService::moveRenderedClip(rendered, file); });
    } catch (...) {
        fs::remove_all(temporary);
        throw;
    }
    fs::remove_all(temporary);
    nlohmann::json tracks = nlohmann::json::array();
    for (const ClipTrackPlan& track : plan.tracks) {
        tracks.push_back({{"sourceID", track.sourceID}, {"role", toString(track.role)}, {"pieces", track.pieces.size()}});
    }
    printJSON({{"destination", destination.string()},
               {"start", plan.range.start},
               {"end", plan.range.end},
               {"duration", plan.duration()},
               {"suggestedFilename", ClipPlanner::suggestedFilename(entry.meeting.title(), plan.range.start, *format)},
               {"tracks", std::move(tracks)}});
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        if (arguments.size() < 3 || arguments[0] != "--library") {
            throw UsageError();
        }
        const Archive archive(fs::absolute(arguments[1]));
        arguments.erase(arguments.begin(), arguments.begin() + 2);
        if (arguments[0] == "import-transcript") {
            const bool correcting = arguments.size() == 5 && arguments[4] == "--correcting";
            if (arguments.size() != 4 && !correcting) {
                throw UsageError();
            }
            return importTranscript(fs::absolute(arguments[1]), arguments[2], arguments[3], correcting);
        }
        if (arguments[0] == "chapters") {
            CatalogService service(archive);
            return chapters(service, arguments);
        }
        if (arguments[0] == "notes-export") {
            CatalogService service(archive);
            return notesExport(service, arguments);
        }
        if (arguments[0] == "rename-chapter") {
            CatalogService service(archive);
            return renameChapter(service, arguments);
        }
        if (arguments[0] == "action-items") {
            CatalogService service(archive);
            return actionItems(service, archive, arguments);
        }
        if (arguments[0] == "moment-suggest") {
            CatalogService service(archive);
            return momentSuggest(service, arguments);
        }
        if (arguments[0] == "note-search") {
            CatalogService service(archive);
            return noteSearch(service, archive, arguments);
        }
        if (arguments[0] == "clip") {
            CatalogService service(archive);
            return clip(service, arguments);
        }
        throw UsageError();
    } catch (const UsageError&) {
        std::cerr << "usage: artifacts-console --library <root> (import-transcript <meeting folder> <source id> "
                     "<utterances.json> [--correcting] | action-items (load|rescan <meeting folder> | apply <meeting "
                     "folder> <change JSON> | overview [controls] | checklist [<destination>] [controls]) | chapters "
                     "<meeting folder> [--rebuild] | rename-chapter <meeting folder> <chapter id> <title> | "
                     "notes-export <meeting folder> [<destination>] [--notes] [--summary] [--transcripts] "
                     "[--action-items] | moment-suggest <meeting folder> [--microphone <id>] | note-search <query> "
                     "[--locale <id>] | clip <meeting folder> <start> <end> audio|video <destination> "
                     "[--microphone <id>])\n";
        return 64;
    } catch (const Error& error) {
        std::cerr << error.description() << "\n";
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
    }
    return 1;
}
