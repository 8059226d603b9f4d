#pragma once

#include <map>
#include <optional>
#include <string>

namespace mirvak::test {

// Sets or unsets environment variables for the lifetime of the object and
// restores their earlier values afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);

private:
    void remember(const std::string& name);

    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace mirvak::test
