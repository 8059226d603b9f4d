#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace mirvak {

// Counts the words of texts with one ICU word break iterator (root
// locale): the segments whose rule status is a word. One counter serves
// one analysis; not shared between threads.
class WordCounter {
public:
    WordCounter();
    ~WordCounter();
    WordCounter(const WordCounter&) = delete;
    WordCounter& operator=(const WordCounter&) = delete;

    std::int64_t count(std::string_view text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace mirvak
