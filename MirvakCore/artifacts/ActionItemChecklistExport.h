#pragma once

#include "MirvakCore/artifacts/ActionItemOverview.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/MarkdownEscaping.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The Markdown checklist of meeting groups: a heading, then per meeting a
// second-level heading and its day, then one task line per item that is not
// dismissed ("- [ ] text — owner · High priority · Due 2026-03-20 ·
// 12:05") with its notes as quoted lines. Lines end in a line feed and no
// other line break is written. Pure; touches no file.
struct ActionItemChecklistExport {
    ActionItemChecklistExport() = delete;

    // Days are written in `calendar` (its zone and year numbering).
    static std::string markdown(const std::vector<ActionItemMeetingGroup>& groups, const ZonedCalendar& calendar);

    // One line of text for Markdown at `place`: line breaks (a carriage
    // return and line feed counting as one) between non-empty pieces become
    // single spaces, control characters other than the tab are removed, and
    // what Markdown would read as markup there gets a backslash
    // (`markdownEscaped`).
    static std::string escapedMarkdown(std::string_view text, MarkdownPlace place);
    // "yyyy-MM-dd" of the day in `calendar`; missing parts as 0.
    static std::string dayText(Date date, const ZonedCalendar& calendar);
};

} // namespace mirvak
