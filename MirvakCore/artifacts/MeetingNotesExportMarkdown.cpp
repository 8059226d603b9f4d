// The Markdown document of a meeting's notes and its suggested file name.

#include "MirvakCore/artifacts/MeetingNotesExport.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptRevisionKind.h"
#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/artifacts/ActionItemChecklistExport.h"
#include "MirvakCore/artifacts/TimelineClockText.h"
#include "MirvakCore/platform/MarkdownEscaping.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace mirvak {

namespace {

// filenameTitle keeps these two joiners although it turns other control characters into spaces.
// Emoji sequences and some scripts need them to hold together.
constexpr char32_t zeroWidthNonJoiner = 0x200C;
constexpr char32_t zeroWidthJoiner = 0x200D;

// `line` without the control characters an export drops, escaped for where
// it stands.
std::string withoutControlsEscaped(std::string_view line, MarkdownPlace place) {
    // Controls go first, so that the escaping sees the line as it will be written. Dropping them
    // afterwards could move a character to the start of the line that was not escaped for that
    // place.
    return markdownEscaped(text::withoutRemovedControls(line), place);
}

// The words of `value` joined by single spaces, with line breaks counted as white space and
// nothing left at either end: "  a \n b " gives "a b". A value of only white space gives an empty
// string.
std::string collapsedWhitespace(std::string_view value) {
    std::string result;
    std::u32string piece;
    // Ends the current word. An empty piece is ignored, so a run of white space adds one space and
    // leading white space adds none.
    const auto flush = [&] {
        if (!piece.empty()) {
            if (!result.empty()) {
                result += ' ';
            }
            result += text::utf8(piece);
            piece.clear();
        }
    };
    for (char32_t c : text::codePoints(value)) {
        if (text::isWhitespace(c) || text::isLineBreak(c)) {
            flush();
        } else {
            piece.push_back(c);
        }
    }
    // The last word has no white space after it to end it.
    flush();
    return result;
}

// Brings the value onto one line before escaping it, so that a line break inside a title or name
// cannot end the heading or list item it is put into.
std::string inlineText(std::string_view value, MarkdownPlace place) {
    return withoutControlsEscaped(collapsedWhitespace(value), place);
}

// Writes `value` as a Markdown quote. CR LF and a lone CR first become LF, then each line gets its
// own marker, blank ones included, so that a text of several paragraphs stays one quote. An empty
// value still gives one marked line. No line break follows the last line; callers add it.
std::string quotedBlock(std::string_view value) {
    std::string normalised;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r') {
            normalised += '\n';
            // Skips the LF of a CR LF pair, which would otherwise count as a second break and add
            // an empty quoted line.
            if (i + 1 < value.size() && value[i + 1] == '\n') {
                ++i;
            }
        } else {
            normalised += value[i];
        }
    }
    std::string result;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = normalised.find('\n', start);
        const std::string_view line =
            std::string_view(normalised).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!result.empty() || start > 0) {
            result += '\n';
        }
        result += "> " + withoutControlsEscaped(line, MarkdownPlace::lineStart);
        if (end == std::string::npos) {
            break;
        }
        // After a final line break `start` equals the size, which substr accepts, so "a\n" gives a
        // second, empty quoted line before the loop ends.
        start = end + 1;
    }
    return result;
}

// The pieces of `value` between line breaks, each line break a user-
// perceived character of its own, so that CR LF is one break.
std::vector<std::string> graphemeLines(std::string_view value) {
    // The bounds include both ends of the text, so neighbouring entries enclose one character. For
    // "a\r\nb" they are 0, 1, 3 and 4, and the piece from 1 to 3 is the single break between the
    // lines "a" and "b".
    const std::vector<std::size_t> bounds = characterBoundaries(value);
    // Starting with one line keeps back() valid and makes an empty value one empty line.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const std::string_view character = value.substr(bounds[i], bounds[i + 1] - bounds[i]);
        const std::u32string points = text::codePoints(character);
        if (!points.empty() && text::isLineBreak(points.front())) {
            lines.emplace_back();
        } else {
            lines.back() += character;
        }
    }
    return lines;
}

