// The connection and disconnection of remote calendar accounts.
#include "Mirvak/calendar/CalendarCoordinator.h"

#include "Mirvak/calendar/CalendarCacheRemoval.h"
#include "Mirvak/calendar/RemoteCalendarAccountSource.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "MirvakCore/calendar/CalendarOAuthClient.h"
#include "MirvakCore/calendar/CalendarPKCE.h"
#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>

namespace mirvak {

// One connection attempt: what its steps hand on to the next.
struct CalendarCoordinator::Connection {
    // connect puts this same value into connectionID_. The steps of the success path compare the
    // two through stillCurrent, to learn whether the attempt was dropped while they waited.
    Uuid flow = Uuid::random();
    // Chosen at random before the sign-in, because the keyring items and the cache file are named
    // after it well before the account enters accounts_.
    std::string accountID;
    std::string label;
    CalendarOAuthConfiguration configuration;
    // One value serves the whole attempt: the sign-in page is built from it, and the code exchange
    // must send the verifier that belongs to that page.
    CalendarPKCE pkce;
    std::function<void()> done;
    // Set once the code exchange stored tokens: the grant to revoke if the
    // attempt fails after all.
    std::shared_ptr<CalendarOAuthClient> client;
    // This and calendars are filled by the listing job and read only after its future has been
    // taken, so they need no lock.
    std::shared_ptr<CalendarAccountSource> source;
    std::vector<CalendarSelection> calendars;
};

namespace {

// The error must not be null, as rethrow_exception requires. Anything but a CalendarServiceError
// of kind cancelled, even an exception of a foreign type, counts as a real failure and is shown to
// the user.
bool isCancelled(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CalendarServiceError& failure) {
        return failure.kind() == CalendarServiceError::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

std::exception_ptr cancelled() {
    return std::make_exception_ptr(CalendarServiceError(CalendarServiceError::Kind::cancelled));
}

} // namespace

void CalendarCoordinator::setConnectionID(std::optional<Uuid> id) { connectionID_ = std::move(id); }

// Success and failure both end here. connectionID_ is cleared only while it still names this flow,
// so an id that setConnectionID put there in the meantime survives.
void CalendarCoordinator::finishConnection(const Uuid& flow) {
    setConnecting(false);
    if (connectionID_ && *connectionID_ == flow) {
        connectionID_.reset();
    }
}

// False once setConnectionID has cleared or replaced the id. It is asked after each wait, because
// a running job is not interrupted: its result is discarded afterwards and cleaned up by
// connectionFailed.
bool CalendarCoordinator::stillCurrent(const std::shared_ptr<Connection>& flow) const {
    return connectionID_ && *connectionID_ == flow->flow;
}

// Starts the chain connect, connectionSignedIn, connectionExchanged, which a step can leave for
// connectionFailed. A call refused at the top still runs done, but sets no problem. done carries
// no result; the caller has to read the outcome from the coordinator.
void CalendarCoordinator::connect(CalendarProvider provider, std::string label, std::string clientID,
                                  std::string clientSecret, std::function<void()> done) {
    if (connecting_ || busy_ || provider == CalendarProvider::apple) {
        if (done) {
            done();
        }
        return;
    }
    // Set before the checks below, since their failure path ends in finishConnection, which turns
    // it off again.
    setConnecting(true);
    setProblem(std::nullopt);
    auto flow = std::make_shared<Connection>();
    flow->flow = Uuid::random();
    connectionID_ = flow->flow;
    flow->accountID = Uuid::random().text();
    flow->label = std::move(label);
    flow->done = std::move(done);
    flow->configuration.provider = provider;
    flow->configuration.clientID = text::trimmed(clientID);
    if (!clientSecret.empty()) {
        flow->configuration.clientSecret = std::move(clientSecret);
    }
    // A label of blanks only is refused like an unusable client id. Nothing is stored yet, but the
    // failure takes the common path, so that the connecting state and done are handled in one
    // place.
    if (!flow->configuration.isConfigured() || text::trimmed(flow->label).empty()) {
        connectionFailed(flow, std::make_exception_ptr(CalendarServiceError(CalendarServiceError::Kind::configuration)));
        return;
    }
    // The answer may come after the coordinator is gone; the pointer is then null and the outcome
    // is dropped. The lambda shares flow and so keeps it alive until then.
    QPointer<CalendarCoordinator> self(this);
    browser_->authorize(flow->configuration, flow->pkce, [self, flow](CalendarOAuthBrowser::Outcome outcome) {
        if (self) {
            self->connectionSignedIn(flow, std::move(outcome));
        }
    });
}

void CalendarCoordinator::connectionSignedIn(const std::shared_ptr<Connection>& flow,
                                             CalendarOAuthBrowser::Outcome outcome) {
    // An outcome with an error has no redirect, so this test must come before outcome.redirect is
    // used.
    if (outcome.error) {
        connectionFailed(flow, outcome.error);
        return;
    }
    if (!stillCurrent(flow)) {
        connectionFailed(flow, cancelled());
        return;
    }
    std::string code;
    try {
        // The browser's judge has already put the callback through this call; here the code is
        // kept. A throw must still become connectionFailed, or the attempt would stay open and
        // done would not run.
        code = flow->pkce.authorizationCode(outcome.redirect->callback, outcome.redirect->redirectURI);
    } catch (...) {
        connectionFailed(flow, std::current_exception());
        return;
    }
    // The job takes its own copies of http_ and keyring_ and so reads no coordinator member while
    // it runs. The redirect goes along because OAuth wants the token request to repeat the one
    // used for the sign-in page.
    auto exchange = [flow, code, redirect = outcome.redirect->redirectURI, http = http_, keyring = keyring_] {
        auto client = std::make_shared<CalendarOAuthClient>(flow->configuration, flow->accountID, http, keyring);
        client->exchange(code, redirect, flow->pkce.verifier());
        return client;
    };
    continueOnGuiThread(this, accountCalls_->submit(std::move(exchange)),
                        [this, flow](std::future<std::shared_ptr<CalendarOAuthClient>> exchanged) {
                            try {
                                // Stored before the stillCurrent test: if the attempt was
                                // cancelled during the exchange, connectionFailed needs the client
                                // to revoke the new grant. If the exchange threw, client stays
                                // null and no revocation is tried.
                                flow->client = exchanged.get();
                            } catch (...) {
                                connectionFailed(flow, std::current_exception());
                                return;
                            }
                            if (!stillCurrent(flow)) {
                                connectionFailed(flow, cancelled());
                                return;
                            }
                            connectionExchanged(flow);
                        });
}

void CalendarCoordinator::connectionExchanged(const std::shared_ptr<Connection>& flow) {
    auto list = [flow, http = http_, keyring = keyring_, file = cacheFile(flow->accountID)] {
        // The provider's copy first: the connection sheet offers it next
        // time, even if this attempt fails later on.
        keyring->saveConfiguration(flow->configuration, std::nullopt);
        keyring->saveConfiguration(flow->configuration, flow->accountID);
        auto source =
            std::make_shared<RemoteCalendarAccountSource>(flow->configuration.provider, flow->client, http, file);
        // Listing the calendars is part of the attempt: if it throws, no account is added, and
        // connectionFailed deletes what was saved under the account id.
        flow->calendars = source->calendars();
        flow->source = std::move(source);
    };
    continueOnGuiThread(this, accountCalls_->submit(std::move(list)), [this, flow](std::future<void> listed) {
        try {
            listed.get();
        } catch (...) {
            connectionFailed(flow, std::current_exception());
            return;
        }
        if (!stillCurrent(flow)) {
            connectionFailed(flow, cancelled());
            return;
        }
        CalendarAccount account;
        account.id = flow->accountID;
        account.provider = flow->configuration.provider;
        account.label = flow->label;
        for (const CalendarSelection& calendar : flow->calendars) {
            account.calendarIDs.insert(calendar.id);
        }
        // One step on this thread: a refresh sees all of the account or
        // none of it.
        auto accounts = accounts_;
        // Each collection is changed in a copy, and all three copies are complete before the first
        // assign.
        accounts.push_back(account);
        auto sources = sources_;
        sources[account.id] = flow->source;
        auto available = availableCalendars_;
        available[account.id] = flow->calendars;
        assign(accounts_, std::move(accounts));
        assign(sources_, std::move(sources));
        assign(availableCalendars_, std::move(available));
        saveAccounts();
        scheduleRefresh();
        // The attempt is closed before done runs, so that a callback which starts another
        // connection does not find this one still open.
        finishConnection(flow->flow);
        if (flow->done) {
            flow->done();
        }
    });
}

// Can be called from any step, so it removes whatever the attempt may have left, then reports.
// Failures of the clean-up are swallowed; the error passed in is the one that counts.
void CalendarCoordinator::connectionFailed(const std::shared_ptr<Connection>& flow, std::exception_ptr error) {
    auto cleanUp = [flow, keyring = keyring_, file = cacheFile(flow->accountID)] {
        if (flow->client) {
            // The exchange gave the provider a grant that no account in the
            // list shows: revoke it before the tokens go.
            try {
                flow->client->disconnect();
            } catch (const std::exception&) {
            }
        }
        // For the account id "A1" this deletes "A1", the tokens, and "config.A1". The
        // configuration under the provider's name stays. Each deletion has its own try, so a
        // failure of the first does not skip the second.
        for (const std::string& item : {flow->accountID, CalendarKeyringStore::configurationAccount(
                                                             flow->configuration.provider, flow->accountID)}) {
            try {
                keyring->deleteItem(item);
            } catch (const std::exception&) {
            }
        }
        try {
            CalendarCacheRemoval::shared().remove(file).get();
        } catch (const std::exception&) {
        }
    };
    continueOnGuiThread(this, accountCalls_->submit(std::move(cleanUp)), [this, flow, error](std::future<void> ended) {
        // wait, not get: an exception from the clean-up must not replace the error that ended the
        // attempt.
        ended.wait();
        // A cancelled attempt ends without a message.
        if (!isCancelled(error)) {
            setProblem(describe(error));
        }
        finishConnection(flow->flow);
        if (flow->done) {
            flow->done();
        }
    });
}

namespace {

// What the removal job reports back. With failure set the account stays in the list; with only
// note set it goes, and the user is told that the revocation did not work. Both empty means full
// success.
struct Removal {
    std::optional<std::string> note;
    std::optional<std::string> failure;
};

} // namespace

// A job first revokes and deletes what is stored, then the continuation takes the account out of
// the lists. Both lambdas hold a copy of account, because the caller's reference need not outlive
// this call.
void CalendarCoordinator::disconnect(const CalendarAccount& account, std::function<void()> done) {
    if (connecting_ || busy_) {
        if (done) {
            done();
        }
        return;
    }
    setBusy(true);
    std::shared_ptr<CalendarAccountSource> source;
    if (const auto found = sources_.find(account.id); found != sources_.end()) {
        source = found->second;
    }
    auto remove = [account, source, http = http_, keyring = keyring_, file = cacheFile(account.id)] {
        Removal removal;
        std::optional<CalendarOAuthConfiguration> configuration;
        try {
            // Needed to build the client that revokes. If it cannot be read, the removal stops
            // with nothing deleted; if there is none, the revocation is skipped and the deletion
            // goes on.
            configuration = keyring->loadConfiguration(account.provider, account.id);
        } catch (const std::exception& error) {
            removal.failure = describe(error);
            return removal;
        }
        if (configuration) {
            // Revoked first, while the tokens still exist; the local
            // removal goes on whatever the provider says.
            try {
                CalendarOAuthClient(*configuration, account.id, http, keyring).disconnect();
            } catch (const std::exception&) {
                removal.note = CalendarCoordinator::revocationNote;
            }
        }
        // A credential that could not be deleted is a failure, not a note: the account remains
        // listed, so the user can disconnect it again.
        try {
            keyring->deleteItem(account.id);
            keyring->deleteItem(CalendarKeyringStore::configurationAccount(account.provider, account.id));
        } catch (const std::exception& error) {
            removal.failure = describe(error);
            return removal;
        }
        try {
            // A source in use removes its own cache; without one, the file is removed by its path.
            // A cache that cannot be removed does not hold up the disconnection.
            if (source) {
                source->removeCache();
            } else {
                CalendarCacheRemoval::shared().remove(file).get();
            }
        } catch (const std::exception&) {
        }
        return removal;
    };
    continueOnGuiThread(this, accountCalls_->submit(std::move(remove)),
                        [this, account, done = std::move(done)](std::future<Removal> removed) {
                            Removal removal;
                            try {
                                removal = removed.get();
                            } catch (const std::exception& error) {
                                removal.failure = describe(error);
                            }
                            if (removal.failure) {
                                setProblem(removal.failure);
                                endBusy();
                                if (done) {
                                    done();
                                }
                                return;
                            }
                            auto sources = sources_;
                            sources.erase(account.id);
                            assign(sources_, std::move(sources));
                            auto accounts = accounts_;
                            std::erase_if(accounts,
                                          [&](const CalendarAccount& listed) { return listed.id == account.id; });
                            assign(accounts_, std::move(accounts));
                            auto available = availableCalendars_;
                            available.erase(account.id);
                            assign(availableCalendars_, std::move(available));
                            auto authorizations = authorizations_;
                            authorizations.erase(account.id);
                            assign(authorizations_, std::move(authorizations));
                            saveAccounts();
                            // Drops the events of all accounts, not just of this one.
                            // pendingRefresh_ is set ahead of endBusy, so that it is in place when
                            // the busy state ends.
                            assignEvents({});
                            // Without a note this clears an earlier problem.
                            setProblem(removal.note);
                            pendingRefresh_ = true;
                            endBusy();
                            if (done) {
                                done();
                            }
                        });
}

} // namespace mirvak
