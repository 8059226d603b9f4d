/*
 * Checks the repository that loads and changes the workspace file under an archive root: which
 * files it refuses, what it writes, and when an edit made from an older document is a conflict.
 * Refusals run as a table, where a row builds a root, runs one action and has the error text and
 * the file compared with what they should be. The conflict tests put two repositories on one root
 * and pass the second a document obtained before the first one's latest write. Passing
 * std::nullopt instead of such a document applies the change to whatever the file holds.
 */
#include "MirvakCore/search/ArchiveWorkspaceRepository.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string changedText = "Archive organization changed or was removed since it was loaded. Reload it before saving.";
const std::string misplaced = "Archive organization requires a local archive directory without symbolic links.";
const std::string notRegular = "Archive organization must be a regular file smaller than 4 MB.";
const std::string reachedLimit = "Archive organization has reached its storage limit.";
const std::string unsupported = "Archive organization is unsupported or exceeds its storage limits.";

using Change = ArchiveWorkspaceChange;

// The text of whatever the call threw, or "" when it succeeded.
std::string outcomeOf(const std::function<void()>& body) {
    // An exception that is not an Error passes through, and GoogleTest reports it as a failure.
    // Callers keep get() inside the body, so an error that surfaces there is caught as well.
    try {
        body();
    } catch (const Error& error) {
        return error.description();
    }
    return "";
}

ArchiveSavedSearch search(std::string id, std::string name) {
    ArchiveSavedSearch value;
    value.id = std::move(id);
    value.name = std::move(name);
    return value;
}

// The repository writes this same compact form, so the result can be compared with the file byte
// for byte.
std::string encoded(const ArchiveWorkspace& workspace) { return json::compact(workspace.toJSON()); }

// A document whose meetings each carry twenty 40-character tags, with as
// many meetings as fit under `limit` bytes when encoded compactly.
ArchiveWorkspace documentNear(std::int64_t limit) {
    std::vector<std::string> tags;
    for (int i = 0; i < 20; ++i) {
        // The letter runs from a to t, so the twenty tags stay distinct after folding and none is
        // dropped as a duplicate.
        tags.push_back(std::string(38, 'a' + static_cast<char>(i)) + "-x");
    }
    const auto add = [&](ArchiveWorkspace& workspace, int index) {
        char id[16];
        // Five padded digits keep each id at six characters, so every record adds the same number
        // of bytes. Ids such as m9 and m10 would make the step uneven and the count below wrong.
        std::snprintf(id, sizeof id, "m%05d", index);
        workspace.meetings[id] = MeetingWorkspaceMetadata{true, false, ArchiveWorkspace::normalizedTags(tags)};
    };
    ArchiveWorkspace one;
    add(one, 0);
    ArchiveWorkspace two = one;
    add(two, 1);
    // The size of one record includes the surrounding document. The difference to two records is
    // the cost of a further one, with its separating comma.
    const auto first = static_cast<std::int64_t>(encoded(one).size());
    const auto step = static_cast<std::int64_t>(encoded(two).size()) - first;
    // The largest count for which first + (count - 1) * step stays within the limit. With first
    // 1000, step 900 and limit 4000 it is 1 + 3000 / 900 = 4, which takes 3700 bytes; the room
    // left is always smaller than one step. The limit must be at least first.
    const std::int64_t count = 1 + (limit - first) / step;
    ArchiveWorkspace workspace;
    for (int i = 0; i < count; ++i) {
        add(workspace, i);
    }
    return workspace;
}

// The same tags that documentNear gives its records, so a meeting carrying them costs as much as
// one of those.
std::vector<std::string> bigTags() {
    std::vector<std::string> tags;
    for (int i = 0; i < 20; ++i) {
        tags.push_back(std::string(38, 'a' + static_cast<char>(i)) + "-x");
    }
    return tags;
}

// ---------------------------------------------------------------------------
// Refusals: each row builds its own root, and the file (when there is one)
// must be byte-identical afterwards.

struct RefusalCase {
    const char* title;
    // Prepares `folder` and returns the archive root to use.
    std::function<fs::path(const fs::path& folder)> prepare;
    // Has to call get() itself, so that the outcome is known before the file is looked at again.
    std::function<void(ArchiveWorkspaceRepository&)> action;
    // The exact error text, or empty when the action must succeed.
    std::string outcome;
};

// GoogleTest finds this operator when it prints a parameter, so a failing row shows its title
// instead of raw bytes.
std::ostream& operator<<(std::ostream& stream, const RefusalCase& row) { return stream << row.title; }

