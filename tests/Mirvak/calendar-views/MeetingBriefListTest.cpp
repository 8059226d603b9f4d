// The rows of the Meeting Brief's list as a model: what each new list
// tells the views, and what the rows read as.
#include "Mirvak/calendar-views/MeetingBriefList.h"
#include "tests/support/qt/ModelChanges.h"

#include <gtest/gtest.h>

#include <QPersistentModelIndex>

#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

using Row = MeetingBriefList::Row;

// Rows from words: each word an identity, its title the identity in
// capitals unless the word says "identity=Title".
std::vector<Row> rows(const std::string& words) {
    // For example "a b=Renamed" gives row a titled "A" and row b titled "Renamed"; an empty string
    // gives no rows.
    std::vector<Row> result;
    std::istringstream stream(words);
    for (std::string word; stream >> word;) {
        const std::size_t equals = word.find('=');
        // Without a "=", `equals` is npos and substr(0, npos) is the whole word, so the identity
        // comes out right either way.
        const std::string identity = word.substr(0, equals);
        const QString title = equals == std::string::npos ? QString::fromStdString(identity).toUpper()
                                                          : QString::fromStdString(word.substr(equals + 1));
        // The start text is the same in each row, so two lists differ only in identities, order or
        // titles.
        result.push_back({identity, title, "Tue 10:00"});
    }
    return result;
}

// The model's rows as the words `rows` reads, or the hint in brackets.
std::string shown(const MeetingBriefList& list) {
    std::string result;
    for (int row = 0; row < list.rowCount(); ++row) {
        const QModelIndex index = list.index(row);
        const QVariant identity = index.data(MeetingBriefList::identityRole);
        const std::string title = index.data().toString().toStdString();
        // A row always prints with its title, so "a" comes back as "a=A"; a row without an
        // identity is taken for the hint.
        std::string word = identity.isValid() ? identity.toString().toStdString() + "=" + title : "[" + title + "]";
        result += (result.empty() ? "" : " ") + word;
    }
    return result;
}

// Each case fills a fresh list, begins to record, sets the second list and compares the recorded
// signals, the final rows and the followed row.
TEST(MeetingBriefList, ANewListChangesOnlyTheRowsThatChanged) {
    // Columns: the list before (rows, else the hint), the list after (rows,
    // else the hint), what the views are told, the row before whose place
    // a view keeps across the change (empty: none).
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::optional<std::string> after;
        std::string told;
        std::string followed;
    };
    // In `told`, "-" is a removal, "+" an insertion and "~" a data change, with first and last
    // row. Removals come from the end, so the lower row numbers stay valid: a b c d e loses d at
    // row 3, then b at row 1, which leaves a c e, and x y go in at rows 1 to 2.
    const std::vector<Case> cases{
        {"unchanged", "a b c", "a b c", "", "b"},
        {"the first meeting ended", "a b c", "b c", "-0..0", "c"},
        {"two ended, one came within the week", "a b c", "c d", "-0..1 +1..1", "c"},
        {"runs left and came in the middle", "a b c d e", "a x y c e", "-3..3 -1..1 +1..2", "c"},
        {"a meeting came first", "b c", "a b c", "+0..0", "b"},
        {"a title changed", "a b", "a b=Renamed", "~1..1", "a"},
        {"the kept meetings changed order", "a b c", "c a b", "reset", ""},
        {"an identity twice", "a b", "a a", "reset", ""},
        {"after an identity twice", "a a", "a b", "reset", ""},
        {"the hint gives way to meetings", std::nullopt, "a", "reset", ""},
        {"the last meeting went", "a", std::nullopt, "reset", ""},
        {"the same hint again", std::nullopt, std::nullopt, "", ""},
    };
    const QString hint = "No upcoming meetings with other attendees in the next 7 days.";
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MeetingBriefList list;
        auto set = [&](const std::optional<std::string>& words) {
            if (words) {
                list.setRows(rows(*words));
            } else {
                list.setHint(hint);
            }
        };
        set(test.before);
        // Empty for the cases that reset the model, as a reset keeps no persistent index valid.
        std::optional<QPersistentModelIndex> followed;
        if (!test.followed.empty()) {
            followed = QPersistentModelIndex(list.index(list.rowOf(test.followed)));
        }
        // Made after the first list is set, so `told` holds only what the second one causes.
        ModelChanges changes(list);
        set(test.after);
        EXPECT_EQ(changes.told(), test.told);
        if (test.after) {
            // `after` may leave titles out while `shown` writes them, so the expected words are
            // spelled out through `rows` first.
            std::string expected;
            for (const Row& row : rows(*test.after)) {
                expected += (expected.empty() ? "" : " ") + row.identity + "=" + row.title.toStdString();
            }
            EXPECT_EQ(shown(list), expected);
        } else {
            EXPECT_EQ(shown(list), "[" + hint.toStdString() + "]");
        }
        if (followed) {
            // A view keeps its selection through such an index: it has to stay valid, move to the
            // new row of its identity and still read as that identity.
            ASSERT_TRUE(followed->isValid());
            EXPECT_EQ(followed->row(), list.rowOf(test.followed));
            EXPECT_EQ(followed->data(MeetingBriefList::identityRole).toString().toStdString(), test.followed);
        }
        // Each identity is found at its first row.
        std::set<std::string> seen;
        // With "a a" the second row fails to enter `seen` and is passed over, so only row 0 is
        // compared. The hint has no identity and is skipped.
        for (int row = 0; row < list.rowCount(); ++row) {
            const QVariant identity = list.index(row).data(MeetingBriefList::identityRole);
            if (identity.isValid() && seen.insert(identity.toString().toStdString()).second) {
                EXPECT_EQ(list.rowOf(identity.toString().toStdString()), row);
            }
        }
    }
}

// The same list shows a meeting first and then the hint, so the second half also checks that
// nothing of the meeting is left behind.
TEST(MeetingBriefList, WhatTheRowsReadAs) {
    MeetingBriefList list;
    list.setRows({{"apple:work:a", "Standup", "Tue 10:00"}});
    const QModelIndex row = list.index(0);
    EXPECT_EQ(row.data().toString(), "Standup");
    EXPECT_EQ(row.data(MeetingBriefList::startRole).toString(), "Tue 10:00");
    EXPECT_EQ(row.data(MeetingBriefList::identityRole).toString(), "apple:work:a");
    EXPECT_EQ(row.data(Qt::AccessibleTextRole).toString(), "Standup, Tue 10:00")
        << "a screen reader reads the row as it is drawn";
    EXPECT_TRUE(list.flags(row) & Qt::ItemIsSelectable);
    EXPECT_EQ(list.rowOf("apple:work:a"), 0);
    // An unknown identity gives -1, which list.index() turns into an invalid index.
    EXPECT_EQ(list.rowOf("apple:work:gone"), -1);

    list.setHint("Connect a calendar in Settings \u2192 Calendars to see briefs for upcoming meetings.");
    const QModelIndex hint = list.index(0);
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_FALSE(hint.data(MeetingBriefList::identityRole).isValid());
    // The hint has no start time, so its accessible text is the bare text without a comma and a
    // time.
    EXPECT_EQ(hint.data(Qt::AccessibleTextRole).toString(), hint.data().toString());
    EXPECT_FALSE(list.flags(hint) & Qt::ItemIsSelectable) << "the hint is no row to choose";
    EXPECT_EQ(list.rowOf("apple:work:a"), -1);
}

} // namespace
} // namespace mirvak::test
