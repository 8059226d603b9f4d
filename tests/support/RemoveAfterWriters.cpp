/*
 * Calls the waits in list order before deleting; one that throws leaves the folder in place.
 */
#include "tests/support/RemoveAfterWriters.h"

namespace mirvak::test {

void removeAfterWriters(const std::filesystem::path& path, std::initializer_list<std::function<void()>> waits) {
    for (const std::function<void()>& wait : waits) {
        wait();
    }
    std::filesystem::remove_all(path);
}

} // namespace mirvak::test
