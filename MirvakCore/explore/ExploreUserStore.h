#pragma once

#include "MirvakCore/explore/ExploreUserState.h"

#include <functional>
#include <memory>

namespace mirvak {

class UserDefaults;

// Owns the Explore user state over the user's settings: loads it once,
// hands it out, and writes it back under "explore.userState" on save().
// A stored value that is no JSON object starts from the default state.
//
// Used on the GUI thread only; `changed` runs synchronously after every
// change of the state.
class ExploreUserStore {
public:
    static constexpr const char* defaultsKey = "explore.userState";

    explicit ExploreUserStore(std::shared_ptr<UserDefaults> defaults);

    const ExploreUserState& state() const { return state_; }
    // Replaces the state; calls `changed` only when it differs. Does not save.
    void setState(ExploreUserState state);
    // Applies `change` and, when the state differs afterwards, saves it and
    // calls `changed`.
    void update(const std::function<void(ExploreUserState&)>& change);
    // Stores the whole state; a state that cannot be encoded (a date that
    // is not finite) or a failed write leaves the stored value as it was.
    void save();

    std::function<void()> changed;

private:
    std::shared_ptr<UserDefaults> defaults_;
    ExploreUserState state_;
};

} // namespace mirvak
