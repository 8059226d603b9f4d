#include "MirvakCore/platform/FreedMemory.h"

#include <malloc.h>

namespace mirvak {

bool releaseFreedMemory() {
    // No padding is kept at the top of the heap: the next large working
    // set asks the system again.
    return ::malloc_trim(0) != 0;
}

} // namespace mirvak
