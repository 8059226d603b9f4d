/*
 * Keeps a local copy of a remote account's calendars and answers event queries from it. A query
 * starts one background run per calendar, or joins the one going, which fetches pages, merges them
 * into the stored stream and saves the file; the answer is then cut from the store, so a failed
 * run can still yield older events. mutex_ guards the cache, the state and the table of runs, and
 * is not held during requests. saveMutex_ guards the file and is taken before mutex_, so it must
 * not be requested while mutex_ is held.
 */
#include "MirvakCore/calendar/RemoteCalendarSource.h"

#include "MirvakCore/calendar/CalendarProviderDecoder.h"
#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/calendar/CalendarServiceHosts.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/DocumentLimits.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/GoogleEndpoints.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/QueryItem.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {
namespace {

using Json = nlohmann::json;
using Kind = CalendarServiceError::Kind;
namespace fs = std::filesystem;

constexpr std::string_view googleListingPath = "/calendar/v3/users/me/calendarList";
// Graph gives event times in the zone named by this Prefer value, so its answers come in UTC
// whatever the mailbox's own zone is.
constexpr std::string_view preferHeader = "outlook.timezone=\"UTC\"";

// A value of another type counts as missing, so a strange member in a provider's answer skips one
// item or ends the paging instead of throwing.
std::optional<std::string> text(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// The member when it is an array of objects only; else nothing.
const Json* objectList(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) {
        return nullptr;
    }
    // One entry that is not an object discards the whole list; callers then treat the page as
    // having no items but still follow its links. The returned pointer leads into `object`, so the
    // page must outlive it.
    for (const Json& entry : *found) {
        if (!entry.is_object()) {
            return nullptr;
        }
    }
    return &*found;
}

// `text` must be an address that parses, since the result is dereferenced unchecked. That holds
// for constant hosts and paths with percent-encoded ids, but provider links go through Url::parse
// and a test instead.
Url fixedURL(std::string_view text) {
    return *Url::parse(text);
}

// Creates the missing folders of `folder`, each owner-only; existing ones
// stay as they are.
void createFolders(const fs::path& folder) {
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    if (fs::is_directory(folder, error)) {
        return;
    }
    // Parents come first: with only "a" present, "a/b/c" makes "a/b" and then "a/b/c". The
    // recursion ends at an existing folder or an empty path. EEXIST is accepted because another
    // process may make the folder between the test and mkdir.
    createFolders(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw PosixError(errno, folder.string(), "Create the calendar cache folder");
    }
}

// Rethrowing is the way to learn the type behind an exception_ptr. `error` must not be null.
bool isKind(const std::exception_ptr& error, Kind kind) {
    try {
        std::rethrow_exception(error);
    } catch (const CalendarServiceError& failure) {
        return failure.kind() == kind;
    } catch (...) {
        return false;
    }
}

} // namespace

RemoteCalendarSource::RemoteCalendarSource(CalendarProvider provider, std::shared_ptr<CalendarOAuthClient> oauth,
                                           std::shared_ptr<CalendarHTTPClient> http,
                                           std::optional<std::filesystem::path> cacheURL, SystemLog log)
    : provider_(provider), oauth_(std::move(oauth)), http_(std::move(http)), cacheURL_(std::move(cacheURL)),
      log_(std::move(log)) {}

// The runs use `this`, so they must end before the members go. All are told to stop before the
// first wait, so that they wind down together. The table is copied because a run needs mutex_ to
// store its result: waiting with the lock held would deadlock.
RemoteCalendarSource::~RemoteCalendarSource() {
    std::vector<SyncTask> tasks;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, task] : syncTasks_) {
            tasks.push_back(task);
        }
    }
    for (const SyncTask& task : tasks) {
        task.stop->request_stop();
    }
    for (const SyncTask& task : tasks) {
        task.result.wait();
    }
}

// The text of the latest failure from a listing or an event query. It stays until the next
// `events` call with at least one calendar clears it.
std::optional<std::string> RemoteCalendarSource::syncProblem() {
    std::lock_guard lock(mutex_);
    return lastProblem_;
}