// GoogleTest builds a new fixture for each row, so no row sees the files of another.
class ArchiveWorkspaceRefusalRowsTest : public ::testing::TestWithParam<RefusalCase> {
protected:
    test::TemporaryFolder temporary;
};

TEST_P(ArchiveWorkspaceRefusalRowsTest, RefusesAndLeavesTheFileAsItWas) {
    const RefusalCase& row = GetParam();
    const fs::path root = row.prepare(temporary.path());
    const fs::path file = ArchiveWorkspaceRepository::storageURL(root);
    // symlink_status describes the entry itself. A plain exists(file) would follow a link and
    // report on its target.
    const bool existed = fs::exists(fs::symlink_status(file));
    // Taken before the repository is constructed, so the comparison covers the constructor as well
    // as the action.
    const std::string before = test::readFile(file);

    ArchiveWorkspaceRepository repository(root);
    EXPECT_EQ(outcomeOf([&] { row.action(repository); }), row.outcome);
    EXPECT_EQ(fs::exists(fs::symlink_status(file)), existed);
    EXPECT_EQ(test::readFile(file), before);
}

// Writes the bytes directly and not through a repository, so a row can place a document that apply
// would refuse, such as one of version 2.
fs::path withDocument(const fs::path& folder, const ArchiveWorkspace& workspace) {
    const fs::path root = folder / "Library";
    test::writeFile(ArchiveWorkspaceRepository::storageURL(root), encoded(workspace));
    return root;
}

// Also serves as the expected document in the conflict rows. Two calls give equal documents, so
// the only difference between file and expectation is what the row changes afterwards.
ArchiveWorkspace withSearches() {
    ArchiveWorkspace workspace;
    workspace.apply(Change::saveSearch(search("s", "Weekly")));
    workspace.apply(Change::saveSearch(search("t", "Monthly")));
    return workspace;
}

