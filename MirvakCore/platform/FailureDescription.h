#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace mirvak {

// The text a user is shown for a failure (never null): an `Error`'s
// description, another exception's what(), else `fallback` for something
// thrown that is no exception at all.
std::string failureDescription(const std::exception_ptr& failure, std::string_view fallback = "Unknown error");

} // namespace mirvak
