#pragma once

#include "MirvakCore/explore/ExploreUserState.h"
#include "MirvakCore/platform/Date.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mirvak {

class ExploreUndo;
class UserDefaults;

// Owns the Explore user state over the user's settings: loads it once,
// hands it out, writes it back under "explore.userState" after every change
// and turns each user edit into one named undo step.
//
// Used on the GUI thread only; `changed` runs synchronously after every
// change of the state.
class ExploreUserStore {
public:
    static constexpr const char* defaultsKey = "explore.userState";
    // Tracker words, one a line, from before the state was one record; read
    // only while "explore.userState" gives no state, never written.
    static constexpr const char* legacyTrackersKey = "explore.trackers";
    // The stored state as it was when it could not be read in full (not a
    // JSON object, or a member or element dropped), kept by the first save
    // that replaces it; an earlier copy there is replaced. Never read.
    static constexpr const char* unreadableKey = "explore.userState.unreadable";

    using Clock = std::function<Date()>;
    // One of the identifier sets of the state, for `toggle`.
    using IdentifierSet = std::set<std::string> ExploreUserState::*;

    // Reads the stored state leniently. When there is none, or it is not a
    // JSON object, starts from the default state with trackers made from the
    // legacy tracker words (new ids, created at `now()`); nothing is written
    // back until the first save, which first keeps a stored state that could
    // not be read in full under `unreadableKey`.
    explicit ExploreUserStore(std::shared_ptr<UserDefaults> defaults, Clock now = Date::now);
    ~ExploreUserStore();

    const ExploreUserState& state() const { return state_; }
    // Replaces the state; calls `changed` only when it differs. Does not save.
    void setState(ExploreUserState state);
    // Applies `change` and, when the state differs afterwards, saves it and
    // calls `changed`. Makes no undo step: for the writers that make none
    // (review answers, working hours, last-viewed marks, the notifier).
    void update(const std::function<void(ExploreUserState&)>& change);
    // The same, and when the state changed and `undo` is given, registers one
    // step named `actionName` whose undo restores the state before and whose
    // redo restores the state after. An edit that changes nothing saves
    // nothing and registers nothing.
    void update(const std::string& actionName, ExploreUndo* undo,
                const std::function<void(ExploreUserState&)>& change);
    // The undo and redo of a step: replaces the whole state with `record`
    // except `notifiedTrackerMentions`, which keeps its current value so that
    // an undo never posts an alert again; saves and notifies when that
    // changes anything.
    void restore(const ExploreUserState& record);
    // Inserts `identifier` into the set, or removes it when it is there.
    static void toggle(ExploreUserState& state, const std::string& identifier, IdentifierSet set);
    // Stores the whole state; a state that cannot be encoded (a date that
    // is not finite) or a failed write is logged and leaves the stored
    // value as it was.
    void save();

    std::function<void()> changed;

private:
    void apply(ExploreUserState next);

    std::shared_ptr<UserDefaults> defaults_;
    ExploreUserState state_;
    // The stored text the first save keeps under `unreadableKey`.
    std::optional<std::string> damaged_;
    // Undo steps may outlive the store in a window's history; they hold this
    // weakly and do nothing once it is gone.
    std::shared_ptr<ExploreUserStore*> self_;
};

} // namespace mirvak
