#pragma once

#include "MirvakCore/artifacts/MeetingNotesExportSelection.h"
#include "MirvakCore/artifacts/MeetingNotesExportSnapshot.h"

#include <QLocale>
#include <QString>

#include <array>
#include <optional>
#include <string>

namespace mirvak {

// One section of the meeting export sheet as the sheet shows it: its check
// box's label, whether it can be chosen, and the line below it (what the
// section holds, or why it is unavailable). Plain rules, so that the texts
// and the enabling are tested without a display.
struct MeetingExportSection {
    enum class Kind { notes,
                      actionItems,
                      summary,
                      transcripts };
    // The sheet's order.
    static constexpr std::array<Kind, 4> order{Kind::notes, Kind::actionItems, Kind::summary, Kind::transcripts};

    Kind kind = Kind::notes;
    QString label;
    bool available = false;
    QString line;
    // The summary is available and cites earlier transcript revisions.
    bool showsSummaryNote = false;

    static constexpr const char* summaryNote =
        "This summary uses earlier transcript revisions. Its original citations are kept.";

    // Counts are written with `locale`'s digit grouping (the sheet passes
    // the system's).
    static MeetingExportSection of(Kind kind, const MeetingNotesExportSnapshot& snapshot,
                                   const std::optional<std::string>& noteSaveProblem, const QLocale& locale);

    // The box is usable while nothing runs, when the section is available
    // or still chosen (so that a section that became unavailable can be
    // cleared).
    static bool toggleEnabled(bool available, bool chosen, bool busy) { return !busy && (available || chosen); }

    static bool chosen(const MeetingNotesExportSelection& selection, Kind kind);
    static MeetingNotesExportSelection choosing(MeetingNotesExportSelection selection, Kind kind, bool chosen);
};

} // namespace mirvak
