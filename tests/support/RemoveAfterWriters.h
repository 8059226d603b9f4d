#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>

namespace mirvak::test {

// Removes `path` with everything in it, once each of `waits` has returned.
// The waits are those of the product's background writers that may still
// write below `path` (a journal's waitForWrites, a queue's destruction …):
// a removal that runs beside such a writer fails now and then with
// "Directory not empty", or leaves a file the writer made behind, and a
// test that then reads the folder sees a state no user could see. A
// remaining failure throws, as std::filesystem::remove_all does.
void removeAfterWriters(const std::filesystem::path& path, std::initializer_list<std::function<void()>> waits);

} // namespace mirvak::test
