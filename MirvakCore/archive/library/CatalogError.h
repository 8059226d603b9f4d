#pragma once

#include "MirvakCore/platform/Error.h"

#include <string>

namespace mirvak {

// The error of the stored documents and of the catalog database. Each case
// carries its message, which is exactly what the user sees: the
// description adds no prefix and no text of its own.
class CatalogError : public Error {
public:
    enum class Kind {
        invalid, // a rule on stored data or on an argument was broken
        sqlite,  // the database library reported a failure
    };

    static CatalogError invalid(std::string message);
    // `sqliteCode`: the database library's result code, when it gave one,
    // so that a caller can tell a full disk from other failures.
    static CatalogError sqlite(std::string message, int sqliteCode = 0);

    Kind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return description(); }

    bool isInvalid() const noexcept { return kind_ == Kind::invalid; }
    bool isSqlite() const noexcept { return kind_ == Kind::sqlite; }
    // The database library's (extended) result code; 0 when there is none.
    int sqliteCode() const noexcept { return sqliteCode_; }

private:
    CatalogError(Kind kind, std::string message, int sqliteCode = 0);

    Kind kind_;
    int sqliteCode_;
};

} // namespace mirvak
