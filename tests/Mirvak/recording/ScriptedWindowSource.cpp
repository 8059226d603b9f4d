/*
 * Makes picker items, taking the app before the title although WindowChoice holds the title first,
 * and exceptions for failed answers.
 */
#include "tests/Mirvak/recording/ScriptedWindowSource.h"

#include <stdexcept>

namespace mirvak::test {

WindowPickerItem item(std::uint32_t id, std::string app, std::string title) {
    return WindowPickerItem{WindowChoice{id, std::move(title), std::move(app)}, {}};
}

std::exception_ptr failure(const char* what) { return std::make_exception_ptr(std::runtime_error(what)); }

} // namespace mirvak::test
