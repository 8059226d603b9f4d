// The organisation model with a scripted repository, then on a real root
// that another process rewrites.
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/archive/ArchiveWorkspaceRegistry.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/search/ArchiveWorkspaceRepository.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>

namespace mirvak {
namespace {

// Answers each call when the test says so, in the order asked.
class ScriptedPersistence : public ArchiveWorkspacePersistence {
public:
    // Every call gets a promise of its own, which the test fulfils later by index. Answers can
    // thus arrive in another order than the calls.
    std::future<ArchiveWorkspace> load() override {
        loads.emplace_back();
        return loads.back().get_future();
    }
    // Drops the change and keeps the expected workspace, which shows what the model believed to be
    // stored when it asked. The result of the save is whatever the test puts into the promise.
    std::future<ArchiveWorkspace> apply(ArchiveWorkspaceChange, std::optional<ArchiveWorkspace> expected) override {
        expectations.push_back(std::move(expected));
        applies.emplace_back();
        return applies.back().get_future();
    }
    // Index 0 is the first call. A request the model refuses never arrives here, so the sizes also
    // count what got through.
    std::deque<std::promise<ArchiveWorkspace>> loads;
    std::deque<std::promise<ArchiveWorkspace>> applies;
    std::vector<std::optional<ArchiveWorkspace>> expectations;
};

// Builds the document through the same `apply` that real changes use, so that it can be compared
// by value with the model's.
ArchiveWorkspace favourite(const std::string& meetingID) {
    ArchiveWorkspace document;
    document.apply(ArchiveWorkspaceChange::favorite(meetingID, true));
    return document;
}

// Fulfilling a promise does not update the model on the spot. The model takes the answer in while
// events are processed, so tests call this before looking at its state.
bool serve(const std::function<bool()>& done) { return test::processEventsUntil(done, std::chrono::seconds(20)); }

class ArchiveWorkspaceModelTest : public testing::Test {
protected:
    // Shared with the model, so that the test can answer the model's calls. It is declared first
    // because the model is constructed from it.
    std::shared_ptr<ScriptedPersistence> persistence = std::make_shared<ScriptedPersistence>();
    ArchiveWorkspaceModel model{persistence};

