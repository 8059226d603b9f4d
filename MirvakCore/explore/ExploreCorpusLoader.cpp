#include "MirvakCore/explore/ExploreCorpusLoader.h"

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include <sys/stat.h>

namespace mirvak::ExploreCorpusLoader {
namespace {

void appendTrack(const TranscriptDocument& document, bool mine, std::vector<ExploreUtterance>& result) {
    for (const TranscriptUtterance& utterance : document.utterances) {
        std::string text = text::trimmed(utterance.text);
        if (text.empty() || !std::isfinite(utterance.start)) {
            continue;
        }
        const double end = std::max(std::isfinite(utterance.end) ? utterance.end : utterance.start, utterance.start);
        std::string speaker = othersName;
        if (mine) {
            speaker = yourName;
        } else if (utterance.speaker) {
            if (std::string named = text::trimmed(*utterance.speaker); !named.empty()) {
                speaker = std::move(named);
            }
        }
        result.push_back(ExploreUtterance{utterance.id, document.sourceID, utterance.start, end, std::move(text),
                                          std::move(speaker), mine});
    }
}

} // namespace

std::vector<ExploreUtterance> utterances(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts) {
    std::map<std::string, const TranscriptDocument*> newest;
    for (const TranscriptDocument& document : transcripts) {
        if (document.meetingID == meeting.id()) {
            newest[document.sourceID] = &document;
        }
    }
    auto transcriptOf = [&](const std::string& sourceID) -> const TranscriptDocument* {
        const auto found = newest.find(sourceID);
        return found == newest.end() ? nullptr : found->second;
    };
    auto isMicrophone = [&](const std::string& sourceID) {
        for (const Source& source : meeting.sources) {
            if (source.id == sourceID) {
                return source.kind == "microphone";
            }
        }
        return false;
    };

    const TranscriptDocument* mine = nullptr;
    if (meeting.primaryMic && isMicrophone(*meeting.primaryMic)) {
        mine = transcriptOf(*meeting.primaryMic);
    }
    for (const Source& source : meeting.sources) {
        if (mine == nullptr && source.kind == "microphone") {
            mine = transcriptOf(source.id);
        }
    }

    std::vector<ExploreUtterance> result;
    if (mine != nullptr) {
        appendTrack(*mine, true, result);
    }
    for (const Source& source : meeting.sources) {
        if (source.kind == "microphone" || source.kind == "video") {
            continue;
        }
        if (const TranscriptDocument* document = transcriptOf(source.id)) {
            appendTrack(*document, false, result);
        }
    }
    return result;
}

namespace {

bool fileExists(const std::filesystem::path& file) {
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0;
}

std::optional<SummaryDocument> wholeMeetingSummary(const Meeting& meeting, const std::filesystem::path& directory) {
    std::vector<SummaryDocument> revisions = SummaryArtifacts::loadAll(directory);
    for (auto revision = revisions.rbegin(); revision != revisions.rend(); ++revision) {
        if (revision->meetingID == meeting.id() && !revision->speakerProfileID) {
            return std::move(*revision);
        }
    }
    return std::nullopt;
}

} // namespace

ExploreMeeting load(const Meeting& meeting, const std::filesystem::path& directory, bool analyzesLanguage) {
    (void)analyzesLanguage;
    ExploreMeeting result;
    result.id = meeting.id();
    result.title = meeting.title();
    result.startedAt = meeting.startedAt;
    result.duration = meeting.duration();
    try {
        result.utterances = utterances(meeting, TranscriptArtifacts::loadAll(directory));
    } catch (const std::exception& error) {
        result.problems.push_back(std::string("Transcripts could not be read: ") + error.what());
    }
    try {
        result.summary = wholeMeetingSummary(meeting, directory);
    } catch (const std::exception& error) {
        result.problems.push_back(std::string("Summary could not be read: ") + error.what());
    }
    if (fileExists(directory / MomentArtifacts::fileName)) {
        try {
            result.moments = MomentArtifacts::load(directory, meeting.id());
        } catch (const std::exception& error) {
            result.problems.push_back(std::string("Marked moments could not be read: ") + error.what());
        }
    }
    if (fileExists(directory / ActionItemArtifacts::fileName)) {
        try {
            if (const auto document = ActionItemArtifacts::load(directory, meeting.id())) {
                result.actionItems = document->visibleItems();
            }
        } catch (const std::exception& error) {
            result.problems.push_back(std::string("Action items could not be read: ") + error.what());
        }
    }
    if (meeting.calendarEvent) {
        result.calendarTitle = meeting.calendarEvent->title;
        for (const CalendarAttendee& attendee : meeting.calendarEvent->attendees) {
            if (!attendee.isSelf) {
                result.attendees.push_back(attendee);
            }
        }
    }
    ExploreMeeting::sortUtterances(result.utterances);
    return result;
}

std::string stampNumber(double value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, written.ptr);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string folderStamp(const std::string& name, const std::filesystem::path& directory) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(directory / name, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string entry = entries->path().filename().string();
        if (!entry.empty() && entry.front() != '.') {
            names.push_back(std::move(entry));
        }
    }
    if (error) {
        return {};
    }
    std::sort(names.begin(), names.end());
    std::string result;
    for (const std::string& entry : names) {
        if (!result.empty()) {
            result += ',';
        }
        result += entry;
    }
    return result;
}

std::string fileStamp(const std::string& name, const std::filesystem::path& directory) {
    struct stat status {};
    if (::stat((directory / name).c_str(), &status) != 0) {
        return "-";
    }
    const double seconds =
        static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
    return stampNumber(Date{seconds}.referenceSeconds());
}

std::string fingerprint(const Meeting& meeting, const std::filesystem::path& directory) {
    std::string event;
    if (meeting.calendarEvent) {
        nlohmann::json encoded;
        to_json(encoded, *meeting.calendarEvent);
        try {
            event = json::compact(encoded);
        } catch (const std::exception&) {
            event = meeting.calendarEvent->id;
        }
    }
    return meeting.title() + "|" + event + "|" + stampNumber(meeting.duration()) + "|" +
           std::to_string(meeting.segments.size()) + "|" + folderStamp("transcripts", directory) + "|" +
           folderStamp("summaries", directory) + "|" + fileStamp(std::string(MomentArtifacts::fileName), directory) +
           "|" + fileStamp(std::string(ActionItemArtifacts::fileName), directory);
}

} // namespace mirvak::ExploreCorpusLoader
