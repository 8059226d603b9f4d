#include "Mirvak/calendar/MeetingBriefModel.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "MirvakCore/calendar/MeetingBriefPrompt.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <fmt/format.h>

#include <stdexcept>
#include <thread>
#include <utility>

namespace mirvak {

MeetingBriefModel::MeetingBriefModel(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (!options_.defaults) {
        throw std::invalid_argument("MeetingBriefModel needs user defaults");
    }
    if (!options_.now) {
        options_.now = [] { return Date::now(); };
    }
    if (!options_.build) {
        service_ = std::make_shared<MeetingBriefService>();
        options_.build = [service = service_](BuildRequest request, std::stop_token stop) {
            return service->brief(std::move(request.event), std::move(request.sessions),
                                  std::move(request.selfNames), std::move(request.excluding), request.now,
                                  std::move(stop));
        };
    }
    notificationsEnabled_ = options_.defaults->boolean(notificationsEnabledKey).value_or(true);
    consentedProvider_ = options_.defaults->string(consentedProviderKey);
}

MeetingBriefModel::~MeetingBriefModel() {
    // Builds still running need not finish for nobody.
    for (auto& [id, build] : inflight_) {
        build->stop.request_stop();
    }
}

std::string MeetingBriefModel::loadKey(const CalendarEvent& event, std::int64_t archiveRevision,
                                       std::int64_t momentsRevision, std::size_t entryCount) {
    std::string attendees;
    for (std::size_t index = 0; index < event.attendees.size(); ++index) {
        const CalendarAttendee& attendee = event.attendees[index];
        if (index > 0) {
            attendees += ",";
        }
        attendees += attendee.email.value_or("") + attendee.name.value_or("");
    }
    return fmt::format("{}:{}:{}:{}:{}:{}", archiveRevision, momentsRevision, entryCount,
                       ExploreCorpusLoader::stampNumber(event.start.secondsSince1970), event.title, attendees);
}

std::string MeetingBriefModel::loadKey(const CalendarEvent& event, const MeetingBriefRecorder& recorder) {
    return loadKey(event, recorder.archiveRevision(), recorder.momentsRevision(), recorder.entries().size());
}

std::optional<MeetingBrief> MeetingBriefModel::brief(const CalendarEvent& event) const {
    return stored(event.identity());
}

std::optional<MeetingBrief> MeetingBriefModel::stored(const std::string& id) const {
    const auto found = briefs_.find(id);
    if (found == briefs_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void MeetingBriefModel::load(const CalendarEvent& event, const std::vector<ArchiveEntry>& entries,
                             const std::string& key, const std::optional<std::string>& excluding,
                             Completion completion) {
    const std::string id = event.identity();
    const std::string buildKey = key + "|" + excluding.value_or("");
    if (const auto loaded = loadedKeys_.find(id); loaded != loadedKeys_.end() && loaded->second == buildKey) {
        if (const auto found = briefs_.find(id); found != briefs_.end()) {
            if (completion) {
                completion(found->second);
            }
            return;
        }
    }
    if (const auto running = inflight_.find(id); running != inflight_.end()) {
        if (running->second->key == buildKey) {
            if (completion) {
                running->second->waiters.push_back(std::move(completion));
            }
            if (loading_.insert(id).second) {
                emit changed();
            }
            return;
        }
        // The older build's callers still get an answer when it ends; its
        // result is dropped then.
        running->second->stop.request_stop();
    }

    BuildRequest request;
    request.event = event;
    for (const ArchiveEntry& entry : entries) {
        request.sessions.push_back({entry.directory, entry.meeting});
    }
    request.selfNames = options_.selfNames;
    request.excluding = excluding;
    request.now = options_.now();

    auto build = std::make_shared<Build>();
    build->key = buildKey;
    if (completion) {
        build->waiters.push_back(std::move(completion));
    }
    inflight_[id] = build;
    loading_.insert(id);
    emit changed();

    std::future<MeetingBrief> result;
    try {
        result = options_.build(std::move(request), build->stop.get_token());
    } catch (...) {
        std::promise<MeetingBrief> failed;
        failed.set_exception(std::current_exception());
        result = failed.get_future();
    }
    continueOnGuiThread(this, std::move(result), [this, id, build](std::future<MeetingBrief> ready) {
        finishBuild(id, build, std::move(ready));
    });
}

void MeetingBriefModel::finishBuild(const std::string& id, const std::shared_ptr<Build>& build,
                                    std::future<MeetingBrief> result) {
    // Compared by identity, not by key: a request that went back to an
    // earlier key started a build of its own, which this one must not end.
    const auto current = inflight_.find(id);
    const bool isLatest = current != inflight_.end() && current->second == build;
    try {
        MeetingBrief brief = result.get();
        if (isLatest) {
            briefs_[id] = brief;
            loadedKeys_[id] = build->key;
            problems_.erase(id);
            dropStaleEnhancement(id, brief);
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (isLatest && !isCancellation(error)) {
            problems_[id] = std::string(readFailurePrefix) + describe(error);
        }
    }
    if (isLatest) {
        inflight_.erase(current);
        loading_.erase(id);
    }
    emit changed();
    const std::optional<MeetingBrief> answer = stored(id);
    for (const Completion& waiter : build->waiters) {
        waiter(answer);
    }
}

void MeetingBriefModel::dropStaleEnhancement(const std::string& id, const MeetingBrief& brief) {
    const auto found = enhancements_.find(id);
    if (found == enhancements_.end()) {
        return;
    }
    if (MeetingBriefPrompt::request(brief, ZonedCalendar::current()).fingerprint != found->second.fingerprint) {
        enhancements_.erase(found);
        enhancementStates_.erase(id);
    }
}

void MeetingBriefModel::setSelectedEventIdentity(std::optional<std::string> identity) {
    if (identity == selectedEventIdentity_) {
        return;
    }
    selectedEventIdentity_ = std::move(identity);
    emit changed();
}

void MeetingBriefModel::setNotificationsEnabled(bool enabled) {
    options_.defaults->setBoolean(notificationsEnabledKey, enabled);
    if (enabled == notificationsEnabled_) {
        return;
    }
    notificationsEnabled_ = enabled;
    emit changed();
}

void MeetingBriefModel::setConsentedProvider(std::optional<std::string> provider) {
    if (provider) {
        options_.defaults->setString(consentedProviderKey, *provider);
    } else {
        options_.defaults->remove(consentedProviderKey);
    }
    if (provider == consentedProvider_) {
        return;
    }
    consentedProvider_ = std::move(provider);
    emit changed();
}

bool MeetingBriefModel::hasConsent() const {
    return enhancer_ && consentedProvider_ && enhancer_->providerDescription() == *consentedProvider_;
}

void MeetingBriefModel::refreshEnhancer() {
    Enhancer made = options_.enhancerSource ? options_.enhancerSource() : nullptr;
    const std::optional<std::string> madeDescription =
        made ? std::optional<std::string>(made->providerDescription()) : std::nullopt;
    const std::optional<std::string> currentDescription =
        enhancer_ ? std::optional<std::string>(enhancer_->providerDescription()) : std::nullopt;
    if (madeDescription == currentDescription) {
        return;
    }
    enhancer_ = std::move(made);
    emit changed();
}

void MeetingBriefModel::grantConsent() {
    setConsentedProvider(enhancer_ ? std::optional<std::string>(enhancer_->providerDescription()) : std::nullopt);
}

void MeetingBriefModel::revokeConsent() {
    setConsentedProvider(std::nullopt);
    if (enhancements_.empty() && enhancementStates_.empty()) {
        return;
    }
    enhancements_.clear();
    enhancementStates_.clear();
    emit changed();
}

void MeetingBriefModel::enhance(const MeetingBrief& brief, std::function<void()> done) {
    const std::string id = brief.eventIdentity;
    const auto state = enhancementStates_.find(id);
    if (!enhancer_ || !hasConsent() ||
        (state != enhancementStates_.end() && state->second.kind == EnhancementState::Kind::running)) {
        if (done) {
            done();
        }
        return;
    }
    Enhancer kept = enhancer_;
    const MeetingBriefEnhancementRequest request = MeetingBriefPrompt::request(brief, ZonedCalendar::current());
    enhancementStates_[id] = EnhancementState::running();
    emit changed();

    // The model's request may take long: it runs on a thread of its own,
    // never on the GUI thread nor on the build service's executor.
    auto promise = std::make_shared<std::promise<std::string>>();
    std::future<std::string> answer = promise->get_future();
    std::thread([promise, kept, request] {
        try {
            promise->set_value(MeetingBriefPrompt::validatedOutput(kept->enhance(request)));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    }).detach();
    continueOnGuiThread(this, std::move(answer),
                        [this, id, fingerprint = request.fingerprint, kept, done](std::future<std::string> ready) {
                            finishEnhancement(id, fingerprint, kept, std::move(ready));
                            if (done) {
                                done();
                            }
                        });
}

void MeetingBriefModel::finishEnhancement(const std::string& id, const std::string& fingerprint,
                                          const Enhancer& enhancer, std::future<std::string> result) {
    try {
        std::string text = result.get();
        const auto current = briefs_.find(id);
        if (current != briefs_.end() &&
            MeetingBriefPrompt::request(current->second, ZonedCalendar::current()).fingerprint == fingerprint) {
            enhancements_[id] =
                MeetingBriefEnhancement{id, fingerprint, std::move(text), enhancer->providerDescription(), options_.now()};
        }
        enhancementStates_[id] = EnhancementState::idle();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        enhancementStates_[id] = isCancellation(error) ? EnhancementState::idle() : EnhancementState::failed(describe(error));
    }
    emit changed();
}

std::optional<MeetingBriefEnhancement> MeetingBriefModel::enhancement(const MeetingBrief& brief) const {
    const auto found = enhancements_.find(brief.eventIdentity);
    if (found == enhancements_.end()) {
        return std::nullopt;
    }
    return found->second;
}

MeetingBriefModel::EnhancementState MeetingBriefModel::enhancementState(const MeetingBrief& brief) const {
    const auto found = enhancementStates_.find(brief.eventIdentity);
    return found == enhancementStates_.end() ? EnhancementState::idle() : found->second;
}

} // namespace mirvak
