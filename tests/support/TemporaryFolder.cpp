/*
 * Creates a uniquely named folder and deletes it in the destructor, which ignores removal errors
 * instead of throwing.
 */
#include "tests/support/TemporaryFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace mirvak::test {

TemporaryFolder::TemporaryFolder() {
    std::string base = std::filesystem::temp_directory_path() / "mirvak-test-XXXXXX";
    // mkdtemp overwrites the X's inside base with the chosen suffix, so path_ can be taken only
    // afterwards.
    if (::mkdtemp(base.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = base;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace mirvak::test
