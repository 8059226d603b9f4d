#pragma once

#include <cstdint>
#include <string>

namespace mirvak {

// A whole number as the user's locale writes it ("1,111" in US English),
// or as the named locale does; plain digits when no format is available.
// Cheap to call often: each thread keeps one format per locale, and the
// user's locale is looked up afresh on every call.
std::string localizedWholeNumber(std::int64_t value, const std::string& locale = {});

} // namespace mirvak
