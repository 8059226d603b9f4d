#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace mirvak {

// The append-only journal of detection, kept in one folder. Its owner
// learns of failed writes through `failure`.
class DetectionJournal {
public:
    explicit DetectionJournal(std::filesystem::path folder) : folder_(std::move(folder)) {}
    virtual ~DetectionJournal() = default;

    const std::filesystem::path& folder() const { return folder_; }

    std::function<void(const std::string& message)> failure;

private:
    std::filesystem::path folder_;
};

} // namespace mirvak
