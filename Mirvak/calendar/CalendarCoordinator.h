#pragma once

#include "Mirvak/calendar/CalendarAccount.h"
#include "Mirvak/calendar/CalendarAccountSource.h"
#include "Mirvak/calendar/CalendarKeyringStore.h"
#include "Mirvak/calendar/CalendarOAuthBrowser.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/calendar/CalendarAuthorization.h"
#include "MirvakCore/calendar/CalendarHTTPClient.h"
#include "MirvakCore/calendar/CalendarOAuthConfiguration.h"
#include "MirvakCore/calendar/CalendarSelection.h"
#include "MirvakCore/calendar/CalendarSource.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {

// The one owner of the application's calendar state: whether the system
// calendar is used and which of its calendars, the remote accounts and the
// calendars chosen from them, what each source last listed and its access
// state, and one merged list of the events around today (one per event
// identity, sorted by start).
//
// A model of the GUI thread: every read and write of its state happens
// there, and `changed()` is emitted only when a value really changed. The
// sources and the keyring store block, so each call to them runs on one of
// two serial executors (one for the system calendar, one for the accounts
// and the keyring) and its result comes back through `continueOnGuiThread`.
//
// Refreshes: `refresh()` starts a run unless one is running; every caller
// during a run gets the same future, ready when the run has ended. While a
// run (or a disconnection holding `busy`) goes on, `scheduleRefresh()`
// only marks a follow-up, so any number of requests lead to at most one
// more run. Failures never stop a run: each sets `problem` (the last one in
// processing order stays) and the run goes on with the next source.
//
// The virtual members are what the recorder and onboarding use; tests of
// those replace them.
class CalendarCoordinator : public QObject {
    Q_OBJECT

public:
    // The source key of the system calendar. The stored keys and value keep
    // the word "apple" of the first libraries, though the source is the
    // desktop's calendar service (EvolutionCalendarSource).
    static constexpr const char* appleKey = "apple";
    static constexpr const char* enabledKey = "calendar.apple.enabled";
    static constexpr const char* useTitlesKey = "calendar.useTitles";
    static constexpr const char* selectionKey = "calendar.apple.selection";
    static constexpr const char* accountsKey = "calendar.accounts";
    // The refresh window: from two days before the start of today, 17 days.
    static constexpr double windowLead = 172'800;
    static constexpr double windowLength = 1'468'800;

    // Makes the source of one remote account from its stored OAuth
    // configuration, its cache file and the token store its client keeps
    // tokens in. Runs on the accounts' executor; may throw.
    using AccountSourceMaker = std::function<std::shared_ptr<CalendarAccountSource>(
        const CalendarAccount& account, const CalendarOAuthConfiguration& configuration,
        const std::filesystem::path& cacheFile, std::shared_ptr<CalendarTokenStore> tokens)>;

    struct Options {
        // Over the system keyring, service "local.mirvak.recorder.calendars",
        // when null.
        std::shared_ptr<CalendarKeyringStore> keyring;
        // Required: the constructor throws std::invalid_argument without it.
        AccountSourceMaker makeAccountSource;
        // Registers the observer of changes in the system calendar's store
        // once; the callback may be called from any thread, for as long as
        // the process lives. Nothing is observed when empty.
        std::function<void(std::function<void()> changed)> observeChanges;
        // The clock and the user's calendar the refresh window is taken in;
        // the system clock and the current calendar when empty.
        std::function<Date()> now;
        std::function<ZonedCalendar()> calendar;
        // The transport of a connection's code exchange, revocation and
        // calendar list; libcurl's when null.
        std::shared_ptr<CalendarHTTPClient> http;
        // The limits and browser opener of the sign-in's loopback listener.
        LoopbackRedirectReceiver::Options browser;
    };

    // Reads the settings; fetches nothing and touches no source. Throws
    // std::invalid_argument when `options` has no account source maker.
    CalendarCoordinator(std::filesystem::path supportRoot, std::shared_ptr<UserDefaults> defaults,
                        std::shared_ptr<CalendarSource> apple, Options options = {});
    ~CalendarCoordinator() override;

