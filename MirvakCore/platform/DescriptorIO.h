#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// Reads everything left in an open descriptor, retrying interrupted reads.
// A failed read throws `PosixError` naming `shownPath` and `operation`; the
// descriptor stays open, its owner closes it.
std::string readAllFromDescriptor(int descriptor, const std::string& shownPath, const std::string& operation);

// Writes all of `bytes`, continuing after short and interrupted writes. A
// failed write throws `PosixError` naming `shownPath` and `operation`.
void writeAllToDescriptor(int descriptor, std::string_view bytes, const std::string& shownPath,
                          const std::string& operation);

} // namespace mirvak
