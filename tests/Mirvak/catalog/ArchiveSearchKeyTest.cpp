// Search keys against the collation search they stand in for: on tricky
// titles both must agree about every query.
#include "Mirvak/catalog/ArchiveSearchKey.h"
#include "MirvakCore/platform/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

TEST(ArchiveSearchKey, AgreesWithTheCollationSearchOnTrickyTitles) {
    const std::vector<std::string> titles = {
        "Résumé review",
        "Straße planning",
        "Oﬁce hours",
        "ＢＵＤＧＥＴ ｒｅｖｉｅｗ",
        "co\u00ADoperation sync",
        "İstanbul office",
        "Team 👩\u200D💻 retro",
        "Plain budget review",
    };
    // Some queries meet a title where one letter stands for two: "ofi" ends on the ligature in
    // "Oﬁce", "fice" starts on it, and "ss" is the single ß of "Straße".
    const std::vector<std::string> queries = {
        "resume",
        "RÉSUMÉ",
        "strasse",
        "straße",
        "office",
        "ofi",
        "budget",
        "Budget Review",
        "cooperation",
        "istanbul",
        "İstanbul",
        "👩\u200D💻",
        "retro",
        "zzz",
        "ss",
        "fice",
    };
    for (const std::string& title : titles) {
        for (const std::string& query : queries) {
            SCOPED_TRACE(title + " / " + query);
            // Title and query both pass through archiveSearchKey, so key is compared with key. No
            // expected answer is written down for a pair, so a title or query added above needs no
            // further change here.
            const bool byKey = archiveSearchKey(title).find(archiveSearchKey(query)) != std::string::npos;
            EXPECT_EQ(byKey, text::containsInsensitive(title, query, ""));
        }
    }
}

} // namespace
} // namespace mirvak
