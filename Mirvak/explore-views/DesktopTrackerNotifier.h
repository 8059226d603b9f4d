#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/explore/ExploreMeeting.h"
#include "MirvakCore/explore/ExploreTrackerAlert.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {

class Meeting;
class NotificationCenter;
class RecorderStore;

// Desktop notifications for keyword-tracker mentions, and the router of
// every click on a notification of the application.
//
// After processing settles, check() looks at the settled meetings that
// started after a tracker began notifying, reads their transcripts off the
// GUI thread and posts one notification per tracker and meeting with
// mentions (title "Budget mentioned once in Weekly sync"). Each examined
// pair of tracker and meeting is recorded in the Explore user state, with
// or without mentions, so it is never announced twice, also across runs.
// One check runs at a time; meetings that settle while one runs, or while
// a recording runs, wait for the next settling.
//
// A click on a tracker notification brings the main window forward and
// plays the meeting from just before the mention; a click on a meeting
// brief reminder goes to `openBrief`. A click that arrives before the
// recorder exists is kept and replayed by attach().
//
// Lives on the GUI thread; everything but the loading runs there.
class DesktopTrackerNotifier : public QObject {
    Q_OBJECT

public:
    // Posts one alert; calls its second argument once the desktop took or
    // refused it.
    using Poster = std::function<void(const ExploreTrackerAlert&, std::function<void()>)>;
    // Reads the meetings; called off the GUI thread.
    using Session = std::pair<std::filesystem::path, Meeting>;
    using Loader = std::function<std::vector<ExploreMeeting>(const std::vector<Session>&)>;

    struct Options {
        // False: nothing is ever checked, posted or routed.
        bool isEnabled = true;
        // postAlert through `center` by default.
        Poster poster;
        // ExploreCorpusLoader::load of each session, language analysis off,
        // by default.
        Loader loader;
    };

    // `center` may be null when only a poster is given; it must outlive
    // this object.
    DesktopTrackerNotifier(NotificationCenter* center, Options options, QObject* parent = nullptr);
    ~DesktopTrackerNotifier() override;

    // False when MIRVAK_RUNNING_TESTS is "1".
    static bool enabledByEnvironment();

    // The recorder exists: keeps it (weakly) and the action that brings the
    // main window forward, and replays a click kept until now.
    void attach(RecorderStore* store, std::function<void()> present);
    // Processing of these meetings settled. Returns at once.
    void check(const std::set<std::string>& meetingIDs);
    // A click on one of the application's notifications, by its user info.
    void handleClick(const QVariantMap& userInfo);
    // Posts one alert through the notification center.
    void postAlert(const ExploreTrackerAlert& alert, std::function<void()> done);

    bool isChecking() const { return checking_; }
    const std::set<std::string>& pendingMeetings() const { return pendingMeetings_; }

    // Opens the meeting brief a reminder was posted for.
    std::function<void(const std::string& eventIdentity)> openBrief;

signals:
    // A check run ended (also early, and without alerts).
    void checkEnded();

private:
    struct PendingClick {
        std::string meetingID;
        std::string sourceID;
        double offset = 0;
    };

    void run(std::vector<Session> sessions);
    void finishRun(std::vector<ExploreMeeting> meetings);
    void postNext(std::shared_ptr<std::vector<ExploreTrackerAlert>> alerts, std::size_t index);
    void endRun();
    void open(const PendingClick& click);

    NotificationCenter* center_;
    Options options_;
    QPointer<RecorderStore> store_;
    std::function<void()> present_;
    std::set<std::string> pendingMeetings_;
    std::optional<PendingClick> pendingClick_;
    bool checking_ = false;
};

} // namespace mirvak