// Calling an empty std::function would throw, so a caller without cancellation may pass none. The
// callback returns nothing, so it can stop the export only by throwing, which also abandons the
// text written so far.
void check(const std::function<void()>& checkCancellation) {
    if (checkCancellation) {
        checkCancellation();
    }
}

bool isFinished(SessionState state) {
    return state == SessionState::finalized || state == SessionState::incomplete;
}

// Appends the sections of the document to a string the caller owns. The section methods rely on
// `markdown` having checked that the chosen content is available, and throw when the content
// itself turns out invalid. The object holds references only, so the snapshot and the callback
// must outlive it.
class Writer {
public:
    Writer(const MeetingNotesExportSnapshot& snapshot, const std::function<void()>& checkCancellation)
        : snapshot_(snapshot), checkCancellation_(checkCancellation) {
        // Tracks of the summary's inputs are numbered together with the exported ones, so that a
        // nameless track has the same number in the evidence lines as in the transcript headings.
        for (const TranscriptDocument& transcript : snapshot.transcripts) {
            trackOrder_.insert(transcript.sourceID);
        }
        for (const TranscriptDocument& transcript : snapshot.summaryInputs) {
            trackOrder_.insert(transcript.sourceID);
        }
    }

    // The source's own name when it holds more than white space, else a number taken from the
    // place of its id among the sorted ids. With the ids "a" and "b", "b" becomes "Audio track 2".
    // An id found in neither list of transcripts gets number 1.
    std::string trackLabel(const std::string& sourceID, MarkdownPlace place) const {
        const auto source = std::find_if(snapshot_.meeting.sources.begin(), snapshot_.meeting.sources.end(),
                                         [&](const Source& candidate) { return candidate.id == sourceID; });
        if (source != snapshot_.meeting.sources.end() && !text::trimmed(source->name).empty()) {
            return inlineText(source->name, place);
        }
        const auto found = trackOrder_.find(sourceID);
        const std::size_t number =
            found == trackOrder_.end() ? 1 : static_cast<std::size_t>(std::distance(trackOrder_.begin(), found)) + 1;
        return "Audio track " + std::to_string(number);
    }

    // Writes one claim as a quote, then its owner and deadline where given, then each citation
    // with its track, time range and quoted words. Every part ends with a blank line, so the next
    // one starts a new paragraph.
    void claim(std::string& out, const SummaryClaim& claim) const {
        out += quotedBlock(claim.text) + "\n\n";
        if (claim.owner) {
            out += "Owner: " + inlineText(*claim.owner, MarkdownPlace::inLine) + "\n\n";
        }
        if (claim.deadline) {
            out += "Due: " + inlineText(*claim.deadline, MarkdownPlace::inLine) + "\n\n";
        }
        for (const SummaryCitation& citation : claim.evidence) {
            out += "Evidence \u2014 " + trackLabel(citation.sourceID, MarkdownPlace::inLine) + ", " + timelineClockText(citation.start) +
                   "\u2013" + timelineClockText(citation.end) + ":\n\n" + quotedBlock(citation.quote) + "\n\n";
        }
    }

    void notes(std::string& out) const {
        out += "## Saved notes and marked moments\n\n";
        // Sorted as a copy, because the snapshot is shared and read-only here. Equal offsets are
        // ordered by id, so the order of the loaded list does not decide between moments with
        // different ids.
        std::vector<MomentMarker> notes = snapshot_.notes;
        std::stable_sort(notes.begin(), notes.end(), [](const MomentMarker& a, const MomentMarker& b) {
            if (a.offset != b.offset) {
                return a.offset < b.offset;
            }
            return a.id < b.id;
        });
        for (const MomentMarker& note : notes) {
            check(checkCancellation_);
            // One invalid moment fails the whole export instead of being left out.
            note.validate();
            const std::string title = text::trimmed(note.title).empty() ? "Marked moment" : inlineText(note.title, MarkdownPlace::heading);
            out += "### " + note.timestamp() + " \u2014 " + title + "\n\n";
            if (!note.note.empty()) {
                out += quotedBlock(note.note) + "\n\n";
            }
        }
    }

