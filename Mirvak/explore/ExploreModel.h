#pragma once

namespace mirvak {

// The Explore workspace. This base holds nothing yet; Explore extends it.
class ExploreModel {
public:
    virtual ~ExploreModel() = default;
};

} // namespace mirvak
