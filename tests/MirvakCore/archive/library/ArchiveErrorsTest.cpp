#include "MirvakCore/archive/library/store/ArchiveMigrationError.h"
#include "MirvakCore/archive/library/store/ArchiveTrashError.h"
#include "MirvakCore/archive/library/store/CatalogError.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// Users see the carried message exactly: no prefix, no text of the type's own.
TEST(ArchiveErrors, DescriptionIsTheCarriedMessage) {
    const std::string message = "The meeting title has changed. Reload it before renaming.";
    const CatalogError invalid = CatalogError::invalid(message);
    EXPECT_EQ(invalid.kind(), CatalogError::Kind::invalid);
    EXPECT_EQ(invalid.description(), message);
    EXPECT_EQ(invalid.message(), message);
    EXPECT_STREQ(invalid.what(), message.c_str());
    EXPECT_FALSE(invalid.recoverySuggestion().has_value());

    const CatalogError sqlite = CatalogError::sqlite("Catalog is closed");
    EXPECT_EQ(sqlite.kind(), CatalogError::Kind::sqlite);
    EXPECT_EQ(sqlite.description(), "Catalog is closed");

    EXPECT_EQ(ArchiveTrashError::invalid("A").description(), "A");
    EXPECT_EQ(ArchiveMigrationError::invalid("").description(), "");
}

// Callers catch the common base and still show the right text.
TEST(ArchiveErrors, CaughtAsTheCommonBase) {
    try {
        throw ArchiveMigrationError::invalid("Publish the prepared recording library");
    } catch (const Error& error) {
        EXPECT_EQ(error.description(), "Publish the prepared recording library");
        EXPECT_NE(dynamic_cast<const ArchiveMigrationError*>(&error), nullptr);
    }
}

} // namespace
} // namespace mirvak
