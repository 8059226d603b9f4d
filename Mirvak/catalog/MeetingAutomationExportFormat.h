#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace mirvak {

// What the automation's export action writes: Markdown meeting notes, or
// WebVTT subtitles of the meeting's one transcript.
enum class MeetingAutomationExportFormat {
    notes,
    transcript,
};

inline constexpr std::array allMeetingAutomationExportFormats{MeetingAutomationExportFormat::notes,
                                                              MeetingAutomationExportFormat::transcript};

std::string_view toString(MeetingAutomationExportFormat format);
// No value for any other raw text.
std::optional<MeetingAutomationExportFormat> parseMeetingAutomationExportFormat(std::string_view raw);
// "Meeting Notes (Markdown)", "Transcript (WebVTT)".
std::string_view displayName(MeetingAutomationExportFormat format);

} // namespace mirvak
