#pragma once

#include "MirvakCore/calendar/CalendarHTTPClient.h"
#include "MirvakCore/calendar/CalendarOAuthClient.h"
#include "MirvakCore/calendar/CalendarSource.h"
#include "MirvakCore/calendar/RemoteCalendarCache.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/Url.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The calendars and events of one connected Google account (provider
// `google`) or Microsoft account (every other provider), with a local copy
// in the account's cache file so that events serve without the network and
// later fetches ask only for changes.
//
// Events: `events` brings each named calendar's stored stream up to date,
// one calendar after another in ascending id order, and returns the stored
// events that overlap the window (start before its end and end after its
// start, both strict). A calendar whose run fails still contributes what was
// stored for it; the call fails, with the first calendar's failure in id
// order, only when no event is left. Each run (`syncStream`):
// - reuses the stored stream when the stored window contains the asked one:
//   with a cursor it asks for changes only (Google's "syncToken", the
//   Microsoft delta link verbatim) and merges them into the stored events;
//   without one it reads the stored window in full. Otherwise it reads the
//   asked window in full and stores exactly that window;
// - follows next pages (Google's "pageToken" added to the first query,
//   Microsoft's next link verbatim), at most `pageLimit` pages: a run whose
//   last allowed page still names a further one fails with
//   `invalidResponse`;
// - removes items marked cancelled or removed and items that decode to no
//   event; a later page's version of an id replaces an earlier one;
// - on an expired cursor (410) runs once more from scratch for the asked
//   window; a second expiry fails with `syncExpired`;
// - replaces the whole stored stream only when it succeeds and was not
//   stopped, then saves the cache. A failed run leaves the stream as it was.
//
// Requests (`fetchJSON`) go only to https on the provider's API host
// without user information; any other address, stored delta links and next
// links included, fails with `invalidResponse` before a token is asked
// for. A first 401 forces one token refresh and one repeat; a second 401 or
// a 403 is `reconnect`, 410 `syncExpired`, 429 `rateLimited`, any other
// status outside 200…299 `http`. Microsoft requests carry
// `Prefer: outlook.timezone="UTC"`.
//
// Problems: every failure of a listing or a run is recorded: its text
// becomes `syncProblem()`, and `reconnect` turns the state to `reconnect`
// until a listing or a calendar's run succeeds. A listing failure returns
// the stored calendar list when there is one and the state is not
// `reconnect`. `events` with a non-empty set clears the problem first.
//
// Cache file: read once, on the first call that needs it (a missing,
// unreadable or malformed file is an empty cache); written after every
// successful listing and run, compact, atomically, folder 0700 and file
// 0600. A file that cannot be read or written fails nothing: the next save
// tries again. Each distinct such failure is written once to the system
// log with the file's name. Without a cache location everything stays in
// memory.
//
// Threads: every call blocks and may come from any thread. The state sits
// behind one mutex; token and network calls run outside it. A calendar has
// at most one run at a time: the first caller starts it on a thread of its
// own and later callers, whatever window they ask for, wait for the same
// run and receive its outcome; only the starter removes the entry when its
// wait ends. `removeCache` stops every run in flight and waits for each
// before it empties the cache, and a stopped run stores nothing.
class RemoteCalendarSource : public CalendarSource {
public:
    using Interval = RemoteCalendarCache::Interval;
    using Query = std::map<std::string, std::string>;

    // The most pages one listing or one run reads.
    static constexpr int pageLimit = 100;

    // Stores the values; reads nothing (the cache file is read lazily).
    RemoteCalendarSource(CalendarProvider provider, std::shared_ptr<CalendarOAuthClient> oauth,
                         std::shared_ptr<CalendarHTTPClient> http, std::optional<std::filesystem::path> cacheURL,
                         SystemLog log = SystemLog("RemoteCalendarSource"));
    // Stops the runs in flight and waits for them.
    ~RemoteCalendarSource() override;
    RemoteCalendarSource(const RemoteCalendarSource&) = delete;
    RemoteCalendarSource& operator=(const RemoteCalendarSource&) = delete;

    CalendarProvider provider() const override { return provider_; }
    // The text of the latest recorded failure.
    std::optional<std::string> syncProblem() override;
    // The state as it stands; no input or output.
    CalendarAuthorization authorizationState() override;
    // The same: consent is obtained elsewhere. Never throws.
    CalendarAuthorization requestAccess() override;
    // The account's calendars, in the order received.
    std::vector<CalendarSelection> calendars() override;
    std::vector<CalendarEvent> events(Date start, Date end, const std::set<std::string>& calendarIDs) override;
    // The stored events of the calendars that overlap the window, without
    // network, task or change of problem and state. Never throws.
    std::vector<CalendarEvent> cachedEvents(Date start, Date end, const std::set<std::string>& calendarIDs);
    // Stops the runs in flight and waits for each (their outcomes are
    // ignored), empties the cache for good (the file is never read again by
    // this source) and deletes the file. A missing file is no error; a
    // failure to delete is thrown as `PosixError`, the memory already empty.
    void removeCache();

    // `base` with its query replaced by one item per entry, in ascending
    // byte order of the names, each name and value percent-encoded over the
    // unreserved set.
    static Url url(const Url& base, const Query& query);
    // A time bound of a full read: UTC, "yyyy-MM-ddTHH:mm:ssZ".
    static std::string timeBound(Date date);

private:
    // A run in flight: its outcome for every waiter, and what stops it.
    struct SyncTask {
        std::shared_future<void> result;
        std::shared_ptr<std::stop_source> stop;
        std::uint64_t serial = 0;
    };

    void syncStream(const std::string& calendarID, Interval interval, bool reset, std::stop_token stop);
    void readStream(const std::string& calendarID, Interval interval, bool reset, std::stop_token stop);
    // The response body's top-level object.
    nlohmann::json fetchJSON(const Url& url, bool retried, std::stop_token stop = {});
    void recordProblem(const std::exception_ptr& error);
    void saveCache();

    // Callers hold `mutex_`.
    void loadCacheIfNeeded();
    void recordProblemLocked(const std::exception_ptr& error);
    std::vector<CalendarEvent> storedEvents(Interval interval, const std::set<std::string>& calendarIDs) const;
    // Writes the failure to the log unless the same text was written before.
    void logOnce(const std::string& message);

    bool isGoogle() const { return provider_ == CalendarProvider::google; }
    std::string_view apiHost() const;
    Url eventsURL(const std::string& calendarID) const;

    const CalendarProvider provider_;
    const std::shared_ptr<CalendarOAuthClient> oauth_;
    const std::shared_ptr<CalendarHTTPClient> http_;
    const std::optional<std::filesystem::path> cacheURL_;
    const SystemLog log_;

    std::mutex mutex_;
    RemoteCalendarCache cache_;
    bool loaded_ = false;
    std::map<std::string, SyncTask> syncTasks_;
    std::uint64_t taskSerial_ = 0;
    std::optional<std::string> lastProblem_;
    CalendarAuthorization state_ = CalendarAuthorization::authorized;
    std::set<std::string> loggedFailures_;
    // Keeps saves in order: the later snapshot is always the one written
    // last.
    std::mutex saveMutex_;
};

} // namespace mirvak
