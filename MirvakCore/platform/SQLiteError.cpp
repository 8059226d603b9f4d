/*
 * Hands the message to the base class and stores the code.
 */
#include "MirvakCore/platform/SQLiteError.h"

#include <utility>

namespace mirvak {

SQLiteError::SQLiteError(int code, std::string message) : Error(std::move(message)), code_(code) {}

} // namespace mirvak
