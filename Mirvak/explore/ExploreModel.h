#pragma once

#include <memory>

namespace mirvak {

class ExploreUserStore;
class UserDefaults;

// The Explore workspace. This holds the user's Explore state so far;
// Explore extends it with its boards.
class ExploreModel {
public:
    // The user state is read from and saved to `defaults` (the standard
    // settings file when none is given), on first use.
    explicit ExploreModel(std::shared_ptr<UserDefaults> defaults = {});
    virtual ~ExploreModel();

    ExploreUserStore& user();

private:
    std::shared_ptr<UserDefaults> defaults_;
    std::unique_ptr<ExploreUserStore> user_;
};

} // namespace mirvak