// A valid document padded with white space to `size` bytes.
fs::path paddedTo(const fs::path& folder, std::size_t size) {
    ArchiveWorkspace workspace;
    workspace.apply(Change::favorite("m", true));
    std::string bytes = encoded(workspace);
    // JSON allows white space after the value, so the padded file still parses and only its size
    // is tested. The size must exceed the encoded length, or resize would cut the document short.
    bytes.resize(size, ' ');
    const fs::path root = folder / "Library";
    test::writeFile(ArchiveWorkspaceRepository::storageURL(root), bytes);
    return root;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ArchiveWorkspaceRefusalRowsTest,
    ::testing::Values(
        RefusalCase{"a symbolic-link root",
                    [](const fs::path& folder) {
                        const fs::path real = withDocument(folder, withSearches());
                        // The target is a valid library, which leaves the link at the root as the
                        // only reason to refuse.
                        fs::create_directory_symlink(real, folder / "Linked");
                        return folder / "Linked";
                    },
                    [](ArchiveWorkspaceRepository& r) { r.apply(Change::favorite("m", true), std::nullopt).get(); },
                    misplaced},
        RefusalCase{"a symbolic-link root, loading",
                    [](const fs::path& folder) {
                        const fs::path real = withDocument(folder, withSearches());
                        fs::create_directory_symlink(real, folder / "Linked");
                        return folder / "Linked";
                    },
                    [](ArchiveWorkspaceRepository& r) { r.load().get(); }, misplaced},
        RefusalCase{"a link in place of the file",
                    [](const fs::path& folder) {
                        withDocument(folder / "Elsewhere", withSearches());
                        const fs::path root = folder / "Library";
                        fs::create_directories(root);
                        // Here the root is an ordinary directory and only the file is a link, with
                        // a valid document behind it. That gives notRegular, where a linked root
                        // gives misplaced.
                        fs::create_symlink(ArchiveWorkspaceRepository::storageURL(folder / "Elsewhere" / "Library"),
                                           ArchiveWorkspaceRepository::storageURL(root));
                        return root;
                    },
                    [](ArchiveWorkspaceRepository& r) { r.apply(Change::favorite("m", true), std::nullopt).get(); },
                    notRegular},
        RefusalCase{"a file of exactly 4 MiB is read",
                    [](const fs::path& folder) { return paddedTo(folder, 4194304); },
                    [](ArchiveWorkspaceRepository& r) {
                        // The limit is inclusive: 4 * 1024 * 1024 = 4194304 bytes still load. The
                        // mark is checked because a load that returned an empty workspace would
                        // not throw either.
                        if (!r.load().get().metadata("m").isFavorite) {
                            throw Error("the padded document was not read");
                        }
                    },
                    ""},
        RefusalCase{"a file one byte over 4 MiB",
                    [](const fs::path& folder) { return paddedTo(folder, 4194305); },
                    [](ArchiveWorkspaceRepository& r) { r.load().get(); }, notRegular},
        RefusalCase{"a file one byte over 4 MiB, applying",
                    [](const fs::path& folder) { return paddedTo(folder, 4194305); },
                    [](ArchiveWorkspaceRepository& r) { r.apply(Change::favorite("n", true), std::nullopt).get(); },
                    notRegular},
        RefusalCase{"a change that encodes past the limit",
                    [](const fs::path& folder) {
                        // A record takes about 900 bytes, so 4 MiB is reached at roughly 4,500
                        // meetings. That is well below the number of meetings a workspace may
                        // hold, so size is the limit that is met.
                        return withDocument(folder, documentNear(ArchiveWorkspaceRepository::maximumBytes));
                    },
                    [](ArchiveWorkspaceRepository& r) {
                        // The file has less than one record of room left, and this record has the
                        // same tags and a longer id, so the result cannot fit.
                        r.apply(Change::tags("z-new-meeting", bigTags()), std::nullopt).get();
                    },
                    reachedLimit},
        RefusalCase{"a document of version 2",
                    [](const fs::path& folder) {
                        ArchiveWorkspace workspace;
                        workspace.version = 2;
                        return withDocument(folder, workspace);
                    },
                    [](ArchiveWorkspaceRepository& r) { r.apply(Change::favorite("m", true), std::nullopt).get(); },
                    unsupported},
        RefusalCase{"no file but a non-empty expected document",
                    [](const fs::path& folder) { return folder / "Library"; },
                    [](ArchiveWorkspaceRepository& r) { r.apply(Change::favorite("m", true), withSearches()).get(); },
                    changedText},
        RefusalCase{"saving a search someone else removed",
                    [](const fs::path& folder) {
                        // The caller still sees s while the file no longer has it. Saving would
                        // bring back a search that another caller deleted.
                        ArchiveWorkspace current = withSearches();
                        current.apply(Change::removeSearch("s"));
                        return withDocument(folder, current);
                    },
                    [](ArchiveWorkspaceRepository& r) {
                        r.apply(Change::saveSearch(search("s", "Weekly renamed")), withSearches()).get();
                    },
                    changedText},
        RefusalCase{"removing a search someone else renamed",
                    [](const fs::path& folder) {
                        // The file now calls s Weekly review, the caller saw Weekly. Removing it
                        // would discard an edit the caller does not know about.
                        ArchiveWorkspace current = withSearches();
                        current.apply(Change::saveSearch(search("s", "Weekly review")));
                        return withDocument(folder, current);
                    },
                    [](ArchiveWorkspaceRepository& r) { r.apply(Change::removeSearch("s"), withSearches()).get(); },
                    changedText}));

// ---------------------------------------------------------------------------
// Loading and writing

class ArchiveWorkspaceRepositoryTest : public ::testing::Test {
protected:
    test::TemporaryFolder temporary;
    // Only a path at this point: a test that needs the folder creates it or lets apply do so.
    fs::path root = temporary.path() / "Library";
};

TEST_F(ArchiveWorkspaceRepositoryTest, LoadsTheEmptyWorkspaceWithoutCreatingAnything) {
    ArchiveWorkspaceRepository repository(root);
    EXPECT_EQ(repository.load().get(), ArchiveWorkspace());
    // Neither the constructor nor load may create the root, so looking at a library leaves no
    // trace in it.
    EXPECT_FALSE(fs::exists(root));
}

TEST_F(ArchiveWorkspaceRepositoryTest, StandardisesTheRoot) {
    // The folder sub is never created, so the path has to be reduced as text: sub/.. cancels out
    // and the final dot is dropped.
    ArchiveWorkspaceRepository repository(root / "sub" / ".." / ".");
    EXPECT_EQ(repository.root(), root);
    EXPECT_EQ(repository.file(), root / "archive-workspace.json");
    EXPECT_EQ(ArchiveWorkspaceRepository::storageURL(root.string() + "/"), root / "archive-workspace.json");
}

