#pragma once

#include <string_view>

namespace mirvak {

// How the archive's search text is matched: by its words (exact) or by
// meaning.
enum class ArchiveSearchMode { exact,
                               meaning };

// Meaning search over the library. This base holds the search mode so far;
// the search subsystem extends it with the index and its results.
class SemanticSearchModel {
public:
    virtual ~SemanticSearchModel() = default;

    ArchiveSearchMode mode() const { return mode_; }
    void setMode(ArchiveSearchMode mode) { mode_ = mode; }
    // The mode is meaning and the text, trimmed of white space and line
    // breaks, is not empty.
    bool isMeaningSearchActive(std::string_view text) const;

private:
    ArchiveSearchMode mode_ = ArchiveSearchMode::exact;
};

} // namespace mirvak
