#include "MirvakCore/surfaces/DesktopSearchRecordBuilder.h"

#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/surfaces/SurfaceText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

#include <fmt/format.h>
#include <unicode/brkiter.h>
#include <unicode/datefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace mirvak {

namespace {

constexpr std::string_view unitSeparator = "\x1f";
constexpr std::string_view untitledMeeting = "Untitled meeting";
constexpr std::size_t maxDescriptionLines = 6;

std::string versionTag() {
    return fmt::format("v{}", DesktopSearchRecordBuilder::version);
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string result;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            result += separator;
        }
        result += pieces[i];
    }
    return result;
}

// The shortest text that reads back to the same double, whole numbers with
// ".0" (90.0, 90.25).
std::string numberText(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".eEni") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// Full case folding, so that comparing folded texts ignores case only.
std::string caseFolded(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text::sanitizedUtf8(text));
    unicode.foldCase();
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

// The texts in order, keeping the first of any that are equal ignoring case.
std::vector<std::string> uniqueIgnoringCase(const std::vector<std::string>& texts) {
    std::vector<std::string> result;
    std::vector<std::string> seen;
    for (const std::string& text : texts) {
        std::string key = caseFolded(text);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            continue;
        }
        seen.push_back(std::move(key));
        result.push_back(text);
    }
    return result;
}

struct Item {
    std::size_t track;
    const TranscriptUtterance* utterance;
};

std::vector<const TranscriptUtterance*> mergedUtterances(const std::vector<TranscriptDocument>& transcripts) {
    std::vector<Item> items;
    for (std::size_t track = 0; track < transcripts.size(); ++track) {
        for (const TranscriptUtterance& utterance : transcripts[track].utterances) {
            items.push_back({track, &utterance});
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.utterance->start != b.utterance->start) {
            return a.utterance->start < b.utterance->start;
        }
        return a.track < b.track;
    });
    std::vector<const TranscriptUtterance*> result;
    result.reserve(items.size());
    for (const Item& item : items) {
        result.push_back(item.utterance);
    }
    return result;
}

std::vector<std::string> transcriptLines(const std::vector<const TranscriptUtterance*>& utterances) {
    std::vector<std::string> lines;
    for (const TranscriptUtterance* utterance : utterances) {
        const std::string body = surfaces::normalizedText(utterance->text);
        if (body.empty()) {
            continue;
        }
        const std::string speaker = surfaces::normalizedText(utterance->speaker.value_or(""));
        lines.push_back(speaker.empty() ? body : speaker + ": " + body);
    }
    return lines;
}

std::vector<std::string> speakerKeywords(const std::vector<const TranscriptUtterance*>& utterances) {
    std::vector<std::string> names;
    std::vector<std::string> seen;
    for (const TranscriptUtterance* utterance : utterances) {
        if (names.size() >= DesktopSearchRecordBuilder::maxSpeakerKeywords) {
            break;
        }
        std::string name = surfaces::normalizedText(utterance->speaker.value_or(""));
        if (name.empty()) {
            continue;
        }
        std::string key = caseFolded(name);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            continue;
        }
        seen.push_back(std::move(key));
        names.push_back(std::move(name));
    }
    return names;
}

std::string contentDescription(const std::optional<DesktopSearchSummaryText>& summary,
                               const std::vector<std::string>& lines, double durationSeconds) {
    if (summary) {
        const std::string overview = surfaces::normalizedText(summary->overview);
        if (!overview.empty()) {
            return DesktopSearchRecordBuilder::truncatedDescription(overview);
        }
    }
    if (lines.empty()) {
        if (!(durationSeconds > 0)) {
            return "Meeting recording";
        }
        const double minutes = std::max(1.0, std::round(durationSeconds / 60));
        return fmt::format("Meeting recording \u00b7 {:.0f} min", minutes);
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < maxDescriptionLines; ++i) {
        if (!text.empty()) {
            text += ' ';
        }
        text += lines[i];
        if (text::characterCount(text) >= DesktopSearchRecordBuilder::maxDescriptionCharacters) {
            break;
        }
    }
    return DesktopSearchRecordBuilder::truncatedDescription(text);
}

