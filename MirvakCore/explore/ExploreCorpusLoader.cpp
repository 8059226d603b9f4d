#include "MirvakCore/explore/ExploreCorpusLoader.h"

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/analytics/MeetingInsightsInput.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/WorkerPool.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unicode/uchar.h>

namespace mirvak::ExploreCorpusLoader {
namespace {

// The meeting's one copy of a speaker's label.
SharedText label(std::vector<SharedText>& known, std::string speaker) {
    for (const SharedText& one : known) {
        if (one == speaker) {
            return one;
        }
    }
    return known.emplace_back(std::move(speaker));
}

void appendTrack(const MeetingInsightsInput::Track& track, std::vector<SharedText>& labels,
                 std::vector<ExploreUtterance>& result) {
    const bool mine = track.role == MeetingInsights::Role::you;
    // One copy of the source's id for all of its lines.
    const SharedText source(track.sourceID);
    for (const TranscriptUtterance& utterance : track.utterances) {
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
        result.push_back(ExploreUtterance{utterance.id, source, utterance.start, end, std::move(text),
                                          label(labels, std::move(speaker)), mine});
    }
}

} // namespace

std::vector<ExploreUtterance> utterances(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts) {
    const MeetingInsightsInput input = MeetingInsightsInput::of(meeting, transcripts);
    // Sized once: a library's meetings stay in memory as long as Explore
    // does, and a vector grown by doubling keeps up to half its room unused.
    std::size_t count = 0;
    for (const MeetingInsightsInput::Track& track : input.tracks) {
        count += track.utterances.size();
    }
    std::vector<ExploreUtterance> result;
    result.reserve(count);
    std::vector<SharedText> labels;
    for (const MeetingInsightsInput::Track& track : input.tracks) {
        appendTrack(track, labels, result);
    }
    return result;
}

namespace {

bool fileExists(const std::filesystem::path& file) {
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0;
}

// Every revision of the meeting that can be read, oldest first (by
// creation time, then id). One unreadable revision costs only itself: the
// meeting's other tracks are still read. The first failure, of the listing
// or of a revision, is returned for the meeting's problem line.
std::vector<TranscriptDocument> readableTranscripts(const std::filesystem::path& directory,
                                                    std::optional<std::string>& failure) {
    std::vector<TranscriptDocument> documents;
    std::vector<std::string> ids;
    try {
        ids = TranscriptArtifacts::revisionIDs(directory);
    } catch (const std::exception& error) {
        failure = describe(error);
        return documents;
    }
    for (const std::string& id : ids) {
        try {
            if (std::optional<TranscriptDocument> document = TranscriptArtifacts::loadRevision(id, directory)) {
                documents.push_back(std::move(*document));
            }
        } catch (const std::exception& error) {
            if (!failure) {
                failure = describe(error);
            }
        }
    }
    std::stable_sort(documents.begin(), documents.end(), [](const auto& a, const auto& b) {
        if (a.createdAt.secondsSince1970 != b.createdAt.secondsSince1970) {
            return a.createdAt.secondsSince1970 < b.createdAt.secondsSince1970;
        }
        return a.id < b.id;
    });
    return documents;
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

namespace {

// An address as calendars may write it for one person: any letter case,
// with or without a "mailto:" in front.
std::string addressKey(const std::optional<std::string>& email) {
    std::string key = email ? text::trimmed(*email) : std::string();
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    constexpr std::string_view scheme = "mailto:";
    if (key.starts_with(scheme)) {
        key.erase(0, scheme.size());
    }
    return key;
}

std::string nameKey(const std::optional<std::string>& name) {
    return name ? KeywordTrackers::fold(text::trimmed(*name)) : std::string();
}

// The organiser as the attendee list may hold her: by address where both
// have one, else by name.
struct OrganizerMatch {
    std::string address;
    std::string name;

    bool matches(const CalendarAttendee& attendee) const {
        const std::string other = addressKey(attendee.email);
        if (!address.empty() && !other.empty()) {
            return address == other;
        }
        return !name.empty() && name == nameKey(attendee.name);
    }
};

} // namespace

std::vector<CalendarAttendee> eventPeople(const CalendarEvent& event) {
    std::vector<CalendarAttendee> people;
    people.reserve(event.attendees.size() + 1);
    std::optional<CalendarAttendee> organizer = event.organizer;
    if (organizer && organizer->isSelf) {
        organizer.reset();
    }
    const OrganizerMatch match =
        organizer ? OrganizerMatch{addressKey(organizer->email), nameKey(organizer->name)} : OrganizerMatch{};
    for (const CalendarAttendee& attendee : event.attendees) {
        const bool isOrganizer = organizer && match.matches(attendee);
        if (!attendee.isSelf) {
            people.push_back(attendee);
            // Listed by address only, she is still known by the name the
            // organiser field gives her.
            if (isOrganizer && text::trimmed(attendee.name.value_or("")).empty() && organizer->name) {
                people.back().name = organizer->name;
            }
        }
        if (isOrganizer) {
            organizer.reset();
        }
    }
    if (organizer) {
        people.push_back(std::move(*organizer));
    }
    return people;
}

ExploreMeeting load(const Meeting& meeting, const std::filesystem::path& directory, bool analyzesLanguage) {
    ExploreMeeting result;
    result.id = meeting.id();
    result.title = meeting.title();
    result.startedAt = meeting.startedAt;
    result.duration = meeting.duration();
    std::optional<std::string> transcriptFailure;
    result.utterances = utterances(meeting, readableTranscripts(directory, transcriptFailure));
    if (transcriptFailure) {
        result.problems.push_back("Transcripts could not be read: " + *transcriptFailure);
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
        result.attendees = eventPeople(*meeting.calendarEvent);
    }
    return ExploreMeeting::make(std::move(result),
                                analyzesLanguage ? std::nullopt : std::optional<ExploreFeatures>(ExploreFeatures{}));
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
    const std::string event = meeting.calendarEvent ? meeting.calendarEvent->identity() : std::string();
    return meeting.title() + "|" + event + "|" + stampNumber(meeting.duration()) + "|" +
           std::to_string(meeting.segments.size()) + "|" + folderStamp("transcripts", directory) + "|" +
           folderStamp("summaries", directory) + "|" + fileStamp(std::string(MomentArtifacts::fileName), directory) +
           "|" + fileStamp(std::string(ActionItemArtifacts::fileName), directory);
}

namespace {

// Fewer reads than this run on the calling thread: starting threads (each
// loading its own language fingerprints) would cost more than it saves
// when one new meeting joins a warm corpus.
constexpr std::size_t smallestParallelRead = 16;

// One finished session of a build.
struct Work {
    const Session* session = nullptr;
    std::string fingerprint;
    // The cache's meeting when the fingerprint matched, else the one read.
    ExploreCorpus::MeetingPointer meeting;
    bool fromCache = false;
    bool cancelled = false;
};

// Whether a meeting read earlier still has what `load` takes from the
// manifest itself beside the fingerprint: the start, and the linked event's
// title and people. The fingerprint names the event only by its identity
// and leaves out the start, so an event renamed or a start corrected in the
// manifest would otherwise keep the meeting of the old one.
bool agreesWithManifest(const ExploreMeeting& meeting, const Meeting& manifest) {
    if (meeting.startedAt.secondsSince1970 != manifest.startedAt.secondsSince1970) {
        return false;
    }
    if (!manifest.calendarEvent) {
        return !meeting.calendarTitle && meeting.attendees.empty();
    }
    if (meeting.calendarTitle != manifest.calendarEvent->title) {
        return false;
    }
    return meeting.attendees == eventPeople(*manifest.calendarEvent);
}

// Whether a cache entry still stands for this session's folder and manifest.
bool isCurrent(const CacheEntry& entry, const Work& item) {
    return entry.meeting && entry.fingerprint == item.fingerprint &&
           agreesWithManifest(*entry.meeting, item.session->meeting);
}

unsigned threadCount(unsigned asked, std::size_t jobs) {
    unsigned threads = asked > 0 ? asked : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(jobs, 1)));
}

// Runs `job(i)` for every i below `count` on `threads` threads of a pool
// (on the calling thread when one is enough) and rethrows the first
// failure once all have finished.
void runEach(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job) {
    if (threads <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            job(i);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    {
        WorkerPool pool(static_cast<int>(threads));
        for (unsigned t = 0; t < threads; ++t) {
            pool.submit([&](std::stop_token) {
                for (std::size_t i = next++; i < count; i = next++) {
                    try {
                        job(i);
                    } catch (...) {
                        const std::lock_guard lock(failureMutex);
                        if (!failure) {
                            failure = std::current_exception();
                        }
                    }
                }
            });
        }
        pool.shutDown();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

ExploreCorpus::MeetingPointer read(const Session& session, bool analyzesLanguage) {
    return std::make_shared<const ExploreMeeting>(load(session.meeting, session.directory, analyzesLanguage));
}

} // namespace

ExploreCorpus corpus(const std::vector<Session>& sessions, Cache& cache, bool analyzesLanguage, std::stop_token stop,
                     unsigned threads) {
    // The taggers a build on many threads made would otherwise stay in
    // memory, idle, until the next build.
    struct ReleaseSpareTaggers {
        ~ReleaseSpareTaggers() { ExploreLanguage::releaseSpareTaggers(); }
    } releaseSpareTaggers;
    std::vector<Work> work;
    for (const Session& session : sessions) {
        if (isStopped(session.meeting.state)) {
            work.push_back(Work{&session, {}, nullptr, false, false});
        }
    }

    // Fingerprints, and the meetings the cache already holds.
    const Cache& before = cache;
    runEach(work.size(), threadCount(threads, work.size()), [&](std::size_t i) {
        Work& item = work[i];
        if (stop.stop_requested()) {
            item.cancelled = true;
            return;
        }
        item.fingerprint = fingerprint(item.session->meeting, item.session->directory);
        const auto found = before.find(item.session->meeting.id());
        if (found != before.end() && isCurrent(found->second, item)) {
            item.meeting = found->second.meeting;
            item.fromCache = true;
        }
    });
    if (std::any_of(work.begin(), work.end(), [](const Work& item) { return item.cancelled; })) {
        throw CancellationError();
    }

    // The meetings to read again.
    std::vector<Work*> reads;
    for (Work& item : work) {
        if (!item.fromCache) {
            reads.push_back(&item);
        }
    }
    const unsigned readThreads = reads.size() < smallestParallelRead ? 1 : threadCount(threads, reads.size());
    runEach(reads.size(), readThreads, [&](std::size_t i) {
        Work& item = *reads[i];
        if (stop.stop_requested()) {
            item.cancelled = true;
            return;
        }
        item.meeting = read(*item.session, analyzesLanguage);
    });
    if (std::any_of(reads.begin(), reads.end(), [](const Work* item) { return item->cancelled; })) {
        for (const Work* item : reads) {
            if (item->meeting) {
                cache[item->session->meeting.id()] = CacheEntry{item->fingerprint, item->meeting};
            }
        }
        throw CancellationError();
    }

    // In session order, as one thread would: a later session of an id met
    // before compares with what the earlier one stored.
    std::vector<ExploreCorpus::MeetingPointer> meetings;
    std::vector<std::string> problems;
    std::set<std::string> seen;
    meetings.reserve(work.size());
    for (Work& item : work) {
        const Meeting& manifest = item.session->meeting;
        CacheEntry& entry = cache[manifest.id()];
        if (!isCurrent(entry, item)) {
            if (seen.contains(manifest.id()) && item.fromCache) {
                // The pointer came from the entry an earlier session of
                // this id has replaced since.
                item.meeting = read(*item.session, analyzesLanguage);
            }
            entry = CacheEntry{item.fingerprint, item.meeting};
        }
        seen.insert(manifest.id());
        for (const std::string& problem : entry.meeting->problems) {
            problems.push_back(manifest.title() + ": " + problem);
        }
        meetings.push_back(entry.meeting);
    }
    std::erase_if(cache, [&](const auto& entry) { return !seen.contains(entry.first); });
    return ExploreCorpus(std::move(meetings), std::move(problems));
}

ExploreCorpus corpus(const std::vector<Session>& sessions) {
    Cache cache;
    return corpus(sessions, cache, true);
}

bool isPlaceholderSpeaker(std::string_view label) {
    const std::string folded = KeywordTrackers::fold(label);
    if (folded.empty() || folded == KeywordTrackers::fold(othersName) || folded == KeywordTrackers::fold(yourName)) {
        return true;
    }
    const auto isLabel = [](std::string_view word) {
        return std::find(placeholderLabels.begin(), placeholderLabels.end(), word) != placeholderLabels.end();
    };
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0; at <= folded.size();) {
        const std::size_t space = std::min(folded.find(' ', at), folded.size());
        if (space > at) {
            pieces.push_back(std::string_view(folded).substr(at, space - at));
        }
        at = space + 1;
    }
    if (isLabel(pieces.empty() ? std::string_view(folded) : pieces.front())) {
        return true;
    }
    const std::u32string points = text::codePoints(folded);
    const auto trimmedAway = [](char32_t c) {
        const auto point = static_cast<UChar32>(c);
        return u_isdigit(point) || u_isUWhiteSpace(point) || u_ispunct(point);
    };
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && trimmedAway(points[begin])) {
        ++begin;
    }
    while (end > begin && trimmedAway(points[end - 1])) {
        --end;
    }
    if (isLabel(text::utf8(std::u32string_view(points).substr(begin, end - begin)))) {
        return true;
    }
    return std::find(pieces.begin(), pieces.end(), "speakers") != pieces.end();
}

} // namespace mirvak::ExploreCorpusLoader
