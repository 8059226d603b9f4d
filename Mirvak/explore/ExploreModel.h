#pragma once

#include "Mirvak/explore/ExploreClipPlayer.h"

#include <memory>

namespace mirvak {

class ExploreUserStore;
class UserDefaults;

// The Explore workspace. This holds the user's Explore state and the one
// clip player of every Explore page so far; Explore extends it with its
// boards. Lives on the GUI thread.
class ExploreModel {
public:
    // The user state is read from and saved to `defaults` (the standard
    // settings file when none is given), on first use. The clip player is
    // made here, empty, with `playerServices`, and kept for the model's
    // life.
    explicit ExploreModel(std::shared_ptr<UserDefaults> defaults = {},
                          ExploreClipPlayer::Services playerServices = ExploreClipPlayer::Services::standard());
    virtual ~ExploreModel();

    ExploreUserStore& user();
    ExploreClipPlayer& player() { return *player_; }

private:
    std::shared_ptr<UserDefaults> defaults_;
    std::unique_ptr<ExploreUserStore> user_;
    std::unique_ptr<ExploreClipPlayer> player_;
};

} // namespace mirvak
