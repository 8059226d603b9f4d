#include "MirvakCore/surfaces/MCPArchiveReader.h"

#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/artifacts/ActionItemExtractor.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/platform/RegexCache.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/surfaces/MCPText.h"
#include "MirvakCore/surfaces/SurfaceText.h"

#include <set>

#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace mirvak {
namespace {

bool isFinished(SessionState state) {
    return state == SessionState::finalized || state == SessionState::incomplete;
}

bool hasLetterOrDigit(std::string_view text) {
    for (const char32_t c : text::codePoints(text)) {
        if (u_isalnum(static_cast<UChar32>(c))) {
            return true;
        }
    }
    return false;
}

void addParticipants(const Meeting& meeting, const ExploreMeeting& analysed, MCPAnalysedMeeting& result) {
    std::vector<std::string> names;
    if (const auto& event = meeting.calendarEvent) {
        std::vector<const CalendarAttendee*> people;
        if (event->organizer) {
            people.push_back(&*event->organizer);
        }
        for (const CalendarAttendee& attendee : event->attendees) {
            people.push_back(&attendee);
        }
        for (const CalendarAttendee* person : people) {
            if (person->isSelf) {
                continue;
            }
            const bool named = person->name && !person->name->empty();
            const bool mailed = person->email && !person->email->empty();
            names.push_back(named ? *person->name : mailed ? *person->email
                                                           : "Attendee");
            if (named && mailed && *person->name != *person->email) {
                names.push_back(*person->email);
            }
        }
    }
    for (const auto& [speaker, seconds] : analysed.talkTime()) {
        if (speaker != "You" && speaker != "Others") {
            names.push_back(speaker);
        }
    }
    std::set<std::string> seen;
    for (std::string& name : names) {
        std::string folded = mcp::folded(name);
        if (seen.insert(folded).second) {
            result.participants.push_back(std::move(name));
            result.foldedParticipants.push_back(std::move(folded));
        }
    }
}

} // namespace

MCPArchiveReader::MCPArchiveReader(std::filesystem::path root) : view_(std::move(root)) {}

std::vector<MCPMeetingEntry> MCPArchiveReader::entries(const MCPSettings& settings) {
    view_.refresh();
    const std::vector<std::shared_ptr<const MeetingCollection>>* collections = nullptr;
    try {
        collections = &view_.collections();
    } catch (...) {
        if (!settings.excludedCollectionIDs.empty()) {
            throw; // nothing of an excluded collection may show while the collections cannot be read
        }
    }
    std::set<std::string, std::less<>> excluded;
    if (collections != nullptr && !settings.excludedCollectionIDs.empty()) {
        const std::set<std::string, std::less<>> excludedCollections(settings.excludedCollectionIDs.begin(),
                                                                     settings.excludedCollectionIDs.end());
        for (const auto& collection : *collections) {
            if (excludedCollections.count(collection->id) != 0) {
                excluded.insert(collection->meetingIDs.begin(), collection->meetingIDs.end());
            }
        }
    }
    std::vector<MCPMeetingEntry> result;
    result.reserve(view_.meetings().size());
    for (const auto& stored : view_.meetings()) {
        const Meeting& meeting = stored->meeting;
        if (!isFinished(meeting.state) || (!excluded.empty() && excluded.count(meeting.id()) != 0)) {
            continue;
        }
        MCPMeetingEntry entry{stored, {}};
        if (collections != nullptr) {
            if (const auto member = view_.memberships().find(meeting.id()); member != view_.memberships().end()) {
                entry.collections = member->second;
            }
        }
        result.push_back(std::move(entry));
    }
    return result;
}

std::shared_ptr<const MCPAnalysedMeeting> MCPArchiveReader::exploreMeeting(const MCPMeetingEntry& entry) {
    const std::string& fingerprint = view_.fingerprint(*entry.stored);
    const std::string& id = entry.meeting().id();
    if (const auto cached = cache_.find(id); cached != cache_.end() && cached->second.first == fingerprint) {
        return cached->second.second;
    }
    auto analysed = std::make_shared<MCPAnalysedMeeting>();
    analysed->meeting = ExploreCorpusLoader::load(entry.meeting(), entry.directory(), false);
    analysed->foldedLines.reserve(analysed->meeting.utterances.size());
    for (const ExploreUtterance& utterance : analysed->meeting.utterances) {
        analysed->foldedLines.push_back(mcp::folded(utterance.text));
    }
    addParticipants(entry.meeting(), analysed->meeting, *analysed);
    ++exploreLoads_;
    std::shared_ptr<const MCPAnalysedMeeting> shared = std::move(analysed);
    cache_[id] = {fingerprint, shared};
    return shared;
}

MCPArchiveReader::ActionItems MCPArchiveReader::actionItems(const MCPMeetingEntry& entry, Date now) {
    const std::filesystem::path& folder = entry.directory();
    struct stat status {};
    if (::lstat((folder / ActionItemArtifacts::fileName).c_str(), &status) == 0) {
        if (const auto document = ActionItemArtifacts::load(folder, entry.meeting().id())) {
            return {document->visibleItems(), true};
        }
    }
    const std::vector<TranscriptDocument> revisions =
        ActionItemExtractor::latestRevisions(TranscriptArtifacts::loadAll(folder), entry.meeting());
    return {ActionItemExtractor::extract(revisions, entry.meeting(), now), false};
}

std::vector<std::string> MCPArchiveReader::visibleNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string name = entries->path().filename().string();
        if (!name.empty() && name.front() != '.') {
            names.push_back(std::move(name));
        }
    }
    if (error) {
        return {};
    }
    mcp::sortCanonically(names);
    return names;
}

std::vector<std::string> MCPArchiveReader::queryTokens(std::string_view text) {
    const std::string head = surfaces::prefixCharacters(text, 500);
    const icu::UnicodeString searched =
        icu::UnicodeString::fromUTF8(icu::StringPiece(head.data(), static_cast<int32_t>(head.size())));
    std::vector<std::string> tokens;
    for (const std::vector<RegexMatch>& groups : allRegexMatchGroups(R"re("([^"]+)"|([^\s"]+))re", searched)) {
        const RegexMatch& phrase = groups.size() > 1 ? groups[1] : RegexMatch{-1, -1};
        const RegexMatch& word = groups.size() > 2 ? groups[2] : RegexMatch{-1, -1};
        const RegexMatch& taken = phrase.start >= 0 ? phrase : word;
        if (taken.start < 0 || taken.end > searched.length() || taken.end < taken.start) {
            continue;
        }
        std::string piece;
        searched.tempSubStringBetween(taken.start, taken.end).toUTF8String(piece);
        std::string token = text::trimmed(mcp::folded(piece));
        if (hasLetterOrDigit(token)) {
            tokens.push_back(std::move(token));
        }
    }
    return tokens;
}

} // namespace mirvak