    // Writes one checklist line per item that is not dismissed, in the snapshot's order, with its
    // details after the dash and its notes quoted beneath.
    void actionItems(std::string& out) const {
        out += "## Action items\n\n";
        // Due dates are turned into days in the meeting's time zone, not that of the computer
        // doing the export.
        const ZonedCalendar calendar = ZonedCalendar::gregorian(snapshot_.meeting.timezone);
        for (const ActionItem& item : snapshot_.actionItems) {
            if (item.isDismissed) {
                continue;
            }
            check(checkCancellation_);
            std::vector<std::string> details;
            // An assigned owner takes precedence over the item's own. An empty name leaves
            // `joined` empty, so the next detail follows without a separator in front.
            details.push_back(inlineText(item.assignedOwner ? *item.assignedOwner : item.owner, MarkdownPlace::inLine));
            if (item.priority == ActionItemPriority::high) {
                details.push_back("High priority");
            } else if (item.priority == ActionItemPriority::low) {
                details.push_back("Low priority");
            }
            if (item.dueDate) {
                details.push_back("Due " + ActionItemChecklistExport::dayText(*item.dueDate, calendar));
            }
            if (item.offset) {
                details.push_back(timelineClockText(*item.offset));
            }
            std::string joined;
            for (const std::string& detail : details) {
                joined += (joined.empty() ? "" : " \u00B7 ") + detail;
            }
            out += std::string("- [") + (item.isDone ? "x" : " ") + "] " + inlineText(item.text, MarkdownPlace::inLine) + " \u2014 " +
                   joined + "\n";
            if (item.notes) {
                std::string lines;
                for (const std::string& line : graphemeLines(*item.notes)) {
                    // The two spaces bring the quote under the text of the list item, so Markdown
                    // keeps it inside that item. White space within each line is collapsed, but
                    // the line breaks between them remain.
                    lines += (lines.empty() ? "" : "\n") + std::string("  > ") + inlineText(line, MarkdownPlace::lineStart);
                }
                out += lines + "\n";
            }
        }
        out += "\n";
    }

    // Needs a summary in the snapshot, since it is dereferenced untested. Ownership and validity
    // are checked before anything is appended.
    void summary(std::string& out) const {
        const SummaryDocument& summary = *snapshot_.summary;
        if (summary.meetingID != snapshot_.meeting.id()) {
            throw CatalogError::invalid("The summary belongs to another meeting.");
        }
        // Checked against the transcripts the summary was made from, not the latest ones, because
        // its citations may refer to earlier revisions.
        summary.validate(snapshot_.summaryInputs);
        out += "## Generated meeting summary\n\n" + inlineText(summary.title, MarkdownPlace::lineStart) +
               "\n\nGenerated from transcripts and may contain errors. Verify claims against the cited "
               "recording.\n\n";
        if (snapshot_.summaryUsesEarlierTranscripts()) {
            out += "This summary cites earlier transcript revisions. Any transcript sections below contain the "
                   "latest saved revisions.\n\n";
        }
        out += "Generated: " + summary.createdAt.iso8601() + "\n\n";
        claim(out, summary.overview);
        // The pairs point into the snapshot's summary and copy no claims. Their order here is the
        // order in the document.
        const std::pair<const char*, const std::vector<SummaryClaim>*> sections[] = {
            {"Topics", &summary.topics},
            {"Decisions", &summary.decisions},
            {"Action items", &summary.actions},
            {"Open questions", &summary.questions},
        };
        for (const auto& [label, claims] : sections) {
            out += std::string("### ") + label + "\n\n";
            // An empty section keeps its heading and says so, which tells the reader that nothing
            // was found rather than left out.
            if (claims->empty()) {
                out += "None identified in the cited transcript.\n\n";
            }
            for (const SummaryClaim& item : *claims) {
                check(checkCancellation_);
                claim(out, item);
            }
        }
    }

