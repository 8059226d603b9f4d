#include "MirvakCore/explore/ExploreUserStore.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UserDefaults.h"

namespace mirvak {

ExploreUserStore::ExploreUserStore(std::shared_ptr<UserDefaults> defaults) : defaults_(std::move(defaults)) {
    if (const auto stored = defaults_->data(defaultsKey)) {
        try {
            state_ = ExploreUserState::fromJSON(json::parse(*stored));
        } catch (const std::exception&) {
            state_ = ExploreUserState();
        }
    }
}

void ExploreUserStore::setState(ExploreUserState state) {
    if (state == state_) {
        return;
    }
    state_ = std::move(state);
    if (changed) {
        changed();
    }
}

void ExploreUserStore::update(const std::function<void(ExploreUserState&)>& change) {
    ExploreUserState next = state_;
    change(next);
    if (next == state_) {
        return;
    }
    state_ = std::move(next);
    save();
    if (changed) {
        changed();
    }
}

void ExploreUserStore::save() {
    try {
        defaults_->setData(defaultsKey, json::compact(state_.toJSON()));
    } catch (const std::exception& error) {
        // The change stays in memory; the stored value keeps the last state
        // saved.
        SystemLog("Explore").error(std::string("Explore state not saved: ") + error.what());
    }
}

} // namespace mirvak
