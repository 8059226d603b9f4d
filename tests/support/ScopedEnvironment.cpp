/*
 * Changes environment variables through set() and unset(), which both first save the old value in
 * saved_, and the destructor writes the saved values back.
 */
#include "tests/support/ScopedEnvironment.h"

#include <cstdlib>

namespace mirvak::test {

ScopedEnvironment::~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

// Only the first change of a name is recorded: with A in place, setting B and then C still
// restores A. An empty optional means the variable did not exist.
void ScopedEnvironment::remember(const std::string& name) {
    if (saved_.count(name) == 0) {
        const char* current = std::getenv(name.c_str());
        saved_[name] = current ? std::optional<std::string>(current) : std::nullopt;
    }
}

void ScopedEnvironment::set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
}

} // namespace mirvak::test