    // The system calendar is used; every assignment is written to defaults.
    virtual bool appleEnabled() const { return appleEnabled_; }
    void setAppleEnabled(bool enabled);
    // An event's title may become the recording's title.
    virtual bool useEventTitles() const { return useEventTitles_; }
    void setUseEventTitles(bool use);
    const std::set<std::string>& appleCalendarIDs() const { return appleCalendarIDs_; }
    void setAppleCalendarIDs(std::set<std::string> ids);
    // In the order they were added; `saveAccounts()` persists them.
    const std::vector<CalendarAccount>& accounts() const { return accounts_; }
    void setAccounts(std::vector<CalendarAccount> accounts);
    virtual bool hasAccounts() const { return !accounts_.empty(); }
    const std::map<std::string, std::vector<CalendarSelection>>& availableCalendars() const {
        return availableCalendars_;
    }
    const std::map<std::string, CalendarAuthorization>& authorizations() const { return authorizations_; }
    const std::vector<CalendarEvent>& events() const { return events_; }
    const std::optional<std::string>& problem() const { return problem_; }
    virtual void setProblem(std::optional<std::string> problem);
    // A refresh or a disconnection runs.
    bool busy() const { return busy_; }
    void setBusy(bool busy);
    // A system calendar access request or a remote connection runs.
    virtual bool connecting() const { return connecting_; }
    void setConnecting(bool connecting);
    // The source of each account, made on first use and kept.
    const std::map<std::string, std::shared_ptr<CalendarAccountSource>>& sources() const { return sources_; }
    bool started() const { return started_; }

    const std::filesystem::path& supportRoot() const { return supportRoot_; }
    // <support root>/calendar-cache/<account id>.json
    std::filesystem::path cacheFile(const std::string& accountID) const;
    CalendarKeyringStore& keyring() const { return *keyring_; }
    // The same store, for work that may outlive the coordinator.
    const std::shared_ptr<CalendarKeyringStore>& sharedKeyring() const { return keyring_; }

    // Once: observes the system calendar's changes, then schedules the
    // first refresh.
    void start();
    // Starts a refresh from the event loop, or marks one to follow the
    // running one.
    void scheduleRefresh();
    // Refreshes every source and merges their events; while one runs,
    // returns that run's future instead.
    virtual std::shared_future<void> refresh();
    // The current events that overlap the recording (at least one second
    // long), neither all-day nor declined, in the order of `events()`.
    virtual std::vector<CalendarEvent> events(const Meeting& overlapping) const;
    // Asks for access to the system calendar and, when granted, switches
    // it on, selects every calendar on first use and refreshes. Does
    // nothing while busy or connecting. Also the "Retry access" action.
    virtual void enableAppleCalendar();
    // Switches the system calendar off and drops its events; keeps the
    // selection. Does nothing while busy or connecting.
    void disableAppleCalendar();
    // Adds or removes one calendar of a source's selection, persists it and
    // schedules a refresh (also for an unknown source key).
    void setCalendarSelection(const std::string& calendarID, const std::string& source, bool selected);
    void saveAccounts();
    // Ends a disconnection's hold on `busy`; a refresh asked for meanwhile
    // runs now.
    void endBusy();

    // --- Remote accounts ------------------------------------------------------

    // Adds a Google or Microsoft account: signs in through the browser,
    // exchanges the code, stores the configuration (as the provider's last
    // one and as the account's), lists the account's calendars and selects
    // them all, then schedules a refresh. Does nothing while connecting or
    // busy, or for the system calendar. The label must have something
    // besides white space and is stored as typed; the client id is trimmed;
    // an empty secret means none.
    //
    // At three checkpoints (after the sign-in, the exchange and the
    // listing) the flow goes on only while `connectionID` still names it;
    // clearing it (the connection sheet's cancel) ends the flow silently.
    // A failed or cancelled flow removes what it stored for the new account
    // (after a successful exchange it first revokes the new grant, so that
    // no access the user cannot see stays at the provider), deletes its
    // cache file and, unless cancelled, sets `problem`. `done` runs when the
    // flow has ended, on every path.
    void connect(CalendarProvider provider, std::string label, std::string clientID, std::string clientSecret,
                 std::function<void()> done = {});
    // Revokes the account at the provider where it can (a failure leaves a
    // note in `problem` and the local removal goes on), deletes its keyring
    // items and cache, and removes it from every list; a refresh then
    // rebuilds the events. Does nothing while connecting or busy. An
    // unreadable configuration or an undeletable item sets `problem` and
    // leaves the account listed.
    void disconnect(const CalendarAccount& account, std::function<void()> done = {});
    // Ends a connection: `connecting` false, and `connectionID` cleared
    // while it still names `flow`.
    void finishConnection(const Uuid& flow);
    const std::optional<Uuid>& connectionID() const { return connectionID_; }
    void setConnectionID(std::optional<Uuid> id);
    CalendarOAuthBrowser& browser() const { return *browser_; }
    const std::shared_ptr<CalendarHTTPClient>& http() const { return http_; }