    // `load` has to come before `loads.back()`, since that call creates the promise. The document
    // is then the model's state, ready for changes.
    void loadWith(ArchiveWorkspace document) {
        bool done = false;
        model.load([&] { done = true; });
        persistence->loads.back().set_value(std::move(document));
        ASSERT_TRUE(serve([&] { return done; }));
    }
};

TEST_F(ArchiveWorkspaceModelTest, OfTwoLoadsBackToBackOnlyTheSecondSettles) {
    // A superseded load still runs its callback, so the count tells when an answer has been dealt
    // with, even one that leaves no trace in the model.
    int answered = 0;
    model.load([&] { ++answered; });
    model.load([&] { ++answered; });
    ASSERT_EQ(persistence->loads.size(), 2u);
    persistence->loads[0].set_exception(std::make_exception_ptr(CatalogError::invalid("first")));
    ASSERT_TRUE(serve([&] { return answered == 1; }));
    EXPECT_TRUE(model.isLoading()) << "the newer load still runs";
    EXPECT_FALSE(model.problem()) << "the superseded failure is dropped";
    persistence->loads[1].set_value(favourite("B"));
    ASSERT_TRUE(serve([&] { return answered == 2; }));
    EXPECT_FALSE(model.isLoading());
    EXPECT_TRUE(model.isLoaded());
    EXPECT_EQ(model.document(), favourite("B"));

    // The other way round: the first succeeds late, the second failed.
    model.load([&] { ++answered; });
    model.load([&] { ++answered; });
    // Loads 0 and 1 were used up above, so 2 is the older of this pair and 3 the newer. The newer
    // fails first, and the late success of load 2 must neither clear its problem nor replace the
    // document.
    persistence->loads[3].set_exception(std::make_exception_ptr(CatalogError::invalid("Broken file.")));
    ASSERT_TRUE(serve([&] { return answered == 3; }));
    persistence->loads[2].set_value(favourite("A"));
    ASSERT_TRUE(serve([&] { return answered == 4; }));
    EXPECT_EQ(model.problem(), "Archive organization could not be read: Broken file.");
    // After a failed reload the last good document stays readable, but the model no longer counts
    // as loaded.
    EXPECT_EQ(model.document(), favourite("B"));
    EXPECT_FALSE(model.isLoaded());
}

TEST_F(ArchiveWorkspaceModelTest, ChangesAreRefusedBeforeTheFirstLoadAndWhileSaving) {
    std::optional<bool> result;
    model.apply(ArchiveWorkspaceChange::favorite("M", true), [&](bool ok) { result = ok; });
    // No events have been processed yet: a refusal calls back before `apply` returns. The optional
    // tells a refusal from no answer at all.
    EXPECT_EQ(result, false);
    EXPECT_TRUE(persistence->applies.empty());

    loadWith({});
    model.apply(ArchiveWorkspaceChange::favorite("M", true), [&](bool ok) { result = ok; });
    EXPECT_TRUE(model.isSaving());
    // The expectation passed along is the document just loaded, here an empty one.
    EXPECT_EQ(persistence->expectations.back(), ArchiveWorkspace{});
    std::optional<bool> second;
    model.apply(ArchiveWorkspaceChange::favorite("N", true), [&](bool ok) { second = ok; });
    EXPECT_EQ(second, false);
    model.load(); // ignored while saving
    // One load from `loadWith` and one apply from the change to M. Neither the change to N nor the
    // load during the save reached the persistence.
    EXPECT_EQ(persistence->loads.size(), 1u);
    EXPECT_EQ(persistence->applies.size(), 1u);
    persistence->applies[0].set_value(favourite("M"));
    ASSERT_TRUE(serve([&] { return !model.isSaving(); }));
    EXPECT_EQ(result, true);
    EXPECT_EQ(model.document(), favourite("M"));
}

// Columns: the failure, whether edits stay possible afterwards.
TEST_F(ArchiveWorkspaceModelTest, ASaveFailureKeepsTheDocumentAndOnlyAConflictNeedsAReload) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool stillLoaded;
        const char* problem;
    };
    // In both rows the problem is a fixed opening followed by the error's own message. A conflict
    // means the model's copy is out of date, so it stops being loaded; a validation error says
    // nothing against the copy, so another edit may follow.
    const Case cases[] = {
        {"changedMeanwhile", std::make_exception_ptr(ArchiveWorkspacePersistenceError::changed()), false,
         "Archive organization could not be saved: Archive organization changed or was removed since it was "
         "loaded. Reload it before saving."},
        {"validation", std::make_exception_ptr(CatalogError::invalid("Use up to 20 tags per meeting.")), true,
         "Archive organization could not be saved: Use up to 20 tags per meeting."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloading in each round is needed: the conflict leaves the model unloaded, and the next
        // row's change would be refused before reaching the persistence.
        loadWith(favourite("A"));
        std::optional<bool> result;
        model.apply(ArchiveWorkspaceChange::tags("A", {"x"}), [&](bool ok) { result = ok; });
        persistence->applies.back().set_exception(c.failure);
        ASSERT_TRUE(serve([&] { return result.has_value(); }));
        EXPECT_EQ(result, false);
        EXPECT_EQ(model.isLoaded(), c.stillLoaded);
        EXPECT_FALSE(model.isSaving());
        EXPECT_EQ(model.problem(), c.problem);
        EXPECT_EQ(model.document(), favourite("A"));
    }
}

TEST(ArchiveWorkspaceRegistryTest, OneRepositoryPerStandardisedRoot) {
    ArchiveWorkspaceRegistry registry;
    const auto first = registry.repository("/library/Archive");
    // Dot segments and a trailing slash are resolved before the lookup, so three spellings lead to
    // one repository. Together with `/library/Other` that makes two, although the handle for the
    // latter was not kept.
    EXPECT_EQ(registry.repository("/library/./Archive/"), first);
    EXPECT_EQ(registry.repository("/library/other/../Archive"), first);
    EXPECT_NE(registry.repository("/library/Other"), first);
    EXPECT_EQ(registry.size(), 2u);
}

// Another process tags a meeting: this window's tagging of the same meeting,
// made against what it read before, is refused with the repository's
// message, and a reload (the problem row's Retry) recovers.
TEST(ArchiveWorkspaceModelOnARealRoot, AnotherProcessesWriteIsMetAndRetryRecovers) {
    test::TemporaryFolder root;
    ArchiveWorkspaceRegistry registry;
    ArchiveWorkspaceModel model(registry.repository(root.path()));
    bool loaded = false;
    // The root has no organisation file yet, and that counts as a successful load.
    model.load([&] { loaded = true; });
    ASSERT_TRUE(serve([&] { return loaded; }));
    ASSERT_TRUE(model.isLoaded());

    ChildProcess::Options client;
    client.executable = std::filesystem::path(MIRVAK_BINARY_DIR) / "tests/workspace-client";
    client.arguments = {root.path().string(), R"({"tags": {"meetingID": "M1", "tags": ["budget"]}})"};
    client.standardInput = ChildProcess::Stream::null;
    // `run` returns with the exit status, so the client's write is complete before this model
    // tries its own.
    const auto written = ChildProcess::run(client);
    ASSERT_TRUE(written.status.succeeded()) << written.standardOutput << written.standardError;

    std::optional<bool> result;
    // The model still holds M1 without tags while the file says "budget", so this change rests on
    // outdated tags.
    model.apply(ArchiveWorkspaceChange::tags("M1", {"design"}), [&](bool ok) { result = ok; });
    ASSERT_TRUE(serve([&] { return result.has_value(); }));
    EXPECT_EQ(result, false);
    EXPECT_EQ(model.problem(), "Archive organization could not be saved: Archive organization changed or was removed "
                               "since it was loaded. Reload it before saving.");
    EXPECT_FALSE(model.isLoaded());

    // Still true from the first load; unless it is cleared, the wait below would end at once.
    loaded = false;
    model.load([&] { loaded = true; }); // Retry
    ASSERT_TRUE(serve([&] { return loaded; }));
    EXPECT_FALSE(model.problem());
    EXPECT_EQ(model.document().metadata("M1").tags, std::vector<std::string>{"budget"});
    // Holds false from the refused change, so `has_value()` would be satisfied before the new
    // answer came.
    result.reset();
    model.apply(ArchiveWorkspaceChange::favorite("M1", true), [&](bool ok) { result = ok; });
    ASSERT_TRUE(serve([&] { return result.has_value(); }));
    EXPECT_EQ(result, true);
    EXPECT_TRUE(model.document().metadata("M1").isFavorite);
}

} // namespace
} // namespace mirvak
