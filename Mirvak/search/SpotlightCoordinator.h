#pragma once

namespace mirvak {

// Indexing of meetings for the desktop's search. This base indexes nothing
// yet; the search subsystem extends it.
class SpotlightCoordinator {
public:
    virtual ~SpotlightCoordinator() = default;
};

} // namespace mirvak
