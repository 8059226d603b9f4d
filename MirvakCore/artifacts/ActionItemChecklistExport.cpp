/*
 * Turns groups of action items into one Markdown text. `markdown` collects finished lines and
 * joins them at the end, while `itemLine` composes the task line of one item. Text from users is
 * first cut into lines, then stripped of control characters, then escaped for the place where it
 * will stand. That order matters: LF and CR are control characters themselves, so stripping first
 * would run the words of two lines together.
 */
#include "MirvakCore/artifacts/ActionItemChecklistExport.h"

#include "MirvakCore/platform/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace mirvak {

namespace {

// The user-perceived characters of `text`, each as UTF-8.
std::vector<std::string> characters(std::string_view text) {
    // A break iterator carries a position and a text, so threads cannot share one; each keeps its
    // own and reuses it. If creation throws, the variable stays uninitialized and the next call
    // tries again.
    thread_local const std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !created) {
            throw std::runtime_error(std::string("BreakIterator: ") + u_errorName(status));
        }
        return created;
    }();
    const icu::UnicodeString string =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The iterator refers to `string`, which is gone once this function returns. Setting the text
    // on every call, before `first`, is therefore required.
    breaks->setText(string);
    std::vector<std::string> result;
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        std::string piece;
        // The boundaries count UTF-16 units, so the piece is cut from `string`; the same numbers
        // would be wrong as byte positions in `text`.
        icu::UnicodeString(string, start, end - start).toUTF8String(piece);
        result.push_back(std::move(piece));
    }
    return result;
}

// A character whose first code point is a line break: LF, VT, FF, CR, CR LF,
// NEL, LS, PS.
bool isLineBreakCharacter(const std::string& character) {
    // CR LF arrives as one character that begins with CR, so it counts as one break.
    const std::u32string points = text::codePoints(character);
    return !points.empty() && text::isLineBreak(points.front());
}

// Control characters (Cc) other than the tab never reach the clipboard or
// the file: an escape sequence could restyle a terminal that shows it.
std::string withoutControls(const std::string& character) {
    std::u32string kept;
    for (const char32_t c : text::codePoints(character)) {
        // Covers 0x00 to 0x1F, DEL, and 0x80 to 0x9F. From an escape sequence such as ESC "[31m"
        // only the ESC goes; the harmless rest "[31m" stays as text.
        const bool cc = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        if (!cc || c == U'\t') {
            kept.push_back(c);
        }
    }
    return text::utf8(kept);
}

// The pieces of `text` between line-break characters, empty ones kept.
std::vector<std::vector<std::string>> textLines(std::string_view text) {
    // Starts with one empty line, so n breaks give n + 1 lines and an empty text gives one.
    std::vector<std::vector<std::string>> result(1);
    for (std::string& character : characters(text)) {
        if (isLineBreakCharacter(character)) {
            result.emplace_back();
        } else {
            result.back().push_back(std::move(character));
        }
    }
    return result;
}

// One line of text, its control characters removed.
std::string plainLine(const std::vector<std::string>& line) {
    std::string result;
    for (const std::string& character : line) {
        result += withoutControls(character);
    }
    return result;
}

std::string itemLine(const ActionItem& item, const ZonedCalendar& calendar) {
    std::string line = item.isDone ? "- [x] " : "- [ ] ";
    line += ActionItemChecklistExport::escapedMarkdown(item.text, MarkdownPlace::inLine);
    line += " \u2014 ";
    line += ActionItemChecklistExport::escapedMarkdown(item.effectiveOwner(), MarkdownPlace::inLine);
    // Normal priority and no priority look the same: neither adds a label.
    if (item.priority == ActionItemPriority::high) {
        line += " \u00B7 High priority";
    } else if (item.priority == ActionItemPriority::low) {
        line += " \u00B7 Low priority";
    }
    if (item.dueDate) {
        line += " \u00B7 Due " + ActionItemChecklistExport::dayText(*item.dueDate, calendar);
    }
    if (const auto time = item.timestamp()) {
        line += " \u00B7 " + *time;
    }
    return line;
}

} // namespace

std::string ActionItemChecklistExport::escapedMarkdown(std::string_view text, MarkdownPlace place) {
    std::string joined;
    for (const auto& line : textLines(text)) {
        const std::string plain = plainLine(line);
        // Tested after the control characters are gone, so a line made only of them leaves no
        // double space. "a\n\nb" becomes "a b".
        if (plain.empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined.push_back(' ');
        }
        joined += plain;
    }
    // Escaping comes last because what counts as markup depends on the position in the final line,
    // which is known only after joining.
    return markdownEscaped(joined, place);
}

std::string ActionItemChecklistExport::dayText(Date date, const ZonedCalendar& calendar) {
    const auto fields = calendar.fields(date);
    if (!fields) {
        return "0000-00-00";
    }
    // Padded to fixed widths: year 2026, month 3, day 5 give "2026-03-05".
    return fmt::format("{:04}-{:02}-{:02}", fields->year, fields->month, fields->day);
}

std::string ActionItemChecklistExport::markdown(const std::vector<ActionItemMeetingGroup>& groups,
                                                const ZonedCalendar& calendar) {
    std::vector<std::string> lines{"# Mirvak action items", ""};
    for (const ActionItemMeetingGroup& group : groups) {
        const bool anyVisible = std::any_of(group.items.begin(), group.items.end(),
                                            [](const ActionItem& item) { return !item.isDismissed; });
        // Without this test, a meeting whose items are all dismissed would leave a heading with
        // nothing under it.
        if (!anyVisible) {
            continue;
        }
        lines.push_back("## " + escapedMarkdown(group.title, MarkdownPlace::heading));
        lines.emplace_back();
        lines.push_back("Meeting: " + dayText(group.startedAt, calendar));
        lines.emplace_back();
        for (const ActionItem& item : group.items) {
            if (item.isDismissed) {
                continue;
            }
            lines.push_back(itemLine(item, calendar));
            if (item.notes) {
                // Cut at line-break characters, a CR LF pair being one, so
                // Windows line ends give no empty quote lines.
                for (const auto& line : textLines(*item.notes)) {
                    // The two leading spaces line up with the text after "- ", which keeps the
                    // quote inside its list item. Notes that are set but empty still give one
                    // quote line.
                    lines.push_back("  > " + markdownEscaped(plainLine(line), MarkdownPlace::lineStart));
                }
            }
        }
        lines.emplace_back();
    }
    std::string text;
    // Line feeds go between lines only. As the last entry is always an empty string, the text ends
    // in exactly one line feed, even when no group is shown.
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0) {
            text.push_back('\n');
        }
        text += lines[index];
    }
    return text;
}

} // namespace mirvak