    void transcripts(std::string& out) const {
        out += "## Transcripts\n\nTranscripts may contain errors. Tracks are separate and may contain overlapping "
               "speech.\n\n";
        std::set<std::string> sources;
        for (const TranscriptDocument& transcript : snapshot_.transcripts) {
            sources.insert(transcript.sourceID);
        }
        // A set holds each source once, so a smaller set means that a track appears twice: three
        // transcripts of two tracks give 2 against 3.
        if (sources.size() != snapshot_.transcripts.size()) {
            throw CatalogError::invalid("Choose only the latest transcript revision for each track.");
        }
        // Sections follow the snapshot's order while track numbers follow the sorted ids, so
        // "Audio track 2" can come before "Audio track 1".
        for (const TranscriptDocument& transcript : snapshot_.transcripts) {
            check(checkCancellation_);
            transcript.validate();
            if (transcript.meetingID != snapshot_.meeting.id()) {
                throw CatalogError::invalid("A transcript belongs to another meeting.");
            }
            out += "### " + trackLabel(transcript.sourceID, MarkdownPlace::heading) + "\n\n";
            // In the revision picker's words, so that the copy in the file
            // is the one the user chose there.
            const std::string kind = revisionKindText(transcript);
            out += "Latest saved revision \u00B7 " + (kind.empty() ? std::string("Machine transcript") : kind) + "\n\n";
            if (transcript.utterances.empty()) {
                out += "No speech was found in this track.\n\n";
                continue;
            }
            for (const TranscriptUtterance& utterance : transcript.utterances) {
                check(checkCancellation_);
                // The bold text opened here is closed after the optional speaker, so times and
                // name form one bold line above the quote.
                out += "**" + timelineClockText(utterance.start) + "\u2013" + timelineClockText(utterance.end);
                if (utterance.speaker) {
                    out += " \u2014 " + inlineText(*utterance.speaker, MarkdownPlace::inLine);
                }
                out += "**\n\n" + quotedBlock(utterance.text) + "\n\n";
            }
        }
    }

private:
    const MeetingNotesExportSnapshot& snapshot_;
    const std::function<void()>& checkCancellation_;
    std::set<std::string> trackOrder_; // source ids in code-point order
};

// Makes a title usable within a file name. Path separators, colons and controls become spaces,
// white space is collapsed, and dots and spaces are cut from both ends: "../Q3: plan." becomes "..
// Q3 plan." and then "Q3 plan".
std::string filenameTitle(std::string_view title) {
    std::u32string replaced;
    for (char32_t c : text::codePoints(title)) {
        const bool control = text::isControl(c) && c != zeroWidthNonJoiner && c != zeroWidthJoiner;
        replaced.push_back(control || c == U'/' || c == U'\\' || c == U':' ? U' ' : c);
    }
    std::string collapsed = collapsedWhitespace(text::utf8(replaced));
    // A leading dot would hide a file on Unix systems. A title with nothing but dots and spaces
    // falls back to a fixed one, so the result is not empty.
    const std::size_t first = collapsed.find_first_not_of(". ");
    if (first == std::string::npos) {
        return "Meeting notes";
    }
    const std::size_t last = collapsed.find_last_not_of(". ");
    return collapsed.substr(first, last - first + 1);
}

} // namespace

// Checks the whole request before writing, so that a refused selection costs no work. The order of
// the checks decides which message is shown when several apply. A section's problem matters only
// when that section is selected. Writer may still throw later, and then no partial document is
// returned.
std::string MeetingNotesExport::markdown(const MeetingNotesExportSnapshot& snapshot,
                                         const MeetingNotesExportSelection& selection,
                                         const std::function<void()>& checkCancellation) {
    check(checkCancellation);
    if (!isFinished(snapshot.meeting.state) || !std::isfinite(snapshot.meeting.startedAt.secondsSince1970)) {
        throw CatalogError::invalid("Finish recording before exporting this meeting.");
    }
    if (selection.includeNotes && (snapshot.notesProblem || snapshot.notes.empty())) {
        throw CatalogError::invalid("Saved notes are unavailable. Reload the export options or exclude this section.");
    }
    // Chapters do not count here: they alone cannot make a document.
    if (!selection.includeNotes && !selection.includeSummary && !selection.includeTranscripts &&
        !selection.includeActionItems) {
        throw CatalogError::invalid("Choose at least one section to export.");
    }
    if (selection.includeSummary && (snapshot.summaryProblem || !snapshot.summary)) {
        throw CatalogError::invalid("The summary is unavailable. Reload the export options or exclude this section.");
    }
    if (selection.includeTranscripts && (snapshot.transcriptsProblem || snapshot.transcripts.empty())) {
        throw CatalogError::invalid("Transcripts are unavailable. Reload the export options or exclude this section.");
    }
    if (selection.includeActionItems && !snapshot.hasActionItems()) {
        throw CatalogError::invalid("Action items are unavailable. Reload the export options or exclude this section.");
    }

    const Writer writer(snapshot, checkCancellation);
    std::string out = "# " + inlineText(snapshot.meeting.title(), MarkdownPlace::heading) + "\n\nStarted: " +
                      snapshot.meeting.startedAt.iso8601() + "\n\n";
    if (snapshot.meeting.state == SessionState::incomplete) {
        out += "Recording incomplete. Saved content may contain gaps.\n\n";
    }
    if (!snapshot.chapters.empty()) {
        out += "## Chapters\n\n";
        for (std::size_t i = 0; i < snapshot.chapters.size(); ++i) {
            const MeetingChapter& chapter = snapshot.chapters[i];
            // The line break goes before each chapter but the first, and the blank line after the
            // loop closes the list.
            out += (i == 0 ? "" : "\n") + std::string("- ") + chapter.timestamp() + " \u2014 " +
                   inlineText(chapter.title(), MarkdownPlace::inLine);
        }
        out += "\n\n";
    }
    if (selection.includeNotes) {
        writer.notes(out);
    }
    if (selection.includeActionItems) {
        writer.actionItems(out);
    }
    if (selection.includeSummary && snapshot.summary) {
        writer.summary(out);
    }
    if (selection.includeTranscripts) {
        writer.transcripts(out);
    }
    return out;
}

