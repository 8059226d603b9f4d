/*
 * Selects the newest part of a live transcript that fits a byte budget and renders it for the
 * prompt. The constructor does the selection in stages: valid rows, rows in scope, sorting, then a
 * walk back from the newest. Budget counting and final rendering share `format`, so the size
 * measured is the size sent. Afterwards the window owns copies of its rows and no longer depends
 * on the input.
 */
#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"

#include "MirvakCore/llm/LiveTranscriptHistory.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace mirvak {

namespace {

// The cap also keeps the conversion to a 64-bit integer in range.
constexpr double tenYears = 315576000;

std::string withSpacesForLineFeeds(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace

LiveAssistantTranscriptWindow::LiveAssistantTranscriptWindow(const std::vector<LiveTranscriptUpdate>& rows,
                                                             const LiveAssistantScope& scope,
                                                             std::int64_t byteBudget) {
    std::vector<const LiveTranscriptUpdate*> kept;
    kept.reserve(rows.size());
    // The scope is measured back from the greatest end of all valid rows, so this pass must finish
    // before any row can be tested against it.
    double latest = 0;
    for (const LiveTranscriptUpdate& row : rows) {
        if (row.isValid()) {
            kept.push_back(&row);
            latest = std::max(latest, row.end);
        }
    }
    std::vector<const LiveTranscriptUpdate*> inScope;
    if (scope.kind == LiveAssistantScope::Kind::all) {
        inScope = std::move(kept);
    } else {
        const double seconds = std::isfinite(scope.seconds) && scope.seconds >= 0 ? scope.seconds : 0;
        for (const LiveTranscriptUpdate* row : kept) {
            // The comparison is strict: with a latest end of 100 and 30 seconds, a row ending at
            // 70 is out and one ending at 70.5 is in. Zero seconds therefore selects no rows.
            if (row->end > latest - seconds) {
                inScope.push_back(row);
            }
        }
    }
    std::stable_sort(inScope.begin(), inScope.end(),
                     [](const LiveTranscriptUpdate* a, const LiveTranscriptUpdate* b) { return liveRowPrecedes(*a, *b); });

    const std::int64_t budget = std::max<std::int64_t>(byteBudget, 0);
    std::int64_t total = 0;
    std::size_t taken = 0;
    for (auto row = inScope.rbegin(); row != inScope.rend(); ++row) {
        // The added byte is the line feed, counted for the last line too: a single row rendered in
        // 20 bytes needs a budget of 21.
        total += static_cast<std::int64_t>(format(**row).size()) + 1;
        if (total > budget) {
            break;
        }
        ++taken;
    }
    lines.reserve(taken);
    // With 5 rows in scope and 2 taken, this copies indexes 3 and 4, which restores oldest-first
    // order.
    for (std::size_t index = inScope.size() - taken; index < inScope.size(); ++index) {
        lines.push_back(*inScope[index]);
    }
    truncated = taken < inScope.size();
}

double LiveAssistantTranscriptWindow::start() const {
    return lines.empty() ? 0 : lines.front().start;
}

double LiveAssistantTranscriptWindow::end() const {
    double result = 0;
    for (const LiveTranscriptUpdate& line : lines) {
        result = std::max(result, line.end);
    }
    return result;
}

std::string LiveAssistantTranscriptWindow::formatted() const {
    std::string result;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0) {
            result += '\n';
        }
        result += format(lines[index]);
    }
    return result;
}

std::string LiveAssistantTranscriptWindow::timestamp(double seconds) {
    // NaN has to be caught here, since `std::min` below would let it through to the integer
    // conversion.
    if (!std::isfinite(seconds) || seconds <= 0) {
        seconds = 0;
    }
    seconds = std::min(seconds, tenYears);
    const auto total = static_cast<std::int64_t>(std::trunc(seconds));
    if (total < 3600) {
        return fmt::format("{}:{:02}", total / 60, total % 60);
    }
    // 3725.9 seconds are cut to 3725 and give "1:02:05".
    return fmt::format("{}:{:02}:{:02}", total / 3600, (total / 60) % 60, total % 60);
}

std::string LiveAssistantTranscriptWindow::sourceLabel(const std::string& sourceID) {
    return sourceID == "application_audio" ? "Meeting audio" : "Me (microphone)";
}

std::string LiveAssistantTranscriptWindow::format(const LiveTranscriptUpdate& row) {
    return "[" + timestamp(row.start) + "] " + sourceLabel(row.sourceID) + ": " + withSpacesForLineFeeds(row.text);
}

} // namespace mirvak
