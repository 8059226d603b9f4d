/*
 * Turns settled meetings into a chain of desktop alerts and routes notification clicks back into
 * the application. check() gathers ids and picks the sessions still to examine, run() loads them
 * on another thread, finishRun() works out the alerts and marks the examined pairs, and postNext()
 * posts them one by one. checking_ stays true along that whole path, so each way out has to pass
 * through endRun(), or later checks would only collect ids. Clicks take a separate path:
 * handleClick() reads the user info that postAlert() wrote and opens the moment, or keeps it for
 * attach().
 */
#include "Mirvak/explore-views/DesktopTrackerNotifier.h"

#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/platform/NotificationCenter.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/explore/TrackerAlerts.h"

#include <cstdlib>
#include <cstring>
#include <future>

namespace mirvak {
namespace {

// The pointers lead into `state.trackers`, so they hold only while that list is unchanged. Callers
// dereference notifySince without a test and rely on notifies() being true only when it is set.
std::vector<const ExploreTracker*> notifyingTrackers(const ExploreUserState& state) {
    std::vector<const ExploreTracker*> result;
    for (const ExploreTracker& tracker : state.trackers) {
        if (tracker.notifies()) {
            result.push_back(&tracker);
        }
    }
    return result;
}

// Whether some notifying tracker covers a meeting of this start and has
// not examined it yet.
bool stillToExamine(const std::vector<const ExploreTracker*>& trackers, const ExploreUserState& state,
                    const std::string& meetingID, Date startedAt) {
    // With trackers notifying since 100 and 300, a meeting started at 200 is covered by the first
    // alone, so only that pair's key is looked up. A start equal to notifySince counts as covered.
    for (const ExploreTracker* tracker : trackers) {
        if (tracker->notifySince->secondsSince1970 <= startedAt.secondsSince1970 && !state.notifiedTrackerMentions.contains(ExploreTrackerAlert::keyOf(tracker->id, meetingID))) {
            return true;
        }
    }
    return false;
}

} // namespace

DesktopTrackerNotifier::DesktopTrackerNotifier(NotificationCenter* center, Options options, QObject* parent)
    : QObject(parent), center_(center), options_(std::move(options)) {
    if (!options_.poster) {
        options_.poster = [this](const ExploreTrackerAlert& alert, std::function<void()> done) {
            postAlert(alert, std::move(done));
        };
    }
    if (!options_.loader) {
        options_.loader = [](const std::vector<Session>& sessions) {
            std::vector<ExploreMeeting> meetings;
            for (const auto& [directory, meeting] : sessions) {
                meetings.push_back(ExploreCorpusLoader::load(meeting, directory, false));
            }
            return meetings;
        };
    }
    if (center_ != nullptr && options_.isEnabled) {
        connect(center_, &NotificationCenter::clicked, this, &DesktopTrackerNotifier::handleClick);
    }
}

DesktopTrackerNotifier::~DesktopTrackerNotifier() = default;

bool DesktopTrackerNotifier::enabledByEnvironment() {
    const char* value = std::getenv("MIRVAK_RUNNING_TESTS");
    // Only the exact value "1" turns notifications off; an unset variable, "0" or "true" leaves
    // them on.
    return value == nullptr || std::strcmp(value, "1") != 0;
}

void DesktopTrackerNotifier::attach(RecorderStore* store, std::function<void()> present) {
    store_ = store;
    present_ = std::move(present);
    if (pendingClick_) {
        // Copied and cleared before open(), so the click is replayed once even if present_ leads
        // back into this object.
        const PendingClick click = *pendingClick_;
        pendingClick_.reset();
        open(click);
    }
}

void DesktopTrackerNotifier::check(const std::set<std::string>& meetingIDs) {
    if (!options_.isEnabled || !store_) {
        return;
    }
    const ExploreUserState& state = store_->explore().user().state();
    const auto trackers = notifyingTrackers(state);
    if (trackers.empty()) {
        return;
    }
    // The earliest notifySince is a cheap bound that spares older meetings the key lookups in
    // stillToExamine(). front() is valid because an empty list returned above.
    Date earliest = *trackers.front()->notifySince;
    for (const ExploreTracker* tracker : trackers) {
        earliest.secondsSince1970 = std::min(earliest.secondsSince1970, tracker->notifySince->secondsSince1970);
    }
    // Stored before the busy test, so ids that arrive during a run or a recording stay for a later
    // check(). Without a notifying tracker the method has already returned and the ids are not
    // kept.
    pendingMeetings_.insert(meetingIDs.begin(), meetingIDs.end());
    if (checking_ || store_->isRecording()) {
        return;
    }
    std::vector<Session> sessions;
    for (const ArchiveEntry& entry : store_->entries()) {
        const Meeting& meeting = entry.meeting;
        if (pendingMeetings_.contains(meeting.id()) && meeting.startedAt.secondsSince1970 >= earliest.secondsSince1970 && stillToExamine(trackers, state, meeting.id(), meeting.startedAt)) {
            sessions.emplace_back(entry.directory, meeting);
        }
    }
    // Drops every id, also those without an entry in the store or with nothing left to examine.
    // Such a meeting is considered again only when check() names it again.
    pendingMeetings_.clear();
    if (sessions.empty()) {
        return;
    }
    checking_ = true;
    run(std::move(sessions));
}

void DesktopTrackerNotifier::run(std::vector<Session> sessions) {
    // The loader is copied and the sessions are moved into the task, so the task itself reads no
    // member of this object while the GUI thread goes on.
    auto loaded = std::async(std::launch::async, [loader = options_.loader, sessions = std::move(sessions)] {
        return loader(sessions);
    });
    continueOnGuiThread(this, std::move(loaded), [this](std::future<std::vector<ExploreMeeting>> result) {
        std::vector<ExploreMeeting> meetings;
        try {
            // get() rethrows what the loader threw. No pair has been marked by then, so these
            // meetings still count as unexamined if a later check() names them.
            meetings = result.get();
        } catch (const std::exception&) {
            // The loader reports unreadable files in the meetings; anything
            // else ends the run without alerts.
            endRun();
            return;
        }
        finishRun(std::move(meetings));
    });
}

void DesktopTrackerNotifier::finishRun(std::vector<ExploreMeeting> meetings) {
    // The store is held weakly and can have gone while the meetings were loading.
    if (!store_) {
        endRun();
        return;
    }
    ExploreUserStore& user = store_->explore().user();
    const ExploreUserState& state = user.state();
    // Has to come before the update below: pending() needs the notified pairs as they were before
    // this run, and the update adds the ones just examined.
    auto alerts = std::make_shared<std::vector<ExploreTrackerAlert>>(
        TrackerAlerts::pending(state.trackers, meetings, state.notifiedTrackerMentions));
    // Pairs are marked before the first alert is posted, so an alert the desktop refuses is not
    // tried again.
    user.update([&](ExploreUserState& next) {
        for (const ExploreMeeting& meeting : meetings) {
            for (const ExploreTracker& tracker : next.trackers) {
                if (tracker.notifySince && tracker.notifySince->secondsSince1970 <= meeting.startedAt.secondsSince1970) {
                    next.notifiedTrackerMentions.insert(ExploreTrackerAlert::keyOf(tracker.id, meeting.id));
                }
            }
        }
    });
    if (alerts->empty()) {
        endRun();
        return;
    }
    postNext(std::move(alerts), 0);
}

// Each alert waits for the previous one's callback, so a poster that never calls it leaves the run
// open. Two alerts pass through index 0 and 1, and index 2 ends the run.
void DesktopTrackerNotifier::postNext(std::shared_ptr<std::vector<ExploreTrackerAlert>> alerts, std::size_t index) {
    if (index >= alerts->size()) {
        endRun();
        return;
    }
    // The poster may answer after this object is destroyed; the QPointer is null then and the
    // chain stops. The shared list stays alive through the callback's own copy.
    QPointer<DesktopTrackerNotifier> self(this);
    options_.poster((*alerts)[index], [self, alerts, index] {
        if (self) {
            self->postNext(alerts, index + 1);
        }
    });
}

void DesktopTrackerNotifier::endRun() {
    // Cleared before the signal, so a directly connected slot can call check() and start the next
    // run.
    checking_ = false;
    emit checkEnded();
}

void DesktopTrackerNotifier::postAlert(const ExploreTrackerAlert& alert, std::function<void()> done) {
    if (center_ == nullptr) {
        // Answers at once, because postNext() waits for this call before it goes on.
        done();
        return;
    }
    QVariantMap userInfo;
    userInfo.insert("meetingID", QString::fromStdString(alert.meetingID));
    userInfo.insert("sourceID", QString::fromStdString(alert.first.sourceID));
    userInfo.insert("offset", alert.first.offset);
    // The center reads the authorisation first and posts nothing without
    // it; a refusal is not reported further.
    center_->post({QString::fromStdString(alert.key), QString::fromStdString(alert.title()),
                   QString::fromStdString(alert.body()), userInfo},
                  [done = std::move(done)](bool) { done(); });
}

void DesktopTrackerNotifier::handleClick(const QVariantMap& userInfo) {
    if (!options_.isEnabled) {
        return;
    }
    const QVariant brief = userInfo.value("briefEventIdentity");
    if (brief.typeId() == QMetaType::QString) {
        if (openBrief) {
            openBrief(brief.toString().toStdString());
        }
        // Returns even when openBrief is unset: a brief reminder is never treated as a meeting
        // click.
        return;
    }
    const QVariant meetingID = userInfo.value("meetingID");
    if (meetingID.typeId() != QMetaType::QString) {
        return;
    }
    PendingClick click;
    click.meetingID = meetingID.toString().toStdString();
    const QVariant sourceID = userInfo.value("sourceID");
    if (sourceID.typeId() == QMetaType::QString) {
        click.sourceID = sourceID.toString().toStdString();
    }
    const QVariant offset = userInfo.value("offset");
    bool isNumber = false;
    const double value = offset.toDouble(&isNumber);
    if (isNumber && offset.typeId() != QMetaType::QString && offset.typeId() != QMetaType::Bool) {
        click.offset = value;
    }
    if (!store_) {
        // One click is kept at most; a later one replaces it.
        pendingClick_ = click;
        return;
    }
    open(click);
}

void DesktopTrackerNotifier::open(const PendingClick& click) {
    if (present_) {
        present_();
    }
    if (store_) {
        store_->openExploreMoment(click.meetingID, click.sourceID, click.offset);
    }
}

} // namespace mirvak
