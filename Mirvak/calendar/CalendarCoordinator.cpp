#include "Mirvak/calendar/CalendarCoordinator.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/calendar/CurlCalendarHTTPClient.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <unordered_set>

namespace mirvak {

namespace {

constexpr const char* revokedSuffix = ": access expired or was revoked. Disconnect and reconnect this account.";

} // namespace

struct CalendarCoordinator::Run {
    Date start;
    Date end;
    std::vector<CalendarEvent> collected;
    // The accounts as they were when the run reached them.
    std::vector<CalendarAccount> accounts;
    std::size_t next = 0;
};

struct CalendarCoordinator::AppleResult {
    CalendarAuthorization state = CalendarAuthorization::notDetermined;
    std::optional<std::vector<CalendarSelection>> calendars;
    std::vector<CalendarEvent> events;
    // What the fetch left out although it succeeded.
    std::optional<std::string> note;
    std::optional<std::string> failure;
};

struct CalendarCoordinator::AccountResult {
    std::optional<std::vector<CalendarSelection>> calendars;
    std::vector<CalendarEvent> events;
    CalendarAuthorization state = CalendarAuthorization::reconnect;
    std::optional<std::string> syncProblem;
    std::optional<std::string> failure;
};

CalendarCoordinator::CalendarCoordinator(std::filesystem::path supportRoot, std::shared_ptr<UserDefaults> defaults,
                                         std::shared_ptr<CalendarSource> apple, Options options)
    : supportRoot_(std::move(supportRoot)), defaults_(std::move(defaults)), apple_(std::move(apple)),
      keyring_(options.keyring), options_(std::move(options)), systemCalls_(std::make_unique<SerialExecutor>()),
      accountCalls_(std::make_unique<SerialExecutor>()) {
    // Without it no connected account could ever be refreshed, yet the
    // settings would list the accounts as if they were.
    if (!options_.makeAccountSource) {
        throw std::invalid_argument("CalendarCoordinator needs Options::makeAccountSource");
    }
    if (!keyring_) {
        keyring_ = std::make_shared<CalendarKeyringStore>(CalendarKeyringStore::defaultService,
                                                            SecretStore::system());
    }
    if (!options_.now) {
        options_.now = [] { return Date::now(); };
    }
    if (!options_.calendar) {
        options_.calendar = [] { return ZonedCalendar::current(); };
    }
    http_ = options_.http ? options_.http : std::make_shared<CurlCalendarHTTPClient>();
    browser_ = std::make_unique<CalendarOAuthBrowser>(options_.browser);
    appleEnabled_ = defaults_->boolean(enabledKey).value_or(false);
    useEventTitles_ = defaults_->boolean(useTitlesKey).value_or(true);
    if (const auto selection = defaults_->stringArray(selectionKey)) {
        appleCalendarIDs_ = std::set<std::string>(selection->begin(), selection->end());
    }
    if (const auto stored = defaults_->data(accountsKey)) {
        // Data that does not decode leaves no accounts and stays stored
        // until the next save.
        accounts_ = CalendarAccount::decodeList(*stored).value_or(std::vector<CalendarAccount>{});
    }
}

CalendarCoordinator::~CalendarCoordinator() {
    // A call to the system calendar may wait on a service that never
    // answers; ending the coordinator must not wait with it. The executors
    // then end with no more than their running task's own end to wait for.
    // Some callers (accounts only) have no system calendar.
    if (apple_) {
        apple_->cancel();
    }
    systemCalls_->cancelAll();
    accountCalls_->cancelAll();
}

void CalendarCoordinator::persist(const std::function<void()>& write) {
    try {
        write();
    } catch (const std::exception& error) {
        setProblem(describe(error));
    }
}

void CalendarCoordinator::setAppleEnabled(bool enabled) {
    persist([&] { defaults_->setBoolean(enabledKey, enabled); });
    assign(appleEnabled_, enabled);
}

void CalendarCoordinator::setUseEventTitles(bool use) {
    persist([&] { defaults_->setBoolean(useTitlesKey, use); });
    assign(useEventTitles_, use);
}

void CalendarCoordinator::setAppleCalendarIDs(std::set<std::string> ids) {
    persist([&] { defaults_->setStringArray(selectionKey, std::vector<std::string>(ids.begin(), ids.end())); });
    assign(appleCalendarIDs_, std::move(ids));
}

void CalendarCoordinator::setAccounts(std::vector<CalendarAccount> accounts) { assign(accounts_, std::move(accounts)); }

void CalendarCoordinator::setProblem(std::optional<std::string> problem) { assign(problem_, std::move(problem)); }

void CalendarCoordinator::setBusy(bool busy) { assign(busy_, busy); }

void CalendarCoordinator::setConnecting(bool connecting) { assign(connecting_, connecting); }

void CalendarCoordinator::assignEvents(std::vector<CalendarEvent> events) { assign(events_, std::move(events)); }

std::filesystem::path CalendarCoordinator::cacheFile(const std::string& accountID) const {
    return supportRoot_ / ("calendar-cache/" + accountID + ".json");
}

void CalendarCoordinator::saveAccounts() {
    persist([&] { defaults_->setData(accountsKey, CalendarAccount::encodeList(accounts_)); });
}

void CalendarCoordinator::start() {
    if (started_) {
        return;
    }
    started_ = true;
    emit changed();
    if (options_.observeChanges) {
        // Posted through the relay of the GUI thread; the coordinator is
        // looked at only there, and a released one ends it quietly.
        QObject* relay = detail::guiThreadRelay();
        auto guard = std::make_shared<QPointer<CalendarCoordinator>>(this);
        options_.observeChanges([relay, guard] {
            QMetaObject::invokeMethod(
                relay,
                [guard] {
                    if (!guard->isNull()) {
                        (*guard)->scheduleRefresh();
                    }
                },
                Qt::QueuedConnection);
        });
    }
    scheduleRefresh();
}

void CalendarCoordinator::scheduleRefresh() {
    if (busy_) {
        pendingRefresh_ = true;
        return;
    }
    QPointer<CalendarCoordinator> guard(this);
    QMetaObject::invokeMethod(
        this,
        [guard] {
            if (guard) {
                guard->refresh();
            }
        },
        Qt::QueuedConnection);
}

std::pair<Date, Date> CalendarCoordinator::refreshWindow(Date now, const ZonedCalendar& calendar) {
    const Date today = calendar.startOfDay(now).value_or(now);
    const Date start{today.secondsSince1970 - windowLead};
    return {start, Date{start.secondsSince1970 + windowLength}};
}

std::shared_future<void> CalendarCoordinator::refresh() {
    if (!completion_) {
        completion_ = std::make_shared<std::promise<void>>();
        completionFuture_ = completion_->get_future().share();
    }
    std::shared_future<void> done = completionFuture_;
    if (busy_) {
        return done; // resumes when the running refresh ends
    }
    setBusy(true);
    pendingRefresh_ = false;
    setProblem(std::nullopt);
    auto run = std::make_shared<Run>();
    std::tie(run->start, run->end) = refreshWindow(options_.now(), options_.calendar());
    if (appleEnabled_) {
        refreshApple(run);
    } else {
        run->accounts = accounts_;
        refreshAccount(run);
    }
    return done;
}

void CalendarCoordinator::refreshApple(const std::shared_ptr<Run>& run) {
    auto work = [apple = apple_, ids = appleCalendarIDs_, start = run->start, end = run->end] {
        AppleResult result;
        result.state = apple->authorizationState();
        if (result.state != CalendarAuthorization::authorized) {
            return result;
        }
        try {
            result.calendars = apple->calendars();
            result.events = apple->events(start, end, ids);
            result.note = apple->syncProblem();
        } catch (const std::exception& error) {
            result.failure = describe(error);
        }
        return result;
    };
    continueOnGuiThread(this, systemCalls_->submit(std::move(work)), [this, run](std::future<AppleResult> done) {
        AppleResult result;
        try {
            result = done.get();
        } catch (const std::exception& error) {
            result.failure = describe(error);
        }
        std::map<std::string, CalendarAuthorization> authorizations = authorizations_;
        authorizations[appleKey] = result.state;
        assign(authorizations_, std::move(authorizations));
        if (result.calendars) {
            std::map<std::string, std::vector<CalendarSelection>> available = availableCalendars_;
            available[appleKey] = std::move(*result.calendars);
            assign(availableCalendars_, std::move(available));
        }
        if (result.state != CalendarAuthorization::authorized) {
            setProblem(std::string(accessRemovedText));
        } else if (result.failure) {
            // A failed fetch contributes no events at all.
            setProblem(result.failure);
        } else {
            if (result.note) {
                setProblem(result.note);
            }
            run->collected = std::move(result.events);
        }
        run->accounts = accounts_;
        refreshAccount(run);
    });
}

void CalendarCoordinator::refreshAccount(const std::shared_ptr<Run>& run) {
    if (run->next >= run->accounts.size()) {
        assignEvents(merge(std::move(run->collected)));
        finishRefresh();
        return;
    }
    const CalendarAccount account = run->accounts[run->next];
    if (const auto found = sources_.find(account.id); found != sources_.end()) {
        fetchAccount(run, account, found->second);
        return;
    }
    auto make = [account, keyring = keyring_, maker = options_.makeAccountSource, file = cacheFile(account.id)] {
        const std::optional<std::string> stored =
            keyring->readData(CalendarKeyringStore::configurationAccount(account.provider, account.id));
        if (!stored) {
            throw CalendarServiceError(CalendarServiceError::Kind::reconnect);
        }
        const CalendarOAuthConfiguration configuration = CalendarOAuthConfiguration::fromJSON(json::parse(*stored));
        return maker(account, configuration, file, keyring);
    };
    continueOnGuiThread(
        this, accountCalls_->submit(std::move(make)),
        [this, run, account](std::future<std::shared_ptr<CalendarAccountSource>> made) {
            try {
                std::shared_ptr<CalendarAccountSource> source = made.get();
                if (!sources_.count(account.id)) {
                    auto sources = sources_;
                    sources[account.id] = std::move(source);
                    assign(sources_, std::move(sources));
                }
                fetchAccount(run, account, sources_.at(account.id));
            } catch (const std::exception& error) {
                const std::string text = account.label + ": " + describe(error);
                if (const auto found = sources_.find(account.id); found != sources_.end()) {
                    // A connection made the source meanwhile: its cache
                    // still serves.
                    AccountResult fallback;
                    fallback.failure = describe(error);
                    auto cached = [source = found->second, fallback, start = run->start, end = run->end,
                                   ids = account.calendarIDs]() mutable {
                        fallback.events = source->cachedEvents(start, end, ids);
                        fallback.state = source->authorizationState();
                        return fallback;
                    };
                    continueOnGuiThread(this, accountCalls_->submit(std::move(cached)),
                                        [this, run, account](std::future<AccountResult> done) {
                                            AccountResult result;
                                            try {
                                                result = done.get();
                                            } catch (const std::exception& failure) {
                                                result.failure = describe(failure);
                                            }
                                            applyAccount(account, std::move(result), run);
                                        });
                    return;
                }
                auto authorizations = authorizations_;
                authorizations[account.id] = CalendarAuthorization::reconnect;
                assign(authorizations_, std::move(authorizations));
                setProblem(text);
                ++run->next;
                refreshAccount(run);
            }
        });
}

void CalendarCoordinator::fetchAccount(const std::shared_ptr<Run>& run, const CalendarAccount& account,
                                       std::shared_ptr<CalendarAccountSource> source) {
    auto work = [source = std::move(source), start = run->start, end = run->end, ids = account.calendarIDs] {
        AccountResult result;
        try {
            result.calendars = source->calendars();
            result.events = source->events(start, end, ids);
            result.state = source->authorizationState();
            result.syncProblem = source->syncProblem();
        } catch (const std::exception& error) {
            // The account's cached events stand in, and its state is the
            // source's own, not a forced reconnect.
            result.failure = describe(error);
            result.events = source->cachedEvents(start, end, ids);
            result.state = source->authorizationState();
        }
        return result;
    };
    continueOnGuiThread(this, accountCalls_->submit(std::move(work)),
                        [this, run, account](std::future<AccountResult> done) {
                            AccountResult result;
                            try {
                                result = done.get();
                            } catch (const std::exception& error) {
                                result.failure = describe(error);
                            }
                            applyAccount(account, std::move(result), run);
                        });
}

void CalendarCoordinator::applyAccount(const CalendarAccount& account, AccountResult result,
                                       const std::shared_ptr<Run>& run) {
    if (result.calendars) {
        auto available = availableCalendars_;
        available[account.id] = std::move(*result.calendars);
        assign(availableCalendars_, std::move(available));
    }
    run->collected.insert(run->collected.end(), std::make_move_iterator(result.events.begin()),
                          std::make_move_iterator(result.events.end()));
    auto authorizations = authorizations_;
    authorizations[account.id] = result.state;
    assign(authorizations_, std::move(authorizations));
    if (result.failure) {
        setProblem(account.label + ": " + *result.failure);
    } else {
        if (result.syncProblem) {
            setProblem(account.label + ": " + *result.syncProblem);
        }
        if (result.state == CalendarAuthorization::reconnect) {
            setProblem(account.label + revokedSuffix);
        }
    }
    ++run->next;
    refreshAccount(run);
}

void CalendarCoordinator::finishRefresh() {
    setBusy(false);
    std::vector<std::function<void()>> after;
    after.swap(afterRefresh_);
    for (auto& then : after) {
        then();
    }
    if (std::shared_ptr<std::promise<void>> completion = std::move(completion_)) {
        completion_.reset();
        completionFuture_ = {};
        completion->set_value();
    }
    if (pendingRefresh_) {
        pendingRefresh_ = false;
        scheduleRefresh();
    }
}

void CalendarCoordinator::endBusy() {
    setBusy(false);
    if (pendingRefresh_ || completion_) {
        pendingRefresh_ = false;
        scheduleRefresh();
    }
}

std::vector<CalendarEvent> CalendarCoordinator::merge(std::vector<CalendarEvent> collected) {
    // One pass keyed by identity, then one sort of the kept positions (an
    // event is large; positions move cheaply).
    std::unordered_set<std::string> seen;
    seen.reserve(collected.size());
    std::vector<std::size_t> kept;
    kept.reserve(collected.size());
    for (std::size_t index = 0; index < collected.size(); ++index) {
        if (seen.insert(collected[index].identity()).second) {
            kept.push_back(index);
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
        return collected[a].start < collected[b].start;
    });
    std::vector<CalendarEvent> merged;
    merged.reserve(kept.size());
    for (std::size_t index : kept) {
        merged.push_back(std::move(collected[index]));
    }
    return merged;
}

std::vector<CalendarEvent> CalendarCoordinator::overlapping(const std::vector<CalendarEvent>& events,
                                                            const Meeting& meeting) {
    const double start = meeting.startedAt.secondsSince1970;
    const double duration = meeting.duration();
    // Zero, negative and not-a-number durations all count as one second.
    const double end = start + (duration > 1 ? duration : 1);
    std::vector<CalendarEvent> result;
    for (const CalendarEvent& event : events) {
        if (!event.allDay && !event.declined && event.start.secondsSince1970 < end &&
            event.end.secondsSince1970 > start) {
            result.push_back(event);
        }
    }
    return result;
}

std::vector<CalendarEvent> CalendarCoordinator::events(const Meeting& overlapping) const {
    return CalendarCoordinator::overlapping(events_, overlapping);
}

void CalendarCoordinator::enableAppleCalendar() {
    if (busy_ || connecting_) {
        return;
    }
    setConnecting(true);
    continueOnGuiThread(this, systemCalls_->submit([apple = apple_] { return apple->requestAccess(); }),
                        [this](std::future<CalendarAuthorization> requested) {
                            CalendarAuthorization state;
                            try {
                                state = requested.get();
                            } catch (const std::exception& error) {
                                setProblem(describe(error));
                                setConnecting(false);
                                return;
                            }
                            auto authorizations = authorizations_;
                            authorizations[appleKey] = state;
                            assign(authorizations_, std::move(authorizations));
                            if (state != CalendarAuthorization::authorized) {
                                setProblem(std::string(accessUnavailableText));
                                setConnecting(false);
                                return;
                            }
                            setAppleEnabled(true);
                            listAppleCalendars();
                        });
}

void CalendarCoordinator::listAppleCalendars() {
    continueOnGuiThread(
        this, systemCalls_->submit([apple = apple_] { return apple->calendars(); }),
        [this](std::future<std::vector<CalendarSelection>> listed) {
            std::vector<CalendarSelection> calendars;
            try {
                calendars = listed.get();
            } catch (const std::exception& error) {
                setProblem(describe(error)); // the system calendar stays on
                setConnecting(false);
                return;
            }
            std::set<std::string> all;
            for (const CalendarSelection& calendar : calendars) {
                all.insert(calendar.id);
            }
            auto available = availableCalendars_;
            available[appleKey] = std::move(calendars);
            assign(availableCalendars_, std::move(available));
            // First use selects every calendar; any stored selection, even
            // an empty one, is the user's and stays.
            if (!defaults_->contains(selectionKey)) {
                setAppleCalendarIDs(std::move(all));
            }
            afterRefresh_.push_back([this] { setConnecting(false); });
            refresh();
        });
}

void CalendarCoordinator::disableAppleCalendar() {
    if (busy_ || connecting_) {
        return;
    }
    setAppleEnabled(false);
    std::vector<CalendarEvent> kept;
    for (const CalendarEvent& event : events_) {
        if (event.provider != CalendarProvider::apple) {
            kept.push_back(event);
        }
    }
    assignEvents(std::move(kept));
    setProblem(std::nullopt);
}

void CalendarCoordinator::setCalendarSelection(const std::string& calendarID, const std::string& source,
                                               bool selected) {
    auto change = [&](std::set<std::string> ids) {
        if (selected) {
            ids.insert(calendarID);
        } else {
            ids.erase(calendarID);
        }
        return ids;
    };
    if (source == appleKey) {
        setAppleCalendarIDs(change(appleCalendarIDs_));
    } else {
        const auto account = std::find_if(accounts_.begin(), accounts_.end(),
                                          [&](const CalendarAccount& candidate) { return candidate.id == source; });
        if (account != accounts_.end()) {
            std::vector<CalendarAccount> accounts = accounts_;
            CalendarAccount& changed = accounts[static_cast<std::size_t>(account - accounts_.begin())];
            changed.calendarIDs = change(changed.calendarIDs);
            setAccounts(std::move(accounts));
            saveAccounts();
        }
    }
    scheduleRefresh();
}

} // namespace mirvak
