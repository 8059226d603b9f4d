/*
 * Turns one meeting's statistics into the texts, colours and bar widths of the Insights section,
 * without touching a widget. The functions depend on their arguments alone; the one thing kept
 * between calls is a per-thread store of ICU number formats, reached through `formatted`.
 * Percentages and the filler rate follow the given locale, while the sentences around them are
 * English. An empty optional tells the caller to leave a piece out, which differs from a measured
 * zero. `speakers` fixes the order that the bar's widths and its spoken description share.
 */
#include "Mirvak/meeting/MeetingInsightsContentRules.h"

#include "Mirvak/catalog/PlaybackTimestamp.h"
#include "Mirvak/meeting/CompactDurationText.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <memory>

namespace mirvak {

namespace {

enum class NumberStyle { percent,
                         oneDecimal };

// Making a number format costs far more than using one: one per locale,
// style and thread.
icu::NumberFormat* numberFormat(NumberStyle style, const std::string& locale) {
    // Being thread-local, the store needs no lock. It owns the formats and never drops one, so a
    // returned pointer stays good until its thread ends, but must not be handed to another thread.
    thread_local std::map<std::pair<int, std::string>, std::unique_ptr<icu::NumberFormat>> formats;
    const auto key = std::make_pair(static_cast<int>(style), locale);
    auto found = formats.find(key);
    if (found == formats.end()) {
        const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberFormat> format(style == NumberStyle::percent
                                                      ? icu::NumberFormat::createPercentInstance(chosen, status)
                                                      : icu::NumberFormat::createInstance(chosen, status));
        // A failure is stored as null as well, so it isn't tried again on each call; `formatted`
        // then falls back to its own text. The status must be checked before the format is used,
        // as ICU may have returned none.
        if (U_FAILURE(status)) {
            format.reset();
        } else if (style == NumberStyle::percent) {
            format->setMaximumFractionDigits(0);
        } else {
            // Both limits are needed: the minimum keeps 2 as "2.0", the maximum cuts longer
            // fractions to one digit.
            format->setMinimumFractionDigits(1);
            format->setMaximumFractionDigits(1);
        }
        found = formats.emplace(key, std::move(format)).first;
    }
    return found->second.get();
}

// Percentages are passed as fractions, because ICU's percent format multiplies by 100 itself. The
// fallback does the same by hand: 0.256 becomes 25.6, is rounded to 26 and reads "26%".
std::string formatted(NumberStyle style, double value, const std::string& locale) {
    icu::NumberFormat* format = numberFormat(style, locale);
    if (!format) {
        const double shown = style == NumberStyle::percent ? std::round(value * 100) : std::round(value * 10) / 10;
        return style == NumberStyle::percent ? std::to_string(static_cast<long long>(shown)) + "%"
                                             : std::to_string(shown);
    }
    icu::UnicodeString text;
    format->format(value, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string times(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " time" : " times");
}

} // namespace

// The two additions are independent; when neither side has a transcript, both are appended.
std::string MeetingInsightsContentRules::note(const MeetingInsights& insights) {
    std::string text = "Calculated on this computer from the transcript. Your microphone is \u201CYou\u201D; meeting "
                       "audio is everyone else.";
    if (!insights.hasMicrophoneTranscript) {
        text += " Your microphone has no transcript, so your share can\u2019t be measured.";
    }
    if (!insights.hasOthersTranscript) {
        text += " Meeting audio has no transcript, so everyone else is missing.";
    }
    return text;
}

std::string MeetingInsightsContentRules::percent(double share, const std::string& locale) {
    return formatted(NumberStyle::percent, share, locale);
}

// A missing share gives no sentence, whereas a measured share of zero still reads as 0%.
std::optional<std::string> MeetingInsightsContentRules::youSpoke(const MeetingInsights& insights,
                                                                 const std::string& locale) {
    if (!insights.yourTalkShare) {
        return std::nullopt;
    }
    return "You spoke " + percent(*insights.yourTalkShare, locale) + " of the time";
}

// Keeps the order of `participants` and drops those who never spoke, so they take neither a
// segment nor a gap in the bar.
std::vector<MeetingInsights::Participant> MeetingInsightsContentRules::speakers(const MeetingInsights& insights) {
    std::vector<MeetingInsights::Participant> list;
    for (const auto& participant : insights.participants) {
        if (participant.talkTime > 0) {
            list.push_back(participant);
        }
    }
    return list;
}

std::vector<double> MeetingInsightsContentRules::segmentWidths(const MeetingInsights& insights, double width) {
    std::vector<double> widths;
    for (const auto& speaker : speakers(insights)) {
        // One point of each segment is given up for the gap after it. A share of 0.002 at 400
        // points would be 0.8 - 1, below zero, so it is held at 0 and the speaker has no visible
        // segment.
        widths.push_back(std::max(0.0, width * speaker.talkShare - 1));
    }
    return widths;
}

std::string MeetingInsightsContentRules::talkShareValue(const MeetingInsights& insights, const std::string& locale) {
    std::string value;
    for (const auto& speaker : speakers(insights)) {
        // The separator goes in front of every entry but the first, as in "You 75%, Guest 25%".
        value += (value.empty() ? "" : ", ") + speaker.name + " " + percent(speaker.talkShare, locale);
    }
    return value;
}

// The palette index is the place among all the others, not among those who spoke. If the second of
// three others is silent, the third still gets index 2, in the table as in the bar. Counting
// speakers alone would shift the colours.
Theme::Rgb MeetingInsightsContentRules::participantColor(const Theme& theme, const MeetingInsights& insights,
                                                         const MeetingInsights::Participant& participant) {
    if (participant.role == MeetingInsights::Role::others) {
        const auto others = insights.others();
        for (std::size_t i = 0; i < others.size(); ++i) {
            if (others[i].id == participant.id) {
                return theme.paletteColor(static_cast<std::int64_t>(i));
            }
        }
    }
    // Reached for anyone whose role isn't `others`, and for a participant whose id isn't found in
    // these insights.
    return theme.accent();
}

// An em dash stands for a pace that couldn't be measured. Otherwise the value is rounded to a
// whole number, halves upward: 142.5 reads "143 wpm".
std::string MeetingInsightsContentRules::pace(const std::optional<double>& wordsPerMinute) {
    if (!wordsPerMinute) {
        return "\u2014";
    }
    return std::to_string(static_cast<long long>(std::round(*wordsPerMinute))) + " wpm";
}

std::string MeetingInsightsContentRules::paceHelp(const std::optional<double>& wordsPerMinute) {
    return wordsPerMinute ? "Words per minute while speaking" : "Not enough speech to measure pace";
}

// The start is formatted by the same call as in `monologuePlayHelp`, so the tile and the button's
// tool tip name the same moment.
std::string MeetingInsightsContentRules::monologueDetail(const MeetingInsights::Monologue& monologue,
                                                         const std::string& locale) {
    return monologue.name + " \u00B7 " + compactDurationText(monologue.duration, locale) + " at " +
           playbackTimestamp(monologue.start, false);
}

std::string MeetingInsightsContentRules::monologuePlayHelp(const MeetingInsights::Monologue& monologue) {
    return "Play the longest monologue from " + playbackTimestamp(monologue.start, false);
}

// Without a microphone transcript the user's questions are unknown, so that half is left out; "You
// asked 0" would look like a measurement.
std::string MeetingInsightsContentRules::questions(const MeetingInsights& insights) {
    if (insights.hasMicrophoneTranscript) {
        return "You asked " + std::to_string(insights.yourQuestions) + " \u00B7 others asked " +
               std::to_string(insights.othersQuestions);
    }
    return "Others asked " + std::to_string(insights.othersQuestions);
}

std::string MeetingInsightsContentRules::interruptions(const MeetingInsights& insights) {
    // An interruption involves both sides, so with one transcript missing neither count would mean
    // anything.
    if (!insights.hasMicrophoneTranscript || !insights.hasOthersTranscript) {
        return "Needs transcripts of both your microphone and meeting audio";
    }
    const MeetingInsights::Participant* you = insights.you();
    // `you()` can return null, which counts as no interruptions. The others are summed: 1 of yours
    // against 2 and 3 of theirs reads "1 time" and "5 times".
    const std::int64_t yours = you ? you->interruptions : 0;
    std::int64_t theirs = 0;
    for (const auto& participant : insights.others()) {
        theirs += participant.interruptions;
    }
    return "You started over others " + times(yours) + " \u00B7 others started over you " + times(theirs);
}

std::optional<std::string> MeetingInsightsContentRules::silence(const MeetingInsights& insights,
                                                                const std::string& locale) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // durations, before the division below. With 90 seconds of silence in 600 recorded, the text
    // says 15%.
    if (!(insights.recordedDuration > 0)) {
        return std::nullopt;
    }
    std::string text =
        percent(insights.silenceDuration / insights.recordedDuration, locale) + " of recorded time had no speech";
    // Pauses under a second in total aren't worth a mention.
    if (insights.gapDuration >= 1) {
        text += " (" + compactDurationText(insights.gapDuration, locale) + " of pauses excluded)";
    }
    return text;
}

// Fillers per hundred of the user's words: 3 in 120 give 3 * 100 / 120 = 2.5. With no words there
// is nothing to divide by, and with no fillers the section already says so in a sentence of its
// own, so both cases give no rate.
std::optional<std::string> MeetingInsightsContentRules::fillerRate(const MeetingInsights& insights,
                                                                   const std::string& locale) {
    const std::int64_t fillers = insights.yourFillerCount();
    if (insights.yourWords < 1 || fillers < 1) {
        return std::nullopt;
    }
    // The casts come before the arithmetic; whole-number division would lose the decimal that is
    // shown.
    const double rate = static_cast<double>(fillers) * 100.0 / static_cast<double>(insights.yourWords);
    return formatted(NumberStyle::oneDecimal, rate, locale) + " per 100 words";
}

std::string MeetingInsightsContentRules::chipName(const MeetingInsights::Filler& filler) {
    return filler.word + ", " + std::to_string(filler.count) + " times";
}

} // namespace mirvak