CalendarAuthorization RemoteCalendarSource::authorizationState() {
    std::lock_guard lock(mutex_);
    return state_;
}

// Asks the user nothing and contacts no server; it reports the state that earlier calls left.
CalendarAuthorization RemoteCalendarSource::requestAccess() {
    return authorizationState();
}

std::string_view RemoteCalendarSource::apiHost() const {
    return isGoogle() ? google::apiHost : CalendarServiceHosts::microsoftGraph;
}

Url RemoteCalendarSource::eventsURL(const std::string& calendarID) const {
    // The id becomes one path segment. Unencoded, a "#" in it would start a fragment and a "/"
    // would split the path.
    const std::string encoded = percentEncoded(calendarID);
    if (isGoogle()) {
        return fixedURL("https://" + std::string(apiHost()) + "/calendar/v3/calendars/" + encoded + "/events");
    }
    return fixedURL("https://" + std::string(apiHost()) + "/v1.0/me/calendars/" + encoded + "/calendarView/delta");
}

Url RemoteCalendarSource::url(const Url& base, const Query& query) {
    std::string text = base.absoluteString();
    // The query replaces the one in `base` rather than adding to it: "/events?a=1" with b=2 gives
    // "/events?b=2". Without "?" or "#" the find gives npos and the whole text stays.
    text = text.substr(0, text.find_first_of("?#"));
    if (!query.empty()) {
        text += '?' + QueryItem::encodedQuery(query);
    }
    return *Url::parse(text);
}

std::string RemoteCalendarSource::timeBound(Date date) {
    return date.iso8601();
}

// MARK: - Listing

