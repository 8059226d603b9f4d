/*
 * Decides which layers, title and subtitle the main window shows. inputsOf gathers the recorder's
 * state into a plain value, and of applies the rule to it in a fixed order of precedence: a
 * running recording first, then a listed selection, then the new-recording screen, then the
 * archive section. The text helpers turn stored values into what the user reads and have a
 * fallback for blank or unknown ones.
 */
#include "Mirvak/shell/MainWindowMode.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/search/MeetingCollection.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/uchar.h>

#include <memory>

namespace mirvak {

MainWindowMode MainWindowMode::of(const Inputs& inputs, const std::string& locale) {
    MainWindowMode mode;
    const bool selected = inputs.selectedTitle.has_value();
    // Recording outranks everything else: the early return leaves the archive flags false and the
    // subtitle empty even when a meeting is selected.
    if (inputs.recording) {
        mode.meetingLayer = MeetingLayer::recording;
        mode.title = "Recording";
        return mode;
    }
    // With a meeting selected and the archive not presented, the layer exists but archiveVisible
    // is false: the archive is kept built behind the review.
    mode.archiveLayer = inputs.archivePresented || selected;
    mode.archiveVisible = inputs.archivePresented;
    mode.searchField = inputs.archivePresented && (inputs.section.kind == ArchiveSection::Kind::meetings ||
                                                   inputs.section.kind == ArchiveSection::Kind::collection);
    if (selected) {
        mode.meetingLayer = MeetingLayer::review;
        mode.title = meetingTitle(*inputs.selectedTitle);
        if (inputs.selectedStart) {
            mode.subtitle = startSubtitle(*inputs.selectedStart, locale);
        }
    } else if (!inputs.archivePresented) {
        // The new-recording screen uses the same layer as a running recording; only the title
        // tells them apart.
        mode.meetingLayer = MeetingLayer::recording;
        mode.title = "New Recording";
    } else {
        mode.title = sectionTitle(inputs.section, inputs.collectionNames);
    }
    return mode;
}

MainWindowMode::Inputs MainWindowMode::inputsOf(const RecorderStore& store) {
    Inputs inputs;
    inputs.recording = store.isRecording();
    inputs.archivePresented = store.archivePresented();
    inputs.section = store.archiveSection();
    if (const auto& selection = store.selection()) {
        // If the selected id is not listed, selectedTitle stays absent and of treats the window as
        // having no selection.
        for (const ArchiveEntry& entry : store.entries()) {
            if (entry.meeting.id() == *selection) {
                inputs.selectedTitle = entry.meeting.title();
                inputs.selectedStart = entry.meeting.startedAt;
                break;
            }
        }
    }
    for (const MeetingCollection& collection : store.organization().collections.collections) {
        inputs.collectionNames.emplace_back(collection.id, collection.name);
    }
    return inputs;
}

std::string MainWindowMode::sectionTitle(const ArchiveSection& section,
                                         const std::vector<std::pair<std::string, std::string>>& collectionNames) {
    switch (section.kind) {
    case ArchiveSection::Kind::collection:
        for (const auto& [id, name] : collectionNames) {
            if (id == section.payload) {
                return name;
            }
        }
        // Reached when no known collection has the section's id.
        return "Collection";
    case ArchiveSection::Kind::explore:
        return std::string(exploreFeatureTitle(section.feature));
    case ArchiveSection::Kind::dashboard:
        return "Dashboard";
    case ArchiveSection::Kind::meetings:
        return "Meetings";
    case ArchiveSection::Kind::trash:
        return "Trash";
    case ArchiveSection::Kind::collections:
        return "Collections";
    case ArchiveSection::Kind::actionItems:
        return "Action Items";
    case ArchiveSection::Kind::weeklyDigest:
        return "Weekly Digest";
    }
    return {};
}

std::string MainWindowMode::meetingTitle(const std::string& title) {
    // White space and line breaks in the Unicode sense, not only ASCII.
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(title);
    // Both positions count UTF-16 units, and moveIndex32 steps by whole code points, so a
    // surrogate pair is never split. For two spaces, "Plan", a space and a line break the length
    // is 8; begin stops at 2, end goes back from 8 to 6, and "Plan" remains.
    int32_t begin = 0;
    int32_t end = text.length();
    while (begin < end && u_isUWhiteSpace(text.char32At(begin))) {
        begin = text.moveIndex32(begin, 1);
    }
    while (end > begin) {
        // end is one past the last kept character, so the code point before it is the one to test.
        const int32_t previous = text.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(text.char32At(previous))) {
            break;
        }
        end = previous;
    }
    if (begin == end) {
        return "Untitled meeting";
    }
    std::string result;
    text.tempSubStringBetween(begin, end).toUTF8String(result);
    return result;
}

std::string MainWindowMode::startSubtitle(Date start, const std::string& locale) {
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, chosen));
    if (!format) {
        return {};
    }
    icu::UnicodeString text;
    // ICU counts dates in milliseconds since 1970: a start of 90 seconds is passed as 90000.
    format->format(start.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace mirvak
