#pragma once

namespace mirvak {

// Meaning search over the library. This base holds nothing yet; the search
// subsystem extends it.
class SemanticSearchModel {
public:
    virtual ~SemanticSearchModel() = default;
};

} // namespace mirvak
