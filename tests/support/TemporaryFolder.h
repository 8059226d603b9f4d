#pragma once

#include <filesystem>

namespace mirvak::test {

// A fresh folder under the temporary directory, removed with everything in
// it when the fixture goes away.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace mirvak::test
