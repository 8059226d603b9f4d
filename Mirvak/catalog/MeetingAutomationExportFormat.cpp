/*
 * Maps export formats to raw text and display names, and raw text back to a format. Parsing
 * compares with toString, so both directions share one spelling and the match is exact: "notes"
 * parses, "Notes" gives none.
 */
#include "Mirvak/catalog/MeetingAutomationExportFormat.h"

namespace mirvak {

std::string_view toString(MeetingAutomationExportFormat format) {
    switch (format) {
    case MeetingAutomationExportFormat::notes: return "notes";
    case MeetingAutomationExportFormat::transcript: return "transcript";
    }
    // Reached only by a value outside the enumerators.
    return "notes";
}

std::optional<MeetingAutomationExportFormat> parseMeetingAutomationExportFormat(std::string_view raw) {
    for (MeetingAutomationExportFormat format : allMeetingAutomationExportFormats) {
        if (toString(format) == raw) {
            return format;
        }
    }
    return std::nullopt;
}

std::string_view displayName(MeetingAutomationExportFormat format) {
    switch (format) {
    case MeetingAutomationExportFormat::notes: return "Meeting Notes (Markdown)";
    case MeetingAutomationExportFormat::transcript: return "Transcript (WebVTT)";
    }
    return "Meeting Notes (Markdown)";
}

} // namespace mirvak
