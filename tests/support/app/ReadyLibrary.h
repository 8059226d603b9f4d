#pragma once

#include "Mirvak/shell/RecordingLibraryPreparation.h"

#include <filesystem>
#include <future>

namespace mirvak::test {

// A library folder that is ready at once (header only, so that benchmarks
// use it too).
class ReadyLibrary : public RecordingLibraryPreparing {
public:
    explicit ReadyLibrary(std::filesystem::path root) : root_(std::move(root)) {}
    std::future<std::filesystem::path> prepare() override {
        std::promise<std::filesystem::path> ready;
        ready.set_value(root_);
        return ready.get_future();
    }

private:
    std::filesystem::path root_;
};

} // namespace mirvak::test