std::vector<CalendarSelection> RemoteCalendarSource::calendars() {
    {
        std::lock_guard lock(mutex_);
        loadCacheIfNeeded();
    }
    // Pages gather here and replace the stored list only after the last one, so a failure on a
    // later page leaves the earlier list whole.
    std::vector<CalendarSelection> result;
    try {
        const std::string host(apiHost());
        const Url listing = fixedURL("https://" + host + std::string(googleListingPath));
        std::optional<Url> next = isGoogle() ? url(listing, {{"maxResults", "250"}})
                                             : fixedURL("https://" + host + "/v1.0/me/calendars?$select=id,name&$top=100");
        int pages = 0;
        while (next) {
            const Json page = fetchJSON(*next, false);
            if (const Json* items = objectList(page, isGoogle() ? "items" : "value")) {
                for (const Json& item : *items) {
                    auto id = text(item, "id");
                    if (!id) {
                        continue;
                    }
                    result.push_back({std::move(*id), text(item, isGoogle() ? "summary" : "name").value_or("Calendar")});
                }
            }
            next.reset();
            if (const auto token = isGoogle() ? text(page, "nextPageToken") : std::nullopt) {
                next = url(listing, {{"maxResults", "250"}, {"pageToken", *token}});
            } else if (const auto link = text(page, "@odata.nextLink")) {
                next = Url::parse(*link);
            }
            // Counted only when another page follows, so at most pageLimit pages are read: with a
            // limit of 3, a list that ends on its third page passes, and one that names a fourth
            // fails. This ends a chain of links that leads back to itself.
            if (next && ++pages >= pageLimit) {
                throw CalendarServiceError(Kind::invalidResponse);
            }
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        recordProblemLocked(std::current_exception());
        // A passing failure such as a lost connection is hidden behind the last known list, and
        // syncProblem still tells of it. When the account must be connected again the error goes
        // through, so that the caller can act on it.
        if (!cache_.calendars.empty() && state_ != CalendarAuthorization::reconnect) {
            return cache_.calendars;
        }
        throw;
    }
    {
        std::lock_guard lock(mutex_);
        cache_.calendars = result;
        state_ = CalendarAuthorization::authorized;
    }
    saveCache();
    return result;
}

// MARK: - Events

std::vector<CalendarEvent> RemoteCalendarSource::events(Date start, Date end,
                                                        const std::set<std::string>& calendarIDs) {
    const Interval interval = Interval::between(start, end);
    {
        std::lock_guard lock(mutex_);
        loadCacheIfNeeded();
        if (calendarIDs.empty()) {
            return {};
        }
        // Cleared once per query and not per calendar, so that a success later in the loop does
        // not hide the failure of an earlier calendar.
        lastProblem_.reset();
    }
    std::exception_ptr firstError;
    // A std::set is already in ascending byte order.
    for (const std::string& calendarID : calendarIDs) {
        SyncTask task;
        bool started = false;
        {
            std::lock_guard lock(mutex_);
            // A second caller for the same calendar shares the run already going. Two runs side by
            // side would start from the same cursor and overwrite each other's stream.
            if (const auto found = syncTasks_.find(calendarID); found != syncTasks_.end()) {
                task = found->second;
            } else {
                task.stop = std::make_shared<std::stop_source>();
                task.serial = ++taskSerial_;
                // Started with mutex_ held, so the run is in the table before it can touch the
                // store: its first step, reading the stored stream, waits for this lock. The
                // lambda copies the id and the interval, so nothing in it refers to this call's
                // locals.
                task.result = std::async(std::launch::async, [this, calendarID, interval, token = task.stop->get_token()] {
                                  syncStream(calendarID, interval, false, token);
                              }).share();
                syncTasks_.emplace(calendarID, task);
                started = true;
            }
        }
        std::exception_ptr failure;
        try {
            // Waits without mutex_, which the run needs to finish. Being a shared future, it gives
            // the same failure to each caller that joined.
            task.result.get();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        if (started) {
            // Only the caller that started the run removes it, and the serial confirms that the
            // entry is still that run and not a newer one under the same id.
            if (const auto found = syncTasks_.find(calendarID);
                found != syncTasks_.end() && found->second.serial == task.serial) {
                syncTasks_.erase(found);
            }
        }
        if (failure) {
            recordProblemLocked(failure);
            // The loop goes on after a failure, so one broken calendar does not keep the others
            // from being refreshed.
            if (!firstError) {
                firstError = failure;
            }
        } else {
            state_ = CalendarAuthorization::authorized;
        }
    }
    std::vector<CalendarEvent> collected;
    {
        std::lock_guard lock(mutex_);
        collected = storedEvents(interval, calendarIDs);
    }
    // The failure is thrown only when there is nothing to show. If the second of three calendars
    // is rate limited, its older stored events come back with the fresh ones of the other two, and
    // syncProblem carries the reason.
    if (firstError && collected.empty()) {
        std::rethrow_exception(firstError);
    }
    return collected;
}

std::vector<CalendarEvent> RemoteCalendarSource::cachedEvents(Date start, Date end,
                                                              const std::set<std::string>& calendarIDs) {
    std::lock_guard lock(mutex_);
    // Makes no request, but the first use may read the cache file, with mutex_ held.
    loadCacheIfNeeded();
    return storedEvents(Interval::between(start, end), calendarIDs);
}

// The caller holds mutex_. Events come grouped by calendar in id order, not by time, and a meeting
// stored in two calendars appears twice.
std::vector<CalendarEvent> RemoteCalendarSource::storedEvents(Interval interval,
                                                              const std::set<std::string>& calendarIDs) const {
    std::vector<CalendarEvent> collected;
    const Date end = interval.end();
    for (const std::string& calendarID : calendarIDs) {
        const auto found = cache_.streams.find(calendarID);
        if (found == cache_.streams.end()) {
            continue;
        }
        for (const CalendarEvent& event : found->second.events) {
            // Overlap with both ends open: for a window of 100 to 200, an event from 50 to 100 and
            // one from 200 to 210 are out, while one from 199 to 250 is in.
            if (event.start < end && event.end > interval.start) {
                collected.push_back(event);
            }
        }
    }
    return collected;
}

// The order matters: stop the runs, wait for them, empty the memory, then delete the file. A run
// still going could otherwise store its stream or write the file again after the removal.
void RemoteCalendarSource::removeCache() {
    std::vector<SyncTask> tasks;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, task] : syncTasks_) {
            tasks.push_back(task);
        }
    }
    for (const SyncTask& task : tasks) {
        task.stop->request_stop();
    }
    for (const SyncTask& task : tasks) {
        task.result.wait();
    }
    {
        std::lock_guard lock(mutex_);
        cache_ = RemoteCalendarCache{};
        // Counts as loaded, so that a later query does not read back the old file if deleting it
        // fails.
        loaded_ = true;
    }
    if (!cacheURL_) {
        return;
    }
    std::lock_guard save(saveMutex_);
    if (::unlink(cacheURL_->c_str()) != 0 && errno != ENOENT) {
        throw PosixError(errno, cacheURL_->string(), "Remove the calendar cache");
    }
}