// Joins the day and the cleaned title, then shortens the title one character at a time until the
// name fits. A start time that is not finite has no day, so a fixed word takes its place.
std::string MeetingNotesExport::suggestedFilename(const Meeting& meeting) {
    std::string day = "Mirvak";
    if (std::isfinite(meeting.startedAt.secondsSince1970)) {
        // The day as the people in the meeting saw it, not in UTC: an
        // evening meeting west of Greenwich must not be filed under the
        // next day.
        day = ActionItemChecklistExport::dayText(meeting.startedAt, ZonedCalendar::gregorian(meeting.timezone));
    }
    std::string title = filenameTitle(meeting.title());
    for (;;) {
        const std::string candidate = day + " " + title + ".md";
        // Both limits are needed because one character can take several bytes: sixty characters of
        // four bytes fill 240 bytes before the day and the extension are added.
        if (text::characterCount(candidate) <= 80 && text::byteCount(candidate) <= 240) {
            return candidate;
        }
        const std::vector<std::size_t> bounds = characterBoundaries(title);
        // The last bound is the end of the title and the one before it the start of its last
        // character, so the cut removes a whole user-perceived character and splits no UTF-8
        // sequence. This needs a title that is not empty, which filenameTitle provides.
        title.resize(bounds[bounds.size() - 2]);
    }
}

// A recorded problem outweighs whatever was loaded, so a partly loaded section counts as
// unavailable.
bool MeetingNotesExportSnapshot::hasNotes() const {
    return !notesProblem && !notes.empty();
}

bool MeetingNotesExportSnapshot::hasSummary() const {
    return !summaryProblem && summary.has_value();
}

bool MeetingNotesExportSnapshot::hasTranscripts() const {
    return !transcriptsProblem && !transcripts.empty();
}

// `markdown` asks this before writing the section, so the heading has at least one item under it.
bool MeetingNotesExportSnapshot::hasActionItems() const {
    return !actionItemsProblem &&
           std::any_of(actionItems.begin(), actionItems.end(), [](const ActionItem& item) { return !item.isDismissed; });
}

bool MeetingNotesExportSnapshot::summaryUsesEarlierTranscripts() const {
    // When the transcripts failed to load there is nothing to compare with, so no difference is
    // reported.
    if (!summary || transcriptsProblem) {
        return false;
    }
    const std::set<std::string> cited(summary->transcriptIDs.begin(), summary->transcriptIDs.end());
    std::set<std::string> latest;
    for (const TranscriptDocument& transcript : transcripts) {
        latest.insert(transcript.id);
    }
    // As sets, neither order nor repeated ids matter. A replaced revision makes them differ, {t1,
    // t2} against {t1, t3}, and so does a track the summary did not use, {t1} against {t1, t2}.
    return cited != latest;
}

std::string MeetingNotesExportSnapshot::suggestedFilename() const {
    return MeetingNotesExport::suggestedFilename(meeting);
}

} // namespace mirvak