// The longest prefix of whole characters of `text` within `maxBytes`.
std::string characterPrefixWithinBytes(std::string_view text, std::int64_t maxBytes) {
    const std::string valid = text::sanitizedUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, valid.data(), static_cast<std::int64_t>(valid.size()), &status);
    std::unique_ptr<UText, decltype(&utext_close)> owned(utext, &utext_close);
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU cannot create a character break iterator");
    }
    characters->setText(utext, status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU cannot break the text into characters");
    }
    // Over UTF-8 text the boundaries are byte offsets.
    std::int64_t end = 0;
    for (std::int32_t boundary = characters->next(); boundary != icu::BreakIterator::DONE;
         boundary = characters->next()) {
        if (boundary > maxBytes) {
            break;
        }
        end = boundary;
    }
    return valid.substr(0, static_cast<std::size_t>(end));
}

bool isSpaceOrTab(char32_t c) {
    return c == U' ' || c == U'\t';
}

std::string trimmedSpacesAndTabs(const std::u32string& points) {
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && isSpaceOrTab(points[begin])) {
        ++begin;
    }
    while (end > begin && isSpaceOrTab(points[end - 1])) {
        --end;
    }
    return text::utf8(std::u32string_view(points).substr(begin, end - begin));
}

// The record as the fingerprint hashes it: keys sorted, no white space,
// dates as seconds since 1970.
std::string fingerprintJSON(const DesktopSearchRecord& record) {
    nlohmann::json object = record.toJSON();
    object["fingerprint"] = "";
    object["startDate"] = record.startDate.secondsSince1970;
    object["endDate"] = record.endDate.secondsSince1970;
    return json::compact(object);
}

} // namespace

bool DesktopSearchRecordBuilder::isIndexable(const Meeting& meeting) {
    return isStopped(meeting.state) && Uuid::parse(meeting.id()).has_value();
}

std::optional<std::string> DesktopSearchRecordBuilder::meetingID(std::string_view itemIdentifier) {
    std::string trimmed = text::trimmed(itemIdentifier);
    if (!Uuid::parse(trimmed)) {
        return std::nullopt;
    }
    return trimmed;
}

std::vector<TranscriptDocument> DesktopSearchRecordBuilder::latestTranscripts(
    const std::vector<TranscriptDocument>& transcripts) {
    std::vector<const TranscriptDocument*> ordered;
    for (const TranscriptDocument& transcript : transcripts) {
        ordered.push_back(&transcript);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const TranscriptDocument* a, const TranscriptDocument* b) {
        if (a->createdAt != b->createdAt) {
            return a->createdAt < b->createdAt;
        }
        return a->id < b->id;
    });
    std::map<std::string, const TranscriptDocument*> newestBySource;
    for (const TranscriptDocument* transcript : ordered) {
        newestBySource[transcript->sourceID] = transcript;
    }
    std::vector<TranscriptDocument> result;
    for (const auto& [source, transcript] : newestBySource) {
        result.push_back(*transcript);
    }
    return result;
}

std::string DesktopSearchRecordBuilder::inputSignature(const Meeting& meeting, double durationSeconds,
                                                   std::vector<std::string> transcriptRevisionIDs,
                                                   std::vector<std::string> summaryRevisionIDs,
                                                   bool includeTranscript) {
    std::sort(transcriptRevisionIDs.begin(), transcriptRevisionIDs.end());
    std::sort(summaryRevisionIDs.begin(), summaryRevisionIDs.end());
    const std::vector<std::string> fields = {
        versionTag(),
        meeting.id(),
        meeting.title(),
        std::string(toString(meeting.state)),
        numberText(meeting.startedAt.secondsSince1970),
        numberText(std::isfinite(durationSeconds) ? durationSeconds : 0.0),
        meeting.detection ? std::string(toString(meeting.detection->evidence.provider)) : std::string(),
        includeTranscript ? "transcript" : "no-transcript",
        "t:" + joined(transcriptRevisionIDs, ","),
        "s:" + joined(summaryRevisionIDs, ","),
    };
    return sha256Hex(joined(fields, unitSeparator));
}