// MARK: - Synchronisation

void RemoteCalendarSource::syncStream(const std::string& calendarID, Interval interval, bool reset,
                                      std::stop_token stop) {
    try {
        readStream(calendarID, interval, reset, stop);
    } catch (const CalendarServiceError& error) {
        // Retried once: a second expiry comes from a read that sent no cursor, so another attempt
        // would change nothing and the error goes to the caller.
        if (error.kind() != Kind::syncExpired || reset) {
            throw;
        }
        // The cursor expired: start again from nothing, for the window the
        // caller asked for rather than the stored one.
        readStream(calendarID, interval, true, stop);
    }
}

void RemoteCalendarSource::readStream(const std::string& calendarID, Interval interval, bool reset,
                                      std::stop_token stop) {
    std::optional<RemoteCalendarCache::Stream> stored;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = cache_.streams.find(calendarID); found != cache_.streams.end()) {
            stored = found->second;
        }
    }
    // The stored window is kept when it covers the one asked for. With days 0 to 30 stored, a
    // query for 5 to 10 refreshes 0 to 30; one for 25 to 40 is not covered, so the stream is read
    // anew for 25 to 40 and replaces the old one.
    const bool reused = !reset && stored && stored->interval.contains(interval);
    const Interval window = reused ? stored->interval : interval;
    std::unordered_map<std::string, CalendarEvent> byID;
    std::optional<std::string> storedCursor;
    // The old events are loaded only along with a cursor, because the provider then sends just the
    // changes to them. Without one the map starts empty, so events deleted at the provider are
    // gone after the full read.
    if (reused && stored->cursor) {
        storedCursor = stored->cursor;
        byID.reserve(stored->events.size());
        for (const CalendarEvent& event : stored->events) {
            // Changes below are keyed by the item's "id", so the merge relies on event.id holding
            // that same value.
            byID.insert_or_assign(event.id, event);
        }
    }

    const Url events = eventsURL(calendarID);
    Query query;
    if (isGoogle()) {
        // showDeleted makes Google report cancelled events, which an incremental run needs in
        // order to drop them. singleEvents expands a series into its occurrences.
        query = {{"maxResults", "2500"}, {"showDeleted", "true"}, {"singleEvents", "true"}};
        if (storedCursor) {
            // Google refuses timeMin and timeMax together with a sync token, so the window is sent
            // only on a full read; the token stands for the window it was issued for.
            query["syncToken"] = *storedCursor;
        } else {
            query["timeMin"] = timeBound(window.start);
            query["timeMax"] = timeBound(window.end());
        }
    } else {
        query = {{"startDateTime", timeBound(window.start)}, {"endDateTime", timeBound(window.end())}};
    }
    // A Microsoft delta link that is no address leaves nothing to ask: the
    // stored events stay, without cursor, so that the next run reads in full.
    std::optional<Url> next = !isGoogle() && storedCursor ? Url::parse(*storedCursor) : url(events, query);

    std::optional<std::string> cursor;
    int pages = 0;
    const char* itemsKey = isGoogle() ? "items" : "value";
    while (next) {
        const Json page = fetchJSON(*next, false, stop);
        if (const Json* items = objectList(page, itemsKey)) {
            for (const Json& item : *items) {
                auto id = text(item, "id");
                if (!id) {
                    continue;
                }
                // Google marks a deleted event with its status and Graph with "@removed". Erasing
                // an id that is not in the map does nothing, so a full read may meet them as well.
                if (text(item, "status") == "cancelled" || item.contains("@removed")) {
                    byID.erase(*id);
                    continue;
                }
                if (auto event = CalendarProviderDecoder::event(item, provider_, calendarID)) {
                    byID.insert_or_assign(std::move(*id), std::move(*event));
                } else {
                    // A changed event that no longer decodes also loses its old copy, which would
                    // otherwise stay in the store with outdated times.
                    byID.erase(*id);
                }
            }
        }
        next.reset();
        if (isGoogle()) {
            if (const auto token = text(page, "nextPageToken")) {
                // Google expects the parameters of the first page to be repeated with each page
                // token, so the token is added to a copy of them.
                Query paged = query;
                paged["pageToken"] = *token;
                next = url(events, paged);
            }
            if (auto token = text(page, "nextSyncToken")) {
                cursor = std::move(token);
            }
        } else {
            if (const auto link = text(page, "@odata.nextLink")) {
                next = Url::parse(*link);
            }
            if (auto link = text(page, "@odata.deltaLink")) {
                cursor = std::move(link);
            }
        }
        if (next && ++pages >= pageLimit) {
            throw CalendarServiceError(Kind::invalidResponse);
        }
    }

    RemoteCalendarCache::Stream fresh;
    fresh.events.reserve(byID.size());
    for (auto& [id, event] : byID) {
        fresh.events.push_back(std::move(event));
    }
    // The cursor comes from this run alone and not from the stored stream. If the provider sent
    // none, the stream has none, and the next run reads in full.
    fresh.cursor = std::move(cursor);
    fresh.interval = window;
    {
        std::lock_guard lock(mutex_);
        // Tested under the lock that guards the store, so that a run stopped
        // by removeCache never writes into the emptied cache.
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        // The stream is replaced in one step after the last page, events and cursor together. A
        // failure on any page leaves both as they were, so the next run resumes from the old
        // cursor without losing changes.
        cache_.streams.insert_or_assign(calendarID, std::move(fresh));
    }
    // Part of the run, so whoever waits for its result also waits for the file to be written.
    saveCache();
}

