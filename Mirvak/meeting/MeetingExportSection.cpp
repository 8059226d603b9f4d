/*
 * Works out how each section of the export sheet looks from the snapshot, and maps a section to
 * its flag in the user's choice. `of` picks one helper per kind, and each helper decides the
 * availability and the line of text separately, a problem's text coming before any count. `chosen`
 * reads a flag and `choosing` returns a changed copy. Nothing here keeps state between calls.
 */
#include "Mirvak/meeting/MeetingExportSection.h"

#include <algorithm>

namespace mirvak {

namespace {

// The grouping follows the locale: 1234 becomes "1,234" in US English.
QString number(std::size_t count, const QLocale& locale) {
    return locale.toString(qulonglong(count));
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

MeetingExportSection notes(const MeetingNotesExportSnapshot& snapshot,
                           const std::optional<std::string>& noteSaveProblem, const QLocale& locale) {
    MeetingExportSection section{MeetingExportSection::Kind::notes, "Saved notes and marked moments", false, {}, false};
    section.available = snapshot.hasNotes() && !noteSaveProblem;
    // The order of the tests matters: a draft that is not stored is reported first, even when the
    // snapshot has notes or a problem of its own, because it alone is enough to make the section
    // unavailable. Otherwise two notes give "2 saved notes and moments", while a single one gets
    // its own wording.
    if (noteSaveProblem) {
        section.line = text(*noteSaveProblem);
    } else if (snapshot.notesProblem) {
        section.line = text(*snapshot.notesProblem);
    } else if (snapshot.notes.empty()) {
        section.line = "No saved notes or moments";
    } else if (snapshot.notes.size() == 1) {
        section.line = "1 saved note or marked moment";
    } else {
        section.line = number(snapshot.notes.size(), locale) + " saved notes and moments";
    }
    return section;
}

MeetingExportSection actionItems(const MeetingNotesExportSnapshot& snapshot, const QLocale& locale) {
    MeetingExportSection section{MeetingExportSection::Kind::actionItems, "Action items checklist", false, {}, false};
    section.available = snapshot.hasActionItems();
    if (snapshot.actionItemsProblem) {
        section.line = text(*snapshot.actionItemsProblem);
    } else if (!snapshot.hasActionItems()) {
        section.line = "No saved action items";
    } else {
        std::size_t open = 0;
        std::size_t done = 0;
        for (const ActionItem& item : snapshot.actionItems) {
            if (!item.isDismissed) {
                // The conditional picks which counter to raise; dismissed items count in neither.
                // Five items, of which two are done, two open and one dismissed, give "2 open, 2
                // done".
                ++(item.isDone ? done : open);
            }
        }
        section.line = number(open, locale) + " open, " + number(done, locale) + " done";
    }
    return section;
}

MeetingExportSection summary(const MeetingNotesExportSnapshot& snapshot) {
    MeetingExportSection section{MeetingExportSection::Kind::summary, "Latest generated summary", false, {}, false};
    // The same test as in the model's `canExport`. If only one of them changed, the check box and
    // the export button would disagree.
    section.available = !snapshot.summaryProblem && snapshot.summary.has_value();
    if (snapshot.summaryProblem) {
        section.line = text(*snapshot.summaryProblem);
    } else if (!snapshot.summary) {
        section.line = "No saved summary";
    } else {
        section.line = "Includes decisions, action items, and cited evidence. Generated notes may contain errors.";
    }
    // The note needs an available summary, so an unreadable or absent one never shows it.
    section.showsSummaryNote = section.available && snapshot.summaryUsesEarlierTranscripts();
    return section;
}

MeetingExportSection transcripts(const MeetingNotesExportSnapshot& snapshot, const QLocale& locale) {
    MeetingExportSection section{MeetingExportSection::Kind::transcripts, "Latest transcripts", false, {}, false};
    section.available = snapshot.hasTranscripts();
    if (snapshot.transcriptsProblem) {
        section.line = text(*snapshot.transcriptsProblem);
    } else if (snapshot.transcripts.empty()) {
        section.line = "No saved transcripts";
    } else if (snapshot.transcripts.size() == 1) {
        section.line = "1 track, with passage times and saved speaker names";
    } else {
        // Each transcript in the snapshot counts as one track, so three of them start the line
        // with "3 tracks".
        section.line =
            number(snapshot.transcripts.size(), locale) + " tracks, with passage times and saved speaker names";
    }
    return section;
}

} // namespace

MeetingExportSection MeetingExportSection::of(Kind kind, const MeetingNotesExportSnapshot& snapshot,
                                              const std::optional<std::string>& noteSaveProblem,
                                              const QLocale& locale) {
    // There is no `default`, so a compiler that warns about unhandled enumerators points here when
    // a kind is added. The return after the switch is reached only by a value outside the
    // enumeration.
    switch (kind) {
    case Kind::notes: return notes(snapshot, noteSaveProblem, locale);
    case Kind::actionItems: return actionItems(snapshot, locale);
    case Kind::summary: return summary(snapshot);
    case Kind::transcripts: return transcripts(snapshot, locale);
    }
    return notes(snapshot, noteSaveProblem, locale);
}

bool MeetingExportSection::chosen(const MeetingNotesExportSelection& selection, Kind kind) {
    switch (kind) {
    case Kind::notes: return selection.includeNotes;
    case Kind::actionItems: return selection.includeActionItems;
    case Kind::summary: return selection.includeSummary;
    case Kind::transcripts: return selection.includeTranscripts;
    }
    return false;
}

// `selection` is taken by value: the caller's choice is untouched, and the flags of the other
// kinds keep their values in the result.
MeetingNotesExportSelection MeetingExportSection::choosing(MeetingNotesExportSelection selection, Kind kind,
                                                           bool chosen) {
    switch (kind) {
    case Kind::notes: selection.includeNotes = chosen; break;
    case Kind::actionItems: selection.includeActionItems = chosen; break;
    case Kind::summary: selection.includeSummary = chosen; break;
    case Kind::transcripts: selection.includeTranscripts = chosen; break;
    }
    return selection;
}

} // namespace mirvak
