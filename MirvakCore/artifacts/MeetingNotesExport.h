#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/artifacts/MeetingNotesExportSelection.h"
#include "MirvakCore/artifacts/MeetingNotesExportSnapshot.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mirvak {

// The meeting notes export: what is offered and checked before a notes file
// (and every other export to a place the user chose) is written.
class MeetingNotesExport {
public:
    MeetingNotesExport() = delete;

    // The whole Markdown document of the selected sections: header, the
    // chapters whenever there are any, then notes, action items, summary and
    // transcripts in that order. Single-line values are collapsed onto one
    // line, multi-line ones quoted line by line; control characters other
    // than the tab, the zero-width joiner and non-joiner are removed and
    // Markdown punctuation is escaped. Points in time are ISO 8601 UTC, due
    // days are in the meeting's time zone.
    //
    // Refusals, `CatalogError::invalid`, in this order: "Finish recording
    // before exporting this meeting.", "Saved notes are unavailable. Reload
    // the export options or exclude this section.", "Choose at least one
    // section to export.", then the summary, transcripts and action items
    // sections' "… are unavailable …" messages; while writing, "The summary
    // belongs to another meeting.", "Choose only the latest transcript
    // revision for each track.", "A transcript belongs to another
    // meeting." and the validation errors of moments, the summary and the
    // transcripts. `checkCancellation` runs first and before each note,
    // action item, claim, transcript and utterance; what it throws is
    // passed on. Nothing is returned on any failure.
    static std::string markdown(const MeetingNotesExportSnapshot& snapshot,
                                const MeetingNotesExportSelection& selection,
                                const std::function<void()>& checkCancellation = {});

    // "<day> <title>.md": the day the meeting started in its own time zone
    // (the machine's when the zone is unknown; "Mirvak" for a start that is
    // not finite), and the title with control characters, "/", "\" and ":"
    // as spaces, white space collapsed and full stops trimmed ("Meeting
    // notes" when nothing is left), cut until the name has at most 80
    // characters and 240 UTF-8 bytes. Never fails.
    static std::string suggestedFilename(const Meeting& meeting);

    // Refuses a destination that could overwrite the library's recordings,
    // documents or working files; reads the file system, writes nothing.
    // Throws `CatalogError::invalid`, in this order of tests:
    // - "Choose a local file for the export." when the destination or the
    //   root is not an absolute local path;
    // - "Choose an export location outside Mirvak’s archive so saved
    //   recordings and notes stay unchanged." when the destination lies
    //   inside the root, by its path or with symbolic links resolved;
    // - "Choose an export location outside Mirvak’s archive." when the
    //   destination or one of its folders is the root by file identity
    //   (device and inode: another mount or spelling of the same folder);
    // - "Choose another export file. This location contains Mirvak’s
    //   working data." when it is one of `protectedFiles` by path, resolved
    //   path or file identity (a hard link included).
    // Paths are compared component by component, so a folder beside the
    // library whose name merely begins with the library's name is fine.
    static void validateDestination(const std::filesystem::path& destination, const std::filesystem::path& root,
                                    const std::vector<std::filesystem::path>& protectedFiles);
};

} // namespace mirvak
