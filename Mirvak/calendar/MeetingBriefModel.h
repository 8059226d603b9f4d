#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/calendar/MeetingBrief.h"
#include "MirvakCore/calendar/MeetingBriefBuilder.h"
#include "MirvakCore/calendar/MeetingBriefEnhancement.h"
#include "MirvakCore/calendar/MeetingBriefEnhancing.h"
#include "MirvakCore/calendar/MeetingBriefService.h"
#include "MirvakCore/platform/Date.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

class UserDefaults;

// What the brief model reads of the recorder, which sits above it: plain
// reading functions, set by whoever makes the model. They are called on the
// GUI thread only.
struct MeetingBriefRecorder {
    std::function<const std::vector<ArchiveEntry>&()> entries;
    std::function<std::int64_t()> archiveRevision;
    std::function<std::int64_t()> momentsRevision;
    std::function<bool()> isRecording;
    std::function<std::optional<ArchiveEntry>()> activeEntry;
};

// The meeting briefs of calendar events: the last brief built per event
// (keyed by the event's identity), why its last build failed, which events
// are being built, their AI notes with the consent for one AI provider, the
// event the brief window shows, and whether reminders are posted.
//
// A brief is built again only when its build key changes (the archive or
// moments revision moved, an entry came or went, the event's time, title or
// attendees changed, or another meeting is left out); a repeated request
// is one lookup. Requests for one event with the same key share one build;
// a request with another key asks the older build to stop, and that
// build's result is never stored: its callers get the brief stored when it
// ends.
//
// Nothing but "brief.notifications.enabled" and
// "brief.enhancement.consentedProvider" is persisted.
//
// Threading: a GUI-thread object. Builds run on the brief service's
// executor and enhancements on a thread of their own; both come back as
// queued calls (continueOnGuiThread) and are dropped when the model is
// gone. Completions run on the GUI thread, at once for a current brief.
class MeetingBriefModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* notificationsEnabledKey = "brief.notifications.enabled";
    static constexpr const char* consentedProviderKey = "brief.enhancement.consentedProvider";
    static constexpr const char* readFailurePrefix = "The brief could not read the archive: ";

    struct EnhancementState {
        enum class Kind { idle,
                          running,
                          failed };
        Kind kind = Kind::idle;
        std::string message; // failed: the error's text
        static EnhancementState idle() { return {}; }
        static EnhancementState running() { return {Kind::running, {}}; }
        static EnhancementState failed(std::string message) { return {Kind::failed, std::move(message)}; }
        bool operator==(const EnhancementState&) const = default;
    };

    // One build as the service is asked for it.
    struct BuildRequest {
        CalendarEvent event;
        MeetingBriefService::Sessions sessions;
        MeetingBriefBuilder::Keys selfNames;
        std::optional<std::string> excluding;
        Date now;
    };
    using Builder = std::function<std::future<MeetingBrief>(BuildRequest request, std::stop_token stop)>;
    using Enhancer = std::shared_ptr<const MeetingBriefEnhancing>;
    using EnhancerSource = std::function<Enhancer()>;
    using Completion = std::function<void(std::optional<MeetingBrief>)>;

    struct Options {
        std::shared_ptr<UserDefaults> defaults; // required
        MeetingBriefBuilder::Keys selfNames;
        std::function<Date()> now;     // Date::now when empty
        EnhancerSource enhancerSource; // never an enhancer when empty
        Builder build;                 // a MeetingBriefService of the model's own when empty
        MeetingBriefRecorder recorder;
    };

    explicit MeetingBriefModel(Options options, QObject* parent = nullptr);
    ~MeetingBriefModel() override;

    // The revisions, ":", the entry count, ":", the event's start in the
    // shortest form that reads back ("1741183200.0"), ":", the title, ":",
    // and per attendee its e-mail then its name, joined with ",".
    static std::string loadKey(const CalendarEvent& event, std::int64_t archiveRevision,
                               std::int64_t momentsRevision, std::size_t entryCount);
    static std::string loadKey(const CalendarEvent& event, const MeetingBriefRecorder& recorder);
    const MeetingBriefRecorder& recorder() const { return options_.recorder; }

    // Briefs.
    std::optional<MeetingBrief> brief(const CalendarEvent& event) const;
    // Hands `completion` the brief of `event`, built over `entries` (with
    // `excluding` left out) unless the one stored was built with the same
    // key; `key` is loadKey's. On a failed build the older brief (if any) is
    // handed out and, when the build was still the latest, its problem is
    // kept; a cancelled build records nothing.
    void load(const CalendarEvent& event, const std::vector<ArchiveEntry>& entries, const std::string& key,
              const std::optional<std::string>& excluding, Completion completion = {});

    const std::map<std::string, MeetingBrief>& briefs() const { return briefs_; }
    const std::map<std::string, std::string>& problems() const { return problems_; }
    const std::set<std::string>& loading() const { return loading_; }
    const std::map<std::string, MeetingBriefEnhancement>& enhancements() const { return enhancements_; }
    const std::map<std::string, EnhancementState>& enhancementStates() const { return enhancementStates_; }

    const std::optional<std::string>& selectedEventIdentity() const { return selectedEventIdentity_; }
    void setSelectedEventIdentity(std::optional<std::string> identity);

    // True unless a Boolean false is stored.
    bool notificationsEnabled() const { return notificationsEnabled_; }
    void setNotificationsEnabled(bool enabled);

    // AI enhancement.
    const Enhancer& enhancer() const { return enhancer_; }
    const std::optional<std::string>& consentedProvider() const { return consentedProvider_; }
    void setConsentedProvider(std::optional<std::string> provider);
    // An enhancer is present and its provider description is the one
    // consented to.
    bool hasConsent() const;
    // Asks the source again; the enhancer changes only when the provider
    // description does.
    void refreshEnhancer();
    void grantConsent();
    // Removes the consent and every enhancement with its state.
    void revokeConsent();
    // Asks the enhancer for AI notes of `brief`, unless there is no
    // enhancer or consent or one runs for the event already; the notes are
    // kept only while the stored brief still gives the same request. Never
    // fails: a failure becomes the event's `failed` state. `done` runs
    // when the run ends (at once when none started).
    void enhance(const MeetingBrief& brief, std::function<void()> done = {});
    std::optional<MeetingBriefEnhancement> enhancement(const MeetingBrief& brief) const;
    EnhancementState enhancementState(const MeetingBrief& brief) const;

signals:
    void changed();

private:
    struct Build {
        std::string key;
        std::stop_source stop;
        std::vector<Completion> waiters;
    };

    void finishBuild(const std::string& id, const std::shared_ptr<Build>& build, std::future<MeetingBrief> result);
    std::optional<MeetingBrief> stored(const std::string& id) const;
    void dropStaleEnhancement(const std::string& id, const MeetingBrief& brief);
    void finishEnhancement(const std::string& id, const std::string& fingerprint, const Enhancer& enhancer,
                           std::future<std::string> result);

    Options options_;
    std::shared_ptr<MeetingBriefService> service_;
    std::map<std::string, MeetingBrief> briefs_;
    std::map<std::string, std::string> problems_;
    std::set<std::string> loading_;
    std::map<std::string, MeetingBriefEnhancement> enhancements_;
    std::map<std::string, EnhancementState> enhancementStates_;
    std::optional<std::string> selectedEventIdentity_;
    Enhancer enhancer_;
    bool notificationsEnabled_ = true;
    std::optional<std::string> consentedProvider_;
    std::map<std::string, std::string> loadedKeys_;
    std::map<std::string, std::shared_ptr<Build>> inflight_;
};

} // namespace mirvak
