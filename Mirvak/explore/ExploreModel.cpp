#include "Mirvak/explore/ExploreModel.h"

#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/UserDefaults.h"

namespace mirvak {

ExploreModel::ExploreModel(std::shared_ptr<UserDefaults> defaults, ExploreClipPlayer::Services playerServices)
    : defaults_(std::move(defaults)), player_(std::make_unique<ExploreClipPlayer>(std::move(playerServices))) {}

ExploreModel::~ExploreModel() = default;

ExploreUserStore& ExploreModel::user() {
    if (!user_) {
        if (!defaults_) {
            defaults_ = std::make_shared<UserDefaults>();
        }
        user_ = std::make_unique<ExploreUserStore>(defaults_);
    }
    return *user_;
}

} // namespace mirvak
