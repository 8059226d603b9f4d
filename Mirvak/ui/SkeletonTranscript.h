#pragma once

#include "Mirvak/ui/SkeletonShimmer.h"

#include <vector>

namespace mirvak {

// A shimmering placeholder for a transcript: `count` utterances, each a
// speaker and time line over a few lines of text. Read as "Loading
// transcript".
class SkeletonTranscript : public SkeletonShimmer {
    Q_OBJECT

public:
    explicit SkeletonTranscript(int count, QWidget* parent = nullptr);

    int count() const { return count_; }
    // The line widths of utterance `utterance` (the sets repeat every four).
    static const std::vector<double>& lineSet(int utterance);

private:
    int count_;
};

} // namespace mirvak
