// Prints ExploreAnalysis::identity() as this program works it out: a build
// of its own, so that a test can compare the identity of two programs.
#include "MirvakCore/explore/ExploreAnalysis.h"

#include <cstdio>

int main() {
    std::fputs(mirvak::ExploreAnalysis::identity().c_str(), stdout);
    return 0;
}