    static constexpr const char* revocationNote = "Disconnected locally. Remote revocation could not finish; remove "
                                                  "Mirvak's access in your provider account settings.";

    // The 17-day window around `now` in the calendar's zone.
    static std::pair<Date, Date> refreshWindow(Date now, const ZonedCalendar& calendar);
    // One event per identity, the first collected kept, sorted by start.
    static std::vector<CalendarEvent> merge(std::vector<CalendarEvent> collected);
    static std::vector<CalendarEvent> overlapping(const std::vector<CalendarEvent>& events, const Meeting& meeting);

    static constexpr const char* accessRemovedText =
        "System calendar access was removed. Use Retry access to reconnect.";
    static constexpr const char* accessUnavailableText =
        "Calendar access is unavailable. Install or start the desktop calendar service (evolution-data-server), "
        "then choose Retry access.";

signals:
    void changed();

private:
    struct Run;
    struct AppleResult;
    struct AccountResult;
    struct Connection;

    template <class T>
    void assign(T& field, T value) {
        if (field != value) {
            field = std::move(value);
            emit changed();
        }
    }
    // A failed settings write is shown, never dropped.
    void persist(const std::function<void()>& write);
    void assignEvents(std::vector<CalendarEvent> events);

    void refreshApple(const std::shared_ptr<Run>& run);
    void refreshAccount(const std::shared_ptr<Run>& run);
    void fetchAccount(const std::shared_ptr<Run>& run, const CalendarAccount& account,
                      std::shared_ptr<CalendarAccountSource> source);
    void applyAccount(const CalendarAccount& account, AccountResult result, const std::shared_ptr<Run>& run);
    void finishRefresh();
    void listAppleCalendars();
    void connectionSignedIn(const std::shared_ptr<Connection>& flow, CalendarOAuthBrowser::Outcome outcome);
    void connectionExchanged(const std::shared_ptr<Connection>& flow);
    void connectionFailed(const std::shared_ptr<Connection>& flow, std::exception_ptr error);
    bool stillCurrent(const std::shared_ptr<Connection>& flow) const;

    std::filesystem::path supportRoot_;
    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<CalendarSource> apple_;
    std::shared_ptr<CalendarKeyringStore> keyring_;
    Options options_;

    bool appleEnabled_ = false;
    bool useEventTitles_ = true;
    std::set<std::string> appleCalendarIDs_;
    std::vector<CalendarAccount> accounts_;
    std::map<std::string, std::vector<CalendarSelection>> availableCalendars_;
    std::map<std::string, CalendarAuthorization> authorizations_;
    std::vector<CalendarEvent> events_;
    std::optional<std::string> problem_;
    bool busy_ = false;
    bool connecting_ = false;
    std::map<std::string, std::shared_ptr<CalendarAccountSource>> sources_;
    bool pendingRefresh_ = false;
    bool started_ = false;
    std::optional<Uuid> connectionID_;
    std::shared_ptr<CalendarHTTPClient> http_;
    std::unique_ptr<CalendarOAuthBrowser> browser_;
    // What every caller of `refresh()` waits for until the run that ends
    // next; made by the first caller.
    std::shared_ptr<std::promise<void>> completion_;
    std::shared_future<void> completionFuture_;
    // Run when the refresh that ends next has ended (before the waiters).
    std::vector<std::function<void()>> afterRefresh_;

    // Last, so that they end (and wait for their running call) first; the
    // destructor cancels the system calendar's calls before.
    std::unique_ptr<SerialExecutor> systemCalls_;
    std::unique_ptr<SerialExecutor> accountCalls_;
};

} // namespace mirvak