TEST_F(ArchiveWorkspaceRepositoryTest, FirstApplyCreatesTheFileAndLaterOnesWriteTheCurrentContent) {
    ArchiveWorkspaceRepository repository(root);
    // An empty expected document agrees with a missing file. A non-empty one without a file is a
    // conflict, as a row above shows.
    const ArchiveWorkspace first = repository.apply(Change::favorite("m", true), ArchiveWorkspace()).get();
    EXPECT_TRUE(first.metadata("m").isFavorite);
    EXPECT_EQ(test::readFile(repository.file()), encoded(first));

    // Without `expected` the change goes onto whatever the file holds.
    ArchiveWorkspace outside = first;
    outside.apply(Change::tags("n", {"x"}));
    // Written past the repository, so the next apply has to read the file again and cannot build
    // on the document it returned before.
    test::writeFile(repository.file(), encoded(outside));
    const ArchiveWorkspace second = repository.apply(Change::reviewLater("m", true), std::nullopt).get();
    EXPECT_EQ(second.metadata("n").tags, std::vector<std::string>{"x"});
    EXPECT_TRUE(second.metadata("m").reviewLater);
    EXPECT_EQ(repository.load().get(), second);

    // Refused by the document: nothing written.
    const std::string before = test::readFile(repository.file());
    EXPECT_EQ(outcomeOf([&] { repository.apply(Change::favorite("", true), second).get(); }),
              "This meeting has an invalid identifier.");
    EXPECT_EQ(test::readFile(repository.file()), before);
}

// Checked on the opened descriptor: a folder or a FIFO nobody writes to is
// refused, and opening the FIFO does not wait for a writer.
TEST_F(ArchiveWorkspaceRepositoryTest, RefusesAFolderOrAFIFOInPlaceOfTheFile) {
    ArchiveWorkspaceRepository repository(root);
    // This also creates root, which the FIFO below needs as its parent.
    fs::create_directories(repository.file());
    EXPECT_EQ(outcomeOf([&] { repository.load().get(); }), notRegular);
    fs::remove(repository.file());
    // Fatal, because without the FIFO the checks below would meet a missing file, which loads as
    // an empty workspace.
    ASSERT_EQ(::mkfifo(repository.file().c_str(), 0600), 0);
    EXPECT_EQ(outcomeOf([&] { repository.load().get(); }), notRegular);
    EXPECT_EQ(outcomeOf([&] { repository.apply(Change::favorite("m", true), std::nullopt).get(); }), notRegular);
    // A write that renames a new file into place would have replaced the FIFO, so its survival
    // shows that apply stopped before writing.
    EXPECT_TRUE(fs::is_fifo(repository.file()));
}

TEST_F(ArchiveWorkspaceRepositoryTest, AFileChangedSinceTheLastReadOrWriteIsDecodedAgain) {
    ArchiveWorkspaceRepository repository(root);
    repository.apply(Change::favorite("A", true), std::nullopt).get();
    EXPECT_TRUE(repository.load().get().metadata("A").isFavorite);
    // Rewritten by someone else: what the repository wrote last no longer
    // stands, and neither does a document it decoded before.
    ArchiveWorkspace other;
    other.apply(Change::favorite("B", true));
    test::writeFile(repository.file(), json::compact(other.toJSON()));
    const ArchiveWorkspace now = repository.load().get();
    EXPECT_FALSE(now.metadata("A").isFavorite);
    EXPECT_TRUE(now.metadata("B").isFavorite);
    // Truncated JSON: the document decoded a moment ago must not hide that the file no longer
    // parses.
    test::writeFile(repository.file(), "{\"version\":1");
    EXPECT_THROW(repository.load().get(), json::DecodingError);
}

TEST_F(ArchiveWorkspaceRepositoryTest, ReadAndDecodeErrorsPassThrough) {
    test::writeFile(ArchiveWorkspaceRepository::storageURL(root), "{\"version\":1");
    ArchiveWorkspaceRepository repository(root);
    EXPECT_THROW(repository.load().get(), json::DecodingError);
    // Unlike the text above this is well-formed JSON, but savedSearches is missing. Syntax and
    // shape errors surface as the same type.
    test::writeFile(repository.file(), R"({"version":1,"meetings":{}})");
    EXPECT_THROW(repository.load().get(), json::DecodingError);
}

// ---------------------------------------------------------------------------
// Conflicts between two repositories on one root

TEST_F(ArchiveWorkspaceRepositoryTest, EditsOfDifferentItemsMerge) {
    ArchiveWorkspaceRepository first(root);
    ArchiveWorkspaceRepository second(root);
    // No file exists yet, so this is the empty workspace, and both edits below start from it.
    const ArchiveWorkspace seen = first.load().get();
    first.apply(Change::favorite("A", true), seen).get();
    // The file has gained A, which seen lacks. That is no conflict, because B, the item being
    // changed, is the same in both.
    second.apply(Change::tags("B", {"x"}), seen).get();
    const ArchiveWorkspace now = first.load().get();
    EXPECT_TRUE(now.metadata("A").isFavorite);
    EXPECT_EQ(now.metadata("B").tags, std::vector<std::string>{"x"});
}

