/*
 * Keeps the live Explore state in memory and its stored copy in the user defaults in step. The
 * constructor loads the stored text, or falls back to the legacy tracker words. An edit works on a
 * copy, is dropped when the copy ends up equal, and otherwise goes through one path that replaces
 * the state, saves it and then calls `changed`. Undo and redo steps hold whole states and come
 * back through the same path. Text that could not be read in full waits in `damaged_` until a save
 * has set it aside.
 */
#include "MirvakCore/explore/ExploreUserStore.h"

#include "MirvakCore/explore/ExploreUndo.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <sstream>

namespace mirvak {
namespace {

// Both parts can be set at once: a state read with losses comes with the text it was read from.
// Both are empty when nothing was stored.
struct Stored {
    std::optional<ExploreUserState> state;
    // The stored text, when reading it lost something the next save would
    // wipe.
    std::optional<std::string> damaged;
};

Stored storedState(const UserDefaults& defaults) {
    const auto stored = defaults.data(ExploreUserStore::defaultsKey);
    if (!stored) {
        return {};
    }
    try {
        bool lost = false;
        ExploreUserState state = ExploreUserState::fromJSON(json::parse(*stored), &lost);
        // One dropped element is enough to keep the entire text, since the next save writes only
        // what was read.
        return {std::move(state), lost ? stored : std::nullopt};
    } catch (const std::exception& error) {
        SystemLog("Explore").error(std::string("Explore state unreadable, starting over: ") + error.what());
        return {std::nullopt, stored};
    }
}

// Makes one tracker per normalised word, which serves as both its name and its only term. The
// colour index follows the position in the cleaned list, so two words left after cleaning get 0
// and 1.
std::vector<ExploreTracker> legacyTrackers(const UserDefaults& defaults, const ExploreUserStore::Clock& now) {
    std::vector<std::string> words;
    if (const auto text = defaults.string(ExploreUserStore::legacyTrackersKey)) {
        std::string line;
        std::istringstream lines(*text);
        while (std::getline(lines, line, '\n')) {
            words.push_back(line);
        }
    }
    std::vector<ExploreTracker> trackers;
    const std::vector<std::string> cleaned = KeywordTrackers::normalized(words);
    for (std::size_t index = 0; index < cleaned.size(); ++index) {
        trackers.emplace_back(Uuid::random().text(), cleaned[index], std::vector<std::string>{cleaned[index]},
                              static_cast<std::int64_t>(index), now(), std::nullopt, std::nullopt);
    }
    return trackers;
}

} // namespace

ExploreUserStore::ExploreUserStore(std::shared_ptr<UserDefaults> defaults, Clock now)
    : defaults_(std::move(defaults)), self_(std::make_shared<ExploreUserStore*>(this)) {
    // Reads through `defaults_`, because the parameter has already been moved from.
    Stored stored = storedState(*defaults_);
    damaged_ = std::move(stored.damaged);
    if (stored.state) {
        state_ = std::move(*stored.state);
    } else {
        state_.trackers = legacyTrackers(*defaults_, now);
    }
}

ExploreUserStore::~ExploreUserStore() = default;

void ExploreUserStore::setState(ExploreUserState state) {
    if (state == state_) {
        return;
    }
    state_ = std::move(state);
    // Calling an empty std::function throws, so the store has to work without a listener.
    if (changed) {
        changed();
    }
}

// Saves before notifying, so a listener runs after the attempt to store the state. save() logs an
// encoding or write error instead of passing it on, so `changed` is still called.
void ExploreUserStore::apply(ExploreUserState next) {
    state_ = std::move(next);
    save();
    if (changed) {
        changed();
    }
}

void ExploreUserStore::update(const std::function<void(ExploreUserState&)>& change) {
    update(std::string(), nullptr, change);
}

void ExploreUserStore::update(const std::string& actionName, ExploreUndo* undo,
                              const std::function<void(ExploreUserState&)>& change) {
    // Works on a copy: if `change` throws, the live state is untouched. The copy also allows
    // comparing the end result, so toggling one identifier twice in a single change counts as no
    // edit.
    ExploreUserState next = state_;
    change(next);
    if (next == state_) {
        return;
    }
    ExploreUserState before = std::move(state_);
    // Passes a copy, since `next` is needed again below as the state that redo restores.
    apply(next);
    if (undo == nullptr) {
        return;
    }
    // The weak pointer expires when the store and its `self_` are destroyed; the closures own
    // their copy of the record and never keep the store alive.
    const std::weak_ptr<ExploreUserStore*> self = self_;
    const auto restoreTo = [self](const ExploreUserState& record) {
        return [self, record] {
            if (const auto store = self.lock()) {
                (*store)->restore(record);
            }
        };
    };
    undo->registerStep(actionName, restoreTo(before), restoreTo(next));
}

void ExploreUserStore::restore(const ExploreUserState& record) {
    ExploreUserState next = record;
    // Done before the comparison, so a record that differs only in these keys changes nothing. If
    // the record has none and "a|b" was added since, "a|b" stays.
    next.notifiedTrackerMentions = state_.notifiedTrackerMentions;
    if (next == state_) {
        return;
    }
    apply(std::move(next));
}

void ExploreUserStore::toggle(ExploreUserState& state, const std::string& identifier, IdentifierSet set) {
    std::set<std::string>& members = state.*set;
    // `erase` returns how many members it removed, 0 or 1, so one lookup decides whether to
    // insert.
    if (!members.erase(identifier)) {
        members.insert(identifier);
    }
}

void ExploreUserStore::save() {
    try {
        // Encoded before anything is written: if this throws, the stored value and `damaged_` both
        // stay as they were.
        const std::string text = json::compact(state_.toJSON());
        if (damaged_) {
            // What could not be read is kept beside the state that replaces
            // it, never overwritten unseen.
            defaults_->setData(unreadableKey, *damaged_);
            SystemLog("Explore").error(std::string("Explore state: the stored state that could not be read in full "
                                                   "is kept under ") +
                                       unreadableKey);
            // Cleared only after the copy was handed over; if that call throws, the text is still
            // here for the next save, and the damaged original has not been replaced.
            damaged_.reset();
        }
        defaults_->setData(defaultsKey, text);
    } catch (const std::exception& error) {
        // The change stays in memory; the stored value keeps the last state
        // saved.
        SystemLog("Explore").error(std::string("Explore state not saved: ") + error.what());
    }
}

} // namespace mirvak
