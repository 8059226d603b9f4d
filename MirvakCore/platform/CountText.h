#pragma once

#include <cstdint>
#include <string>

namespace mirvak {

// "1 recording", "2 recordings": a count with its noun in the plural form
// the count takes in English (ICU's plural rules), the number written as
// `number` gives it. The texts a user reads are English, so the rules are
// English whatever the locale.
std::string countText(std::int64_t count, const std::string& one, const std::string& other);
std::string countText(std::int64_t count, const std::string& number, const std::string& one,
                      const std::string& other);

} // namespace mirvak