TEST_F(ArchiveWorkspaceRepositoryTest, ConflictingTagEditsAreRefusedUnlessTheyAgree) {
    ArchiveWorkspaceRepository first(root);
    ArchiveWorkspaceRepository second(root);
    const ArchiveWorkspace seen = first.apply(Change::tags("A", {"old"}), ArchiveWorkspace()).get();
    first.apply(Change::tags("A", {"beta", "alpha"}), seen).get();
    // The file holds alpha and beta, the caller saw old and asks for gamma. What is stored matches
    // neither, so writing would lose the first edit.
    EXPECT_EQ(outcomeOf([&] { second.apply(Change::tags("A", {"gamma"}), seen).get(); }), changedText);
    // The same tags in another order normalise to what is stored.
    EXPECT_EQ(outcomeOf([&] { second.apply(Change::tags("A", {" beta", "alpha"}), seen).get(); }), "");
    EXPECT_EQ(first.load().get().metadata("A").tags, (std::vector<std::string>{"alpha", "beta"}));
}

TEST_F(ArchiveWorkspaceRepositoryTest, MarksNeverConflict) {
    ArchiveWorkspaceRepository first(root);
    ArchiveWorkspaceRepository second(root);
    const ArchiveWorkspace seen = first.apply(Change::favorite("A", true), ArchiveWorkspace()).get();
    // Clearing the only mark also removes the record, so the edits below meet a meeting that seen
    // has and the file lacks.
    first.apply(Change::favorite("A", false), seen).get();
    first.apply(Change::saveSearch(search("s", "S")), std::nullopt).get();
    // Accepted although seen and the file disagree about A: for a mark the last writer decides.
    EXPECT_EQ(outcomeOf([&] { second.apply(Change::favorite("A", true), seen).get(); }), "");
    EXPECT_EQ(outcomeOf([&] { second.apply(Change::reviewLater("A", true), seen).get(); }), "");
    EXPECT_EQ(second.load().get().metadata("A"), (MeetingWorkspaceMetadata{true, true, {}}));
}

TEST_F(ArchiveWorkspaceRepositoryTest, SavedSearchConflicts) {
    ArchiveWorkspaceRepository first(root);
    ArchiveWorkspaceRepository second(root);
    ArchiveWorkspace seen = first.apply(Change::saveSearch(search("s", "Weekly")), ArchiveWorkspace()).get();
    // seen is replaced so that it holds both searches. The steps below compare against this one
    // document while the file moves on.
    seen = first.apply(Change::saveSearch(search("gone", "Gone")), seen).get();

    // Renamed by one caller, then removed by another who loaded before.
    first.apply(Change::saveSearch(search("s", "Weekly review")), seen).get();
    EXPECT_EQ(outcomeOf([&] { second.apply(Change::removeSearch("s"), seen).get(); }), changedText);
    // Saving it anew conflicts too, unless it already is what is saved.
    EXPECT_EQ(outcomeOf([&] { second.apply(Change::saveSearch(search("s", "Weekly")), seen).get(); }), changedText);
    EXPECT_EQ(outcomeOf([&] { second.apply(Change::saveSearch(search("s", "Weekly review")), seen).get(); }), "");

    // Removed by someone else already: removing again succeeds.
    first.apply(Change::removeSearch("gone"), seen).get();
    EXPECT_EQ(outcomeOf([&] { second.apply(Change::removeSearch("gone"), seen).get(); }), "");
    // A search neither document has is no conflict.
    EXPECT_EQ(outcomeOf([&] { second.apply(Change::saveSearch(search("new", "New")), seen).get(); }), "");
    // What remains is s under its new name and the search called new.
    EXPECT_EQ(second.load().get().savedSearches.size(), 2u);
}

TEST_F(ArchiveWorkspaceRepositoryTest, AFileRemovedSinceLoadingIsAConflict) {
    ArchiveWorkspaceRepository repository(root);
    const ArchiveWorkspace seen = repository.apply(Change::favorite("A", true), ArchiveWorkspace()).get();
    fs::remove(repository.file());
    // B is in neither document, yet this is refused: the whole file is gone, and writing would
    // create one that lacks what others had stored.
    EXPECT_EQ(outcomeOf([&] { repository.apply(Change::favorite("B", true), seen).get(); }), changedText);
    EXPECT_FALSE(fs::exists(repository.file()));
}

} // namespace
} // namespace mirvak