nlohmann::json RemoteCalendarSource::fetchJSON(const Url& address, bool retried, std::stop_token stop) {
    // Page and delta links come out of answers and of the cache file. The bearer token is attached
    // below, so an address that is not https, names another host or carries user info is refused
    // before the token is asked for.
    if (address.scheme() != "https" || address.host() != apiHost() || address.hasUserInfo()) {
        throw CalendarServiceError(Kind::invalidResponse);
    }
    HttpRequest request;
    request.method = "GET";
    request.url = address;
    request.timeout = std::chrono::seconds(60);
    request.freshConnection = true;
    const std::string token = oauth_->accessToken(false);
    request.headers.emplace_back("Authorization", "Bearer " + token);
    request.headers.emplace_back("Accept", "application/json");
    if (!isGoogle()) {
        request.headers.emplace_back("Prefer", std::string(preferHeader));
    }
    const CalendarHTTPResponse response = http_->send(request, stop);
    switch (response.status) {
    case 401:
        if (retried) {
            throw CalendarServiceError(Kind::reconnect);
        }
        // A 401 gets one more attempt after a call for a token with `true`; the repeated request
        // then fetches its token anew. `retried` bounds the recursion, and a second 401 means that
        // the account must be connected again.
        oauth_->accessToken(true);
        return fetchJSON(address, true, stop);
    case 403: throw CalendarServiceError(Kind::reconnect);
    // Google answers 410 to a sync token it no longer accepts; syncStream turns this kind into a
    // full read.
    case 410: throw CalendarServiceError(Kind::syncExpired);
    case 429: throw CalendarServiceError(Kind::rateLimited);
    default: break;
    }
    if (response.status < 200 || response.status > 299) {
        throw CalendarServiceError::http(response.status);
    }
    Json body = json::parse(response.data);
    if (!body.is_object()) {
        throw CalendarServiceError(Kind::invalidResponse);
    }
    return body;
}