std::optional<DesktopSearchRecord> DesktopSearchRecordBuilder::record(const DesktopSearchRecordInput& input,
                                                              const std::string& locale,
                                                              const std::string& timeZone) {
    const Meeting& meeting = input.meeting;
    if (!isIndexable(meeting)) {
        return std::nullopt;
    }
    std::string title = surfaces::normalizedText(meeting.title());
    if (title.empty()) {
        title = untitledMeeting;
    }
    const double duration =
        std::isfinite(input.durationSeconds) && input.durationSeconds >= 0 ? input.durationSeconds : 0.0;

    std::vector<TranscriptDocument> transcripts;
    if (input.includeTranscript) {
        std::vector<TranscriptDocument> ofMeeting;
        for (const TranscriptDocument& transcript : input.transcripts) {
            if (transcript.meetingID == meeting.id()) {
                ofMeeting.push_back(transcript);
            }
        }
        transcripts = latestTranscripts(ofMeeting);
    }
    const auto utterances = mergedUtterances(transcripts);
    const std::vector<std::string> lines = transcriptLines(utterances);

    std::vector<std::string> keywords = {"Mirvak", "meeting"};
    if (meeting.detection) {
        keywords.emplace_back(name(meeting.detection->evidence.provider));
    }
    for (std::string& speaker : speakerKeywords(utterances)) {
        keywords.push_back(std::move(speaker));
    }

    std::vector<std::string> parts;
    if (input.summary) {
        const std::string summaryTitle = surfaces::normalizedText(input.summary->title);
        if (!summaryTitle.empty() && caseFolded(summaryTitle) != caseFolded(title)) {
            parts.push_back(summaryTitle);
        }
        std::vector<std::string> texts = {input.summary->overview};
        texts.insert(texts.end(), input.summary->points.begin(), input.summary->points.end());
        for (const std::string& text : texts) {
            std::string normalized = surfaces::normalizedText(text);
            if (!normalized.empty()) {
                parts.push_back(std::move(normalized));
            }
        }
    }
    parts.insert(parts.end(), lines.begin(), lines.end());

    DesktopSearchRecord record;
    record.uniqueIdentifier = meeting.id();
    record.domainIdentifier = domainIdentifier;
    record.title = title;
    record.displayName = title + " \u2014 " + displayDate(meeting.startedAt, locale, timeZone);
    record.contentDescription = contentDescription(input.summary, lines, duration);
    record.keywords = uniqueIgnoringCase(keywords);
    record.duration = duration;
    record.startDate = meeting.startedAt;
    record.endDate = Date{meeting.startedAt.secondsSince1970 + duration};
    record.textContent = bounded(parts, maxTextContentBytes);
    record.fingerprint = fingerprint(record);
    return record;
}

std::string DesktopSearchRecordBuilder::bounded(const std::vector<std::string>& parts, std::int64_t maxBytes) {
    std::string text;
    for (const std::string& part : parts) {
        const std::int64_t cost = static_cast<std::int64_t>(part.size()) + (text.empty() ? 0 : 1);
        if (static_cast<std::int64_t>(text.size()) + cost > maxBytes) {
            if (text.empty()) {
                return characterPrefixWithinBytes(part, maxBytes);
            }
            break;
        }
        if (!text.empty()) {
            text += '\n';
        }
        text += part;
    }
    return text;
}

std::string DesktopSearchRecordBuilder::fingerprint(const DesktopSearchRecord& record) {
    std::string jsonText;
    try {
        jsonText = fingerprintJSON(record);
    } catch (const json::EncodingError&) {
        // A value JSON cannot hold (a non-finite number, invalid UTF-8):
        // the fingerprint then covers the version alone, as documented.
    }
    return sha256Hex(versionTag() + std::string(unitSeparator) + jsonText);
}

std::string DesktopSearchRecordBuilder::displayDate(Date date, const std::string& locale, const std::string& timeZone) {
    const icu::Locale icuLocale(locale.c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale));
    if (!format) {
        throw std::runtime_error("ICU cannot create a date format");
    }
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    icu::UnicodeString text;
    format->format(date.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string DesktopSearchRecordBuilder::truncatedDescription(std::string_view text) {
    if (text::characterCount(text) <= maxDescriptionCharacters) {
        return std::string(text);
    }
    std::string cut = surfaces::prefixCharacters(text, maxDescriptionCharacters - 1);
    const std::size_t lastSpace = cut.rfind(' ');
    if (lastSpace != std::string::npos) {
        cut.resize(lastSpace);
    }
    return trimmedSpacesAndTabs(text::codePoints(cut)) + "\u2026";
}

} // namespace mirvak
