#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirvak {

// Cuts the answer object out of a model's free-form reply, which may wrap
// it in prose or code fences. Stateless.
class SummaryOutput {
public:
    SummaryOutput() = delete;

    static constexpr std::size_t maximumReplyBytes = 4'000'000;

    // The bytes from the first "{" through the "}" that balances it,
    // scanning user-perceived characters and skipping braces inside JSON
    // strings (with their backslash escapes). Nothing after the object is
    // looked at and the object is not parsed. Throws CatalogError::invalid
    // "Summary response is too large" over 4,000,000 bytes, and "Summary
    // model did not return a complete JSON object" when the reply is empty,
    // has no "{" or ends before the object closes.
    static std::string jsonObject(std::string_view reply);
};

} // namespace mirvak