// MARK: - Problems and the cache file

void RemoteCalendarSource::recordProblem(const std::exception_ptr& error) {
    std::lock_guard lock(mutex_);
    recordProblemLocked(error);
}

// The caller holds mutex_. Only the reconnect kind changes the authorization state; a network or
// server failure leaves it alone.
void RemoteCalendarSource::recordProblemLocked(const std::exception_ptr& error) {
    lastProblem_ = describe(error);
    if (isKind(error, Kind::reconnect)) {
        state_ = CalendarAuthorization::reconnect;
    }
}

void RemoteCalendarSource::logOnce(const std::string& message) {
    // insert tells whether the text is new, so a repeated failure is logged once while one with a
    // different reason still shows. The set is guarded by mutex_, which the caller holds.
    if (loggedFailures_.insert(message).second) {
        log_.error(message);
    }
}

void RemoteCalendarSource::loadCacheIfNeeded() {
    if (loaded_) {
        return;
    }
    // Set before the attempt, so an unreadable file is tried once and not on each query. The
    // source then goes on with an empty cache, which the next successful run fills. The caller
    // holds mutex_.
    loaded_ = true;
    if (!cacheURL_) {
        return;
    }
    const std::string name = cacheURL_->filename().string();
    const std::string shown = cacheURL_->string();
    try {
        // A regular file only, never through a link, and of a bounded size:
        // a FIFO in its place cannot stall the source, nor a huge file
        // fill its memory.
        const std::optional<FileDescriptor> file =
            openRegularFile(AT_FDCWD, *cacheURL_, O_RDONLY | O_CLOEXEC, shown, "Read the calendar cache");
        if (!file) {
            logOnce("The calendar cache " + name + " could not be read: it is a link or not a regular file");
            return;
        }
        cache_ = RemoteCalendarCache::decoded(
            readDocumentFromDescriptor(file->get(), documentLimits::document, shown, "Read the calendar cache"));
    } catch (const PosixError& error) {
        cache_ = RemoteCalendarCache{};
        // No file yet (nor its folder) is the ordinary first start, not a
        // failure.
        if (error.code() != ENOENT && error.code() != ENOTDIR) {
            logOnce("The calendar cache " + name + " could not be read: " + describe(error));
        }
    } catch (const std::exception& error) {
        cache_ = RemoteCalendarCache{};
        logOnce("The calendar cache " + name + " could not be read: " + describe(error));
    }
}

void RemoteCalendarSource::saveCache() {
    if (!cacheURL_) {
        return;
    }
    // Held from the snapshot to the end of the write: otherwise a slower save could put its older
    // snapshot over a newer file. mutex_ covers only the encoding, so queries do not wait for the
    // disk.
    std::lock_guard save(saveMutex_);
    try {
        std::string bytes;
        {
            std::lock_guard lock(mutex_);
            bytes = cache_.encoded();
        }
        createFolders(cacheURL_->parent_path());
        writeFileAtomically(*cacheURL_, bytes, 0600);
        if (::chmod(cacheURL_->c_str(), 0600) != 0) {
            throw PosixError(errno, cacheURL_->string(), "Protect the calendar cache");
        }
    } catch (const std::exception& error) {
        // The memory copy stays and the next save tries again; the failure
        // is told once, so that a folder that stays read-only does not fill
        // the log.
        std::lock_guard lock(mutex_);
        logOnce("The calendar cache " + cacheURL_->filename().string() + " could not be saved: " + describe(error));
    }
}

} // namespace mirvak
