#pragma once

#include <string>

namespace mirvak {

// Reads everything left in an open descriptor, retrying interrupted reads.
// A failed read throws `PosixError` naming `shownPath` and `operation`; the
// descriptor stays open, its owner closes it.
std::string readAllFromDescriptor(int descriptor, const std::string& shownPath, const std::string& operation);

} // namespace mirvak
