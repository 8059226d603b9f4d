/*
 * Saves summary revisions into a temporary meeting folder and checks what lands on disk, what
 * loads back and what is refused. A revision lives in summaries/<id> as summary.json plus
 * summary.md; it is first written to a hidden staging folder and then published under its id.
 * Refusal tests compare folder snapshots or the revisions that still load, since an error must
 * leave the stored data as it was. The last test renders a hand-built document and compares the
 * Markdown character by character.
 */
#include "MirvakCore/llm/SummaryArtifacts.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/llm/SummaryFixtures.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// The id and the date are the parts that tests vary; the rest comes from the shared fixtures, so
// two documents made here differ only where the caller asks for it.
SummaryDocument fixtureDocument(const std::string& id = "summary-1",
                                const std::string& createdAt = "2026-03-02T11:00:00Z") {
    SummaryDocument document = SummaryDocument::generate(id, test::validAnswer(), test::fixtureEvidence(),
                                                         test::fixtureMeetingID, "model.gguf", "model-fp", "input-fp");
    // Stored dates have whole seconds.
    document.createdAt = Date::parseISO8601(createdAt);
    return document;
}

// Every path below the folder with the bytes of each file, to prove that a
// refusal changed nothing.
std::map<std::string, std::string> tree(const fs::path& folder) {
    // Keys are relative paths, so snapshots can be compared directly. Folders are recorded too,
    // which makes a leftover empty folder visible. A missing folder and an empty one both give an
    // empty map.
    std::map<std::string, std::string> entries;
    if (!fs::exists(folder)) {
        return entries;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        entries[fs::relative(entry.path(), folder).string()] =
            entry.is_regular_file() ? test::readFile(entry.path()) : std::string("<folder>");
    }
    return entries;
}

// Turns the result into text that a table can hold. Only CatalogError is caught; a different
// exception escapes and fails the test.
std::string outcome(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.message();
    }
    return "no error";
}

class SummaryArtifactsTest : public ::testing::Test {
protected:
    // Must stay ahead of meeting, whose initialiser calls path() on it.
    test::TemporaryFolder temporary;
    fs::path meeting = temporary.path() / "meeting";

    void SetUp() override { fs::create_directories(meeting); }
};

TEST_F(SummaryArtifactsTest, SavedRevisionRoundTripsAndStillValidates) {
    // Loading from a meeting without summaries gives an empty list and must not create the folder,
    // as the next line checks.
    EXPECT_TRUE(SummaryArtifacts::loadAll(meeting).empty());
    EXPECT_FALSE(fs::exists(meeting / "summaries"));

    const SummaryDocument document = fixtureDocument();
    SummaryArtifacts::save(document, meeting);

    const auto loaded = SummaryArtifacts::loadAll(meeting);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], document);
    EXPECT_NO_THROW(loaded[0].validate({test::revisionA(), test::revisionB()}));
    EXPECT_EQ(test::readFile(meeting / "summaries/summary-1/summary.md"), SummaryArtifacts::markdown(document));
    // Pretty-printed with sorted keys, like every stored document.
    EXPECT_EQ(test::readFile(meeting / "summaries/summary-1/summary.json"),
              json::pretty(nlohmann::json(document)));
    EXPECT_EQ(tree(meeting / "summaries").size(), 3u); // the folder and its two files, no staging left
}

TEST_F(SummaryArtifactsTest, SaveRefusals) {
    // name, document, expected message; nothing on disk may change
    const auto withID = [](std::string id) { SummaryDocument d = fixtureDocument(); d.id = std::move(id); return d; };
    SummaryDocument version2 = fixtureDocument();
    version2.schemaVersion = 2;
    const struct {
        const char* name;
        SummaryDocument document;
        const char* message;
    } cases[] = {
        {"empty id", withID(""), "Invalid summary identity"},
        {"id of 129 characters", withID(std::string(129, 'a')), "Invalid summary identity"},
        {"id with a space", withID("a b"), "Invalid summary identity"},
        {"id with a slash", withID("a/b"), "Invalid summary identity"},
        {"id that is a dot", withID("."), "Invalid summary identity"},
        {"schema version 2", version2, "Invalid summary identity"},
        {"existing revision", fixtureDocument("existing"), "Summary revision already exists"},
    };
    // Stored with a title of its own. The table's "existing" row carries the fixture title, so
    // finding "First" at the end proves that the refused save replaced nothing.
    SummaryDocument existing = fixtureDocument("existing");
    existing.title = "First";
    SummaryArtifacts::save(existing, meeting);
    // Taken after the first save, so the snapshot already holds one revision that the refusals
    // could damage.
    const auto before = tree(meeting);
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(outcome([&] { SummaryArtifacts::save(item.document, meeting); }), item.message);
        EXPECT_EQ(tree(meeting), before);
    }
    EXPECT_EQ(SummaryArtifacts::loadAll(meeting)[0].title, "First");

    // The longest id accepted: 128 characters pass, while the table refuses 129.
    SummaryArtifacts::save(withID(std::string(128, 'a')), meeting);
    EXPECT_EQ(SummaryArtifacts::loadAll(meeting).size(), 2u);
}

TEST_F(SummaryArtifactsTest, AnythingAtTheRevisionsPlaceBlocksTheSave) {
    // A plain file stands where the revision folder would go. The save must treat it as taken and
    // not only look for folders.
    test::writeFile(meeting / "summaries/summary-1", "not a folder");
    EXPECT_EQ(outcome([&] { SummaryArtifacts::save(fixtureDocument(), meeting); }), "Summary revision already exists");
}

TEST_F(SummaryArtifactsTest, FailedPublicationLeavesNoRevisionAndNoStaging) {
    const SummaryDocument document = fixtureDocument();
    bool published = false;
    try {
        // The callback takes the place of the publishing step and receives the staging folder and
        // the final path. Throwing from it simulates a disk error at the last moment, after both
        // files were written.
        detail::saveSummaryRevision(document, meeting, [&](const fs::path& staging, const fs::path& revision) {
            // The complete revision sits in a hidden folder nobody lists:
            // a crash here leaves only that.
            EXPECT_TRUE(fs::exists(staging / "summary.json"));
            EXPECT_TRUE(fs::exists(staging / "summary.md"));
            EXPECT_TRUE(staging.filename().string().starts_with(".staging-"));
            EXPECT_EQ(revision, meeting / "summaries/summary-1");
            EXPECT_TRUE(SummaryArtifacts::loadAll(meeting).empty());
            throw PosixError(EIO, revision.string(), "Publish the summary revision");
        });
        // Reached only if the error from the callback was swallowed.
        published = true;
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), EIO);
    }
    EXPECT_FALSE(published);
    // The summaries folder itself may remain; what must be gone is everything inside it, the
    // staging folder included.
    EXPECT_TRUE(tree(meeting / "summaries").empty());
    SummaryArtifacts::save(document, meeting); // the id is still free
}

TEST_F(SummaryArtifactsTest, LoadSkipsHiddenEntriesAndLinksAndOrdersByTime) {
    SummaryArtifacts::save(fixtureDocument("b-later", "2026-03-02T12:00:00Z"), meeting);
    SummaryArtifacts::save(fixtureDocument("z-early", "2026-03-02T09:00:00Z"), meeting);
    SummaryArtifacts::save(fixtureDocument("a-later", "2026-03-02T12:00:00Z"), meeting);
    // What a crash before publication leaves, and a link to a revision.
    fs::create_directories(meeting / "summaries/.staging-0000");
    // The JSON is cut off on purpose: if the loader opened this hidden folder, it would meet text
    // that cannot be parsed.
    test::writeFile(meeting / "summaries/.staging-0000/summary.json", "{ torn");
    // Following this link would list a-later a second time.
    fs::create_directory_symlink(meeting / "summaries/a-later", meeting / "summaries/linked");

    std::vector<std::string> ids;
    for (const SummaryDocument& document : SummaryArtifacts::loadAll(meeting)) {
        ids.push_back(document.id);
    }
    // Sorted by creation time, then by id. z-early comes first with 09:00 despite its name; the
    // other two share 12:00, so a-later precedes b-later although it was saved after it.
    EXPECT_EQ(ids, (std::vector<std::string>{"z-early", "a-later", "b-later"}));
}

// The library may sit on a shared drive: a `summaries` link planted in the
// meeting folder is neither written through nor read back.
TEST_F(SummaryArtifactsTest, ALinkedSummariesFolderIsRefused) {
    const fs::path elsewhere = temporary.path() / "elsewhere";
    // The elsewhere folder was not created beforehand, so save() also makes missing parent
    // folders. The revision in it is valid, which means that only the link can be the reason for
    // the refusals below.
    SummaryArtifacts::save(fixtureDocument("outside"), elsewhere);
    const auto before = test::folderContents(elsewhere);
    fs::create_directory_symlink(elsewhere / "summaries", meeting / "summaries");

    EXPECT_THROW(SummaryArtifacts::save(fixtureDocument(), meeting), PosixError);
    EXPECT_THROW(SummaryArtifacts::loadAll(meeting), PosixError);
    // Shows that the refused save wrote nothing through the link.
    EXPECT_EQ(test::folderContents(elsewhere), before);
}

TEST_F(SummaryArtifactsTest, LoadRefusals) {
    // name, how the stored revision is broken, expected outcome
    const struct {
        const char* name;
        // Receives the summaries folder of a freshly saved revision, so one row's damage cannot
        // affect the next.
        std::function<void(const fs::path& summaries)> breakIt;
        const char* message;
    } cases[] = {
        {"folder named after another id",
         [](const fs::path& s) { fs::rename(s / "summary-1", s / "summary-2"); }, "Summary revision is invalid"},
        {"schema version 2",
         [](const fs::path& s) {
             // Only the version is edited and the rest stays valid, so the refusal can come from
             // nothing else.
             nlohmann::json stored = json::parse(test::readFile(s / "summary-1/summary.json"));
             stored["schemaVersion"] = 2;
             test::writeFile(s / "summary-1/summary.json", stored.dump());
         },
         "Summary revision is invalid"},
        {"a stray folder without a document",
         [](const fs::path& s) { fs::create_directories(s / "stray"); }, "no CatalogError"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        test::TemporaryFolder folder;
        SummaryArtifacts::save(fixtureDocument(), folder.path());
        item.breakIt(folder.path() / "summaries");
        // Three results are possible: this initial text survives if an Error other than
        // CatalogError is thrown, "no error" means the load succeeded, and otherwise the catalog's
        // message is kept. The stray folder row expects the first, so a folder without a document
        // fails the load and is not skipped.
        std::string message = "no CatalogError";
        try {
            SummaryArtifacts::loadAll(folder.path());
            message = "no error";
        } catch (const CatalogError& error) {
            message = error.message();
        } catch (const Error&) {
        }
        EXPECT_EQ(message, item.message);
    }
}

TEST(SummaryArtifactsMarkdown, RendersTheNotes) {
    // Built by hand and not generated, so that the text can hold Markdown characters and some
    // fields can stay empty. Topics, decisions and open questions are left out to bring up their
    // "None identified" line.
    SummaryDocument document;
    document.id = "s1";
    document.title = "a_b*c";
    document.model = "model[1].gguf";
    document.promptVersion = "summary/4";
    document.transcriptIDs = {"rev-a", "rev_b"};
    document.overview.text = "Launch <moves> #soon";
    // The times are 1.5 and 2 and must print with three decimals, as 1.500 and 2.000. The quote
    // contains backticks and a backslash, which have to be escaped inside evidence as well.
    document.overview.evidence.push_back({"rev-a", "mic", "a3", 1.5, 2, "launch `moves` \\ later"});
    SummaryClaim action;
    action.text = "Send reports";
    action.owner = "Maria";
    action.deadline = "by Friday";
    action.evidence.push_back({"rev-b", "app", "b3", 8, 12.25, "Maria will send"});
    // Has no owner, deadline or evidence; the expected line is just the text, without empty
    // labels.
    SummaryClaim bare;
    bare.text = "Bare claim";
    document.actions = {action, bare};
    // Setting a profile adds the paragraph that limits the notes to attributed passages.
    document.speakerProfileID = "p_1";

    // Escaping applies to ids and the model name too: rev_b becomes rev\_b and the square brackets
    // get backslashes. Hyphens, dots and slashes stay as they are, as in rev-a and summary/4.
    EXPECT_EQ(SummaryArtifacts::markdown(document),
              "# a\\_b\\*c\n"
              "\n"
              "Generated notes; verify against original media.\n"
              "\n"
              "Launch \\<moves\\> \\#soon\n"
              "  - Evidence: rev-a / a3, 1.500\u20132.000 s, mic: \u201claunch \\`moves\\` \\\\ later\u201d\n"
              "\n"
              "Speaker profile: p\\_1. These notes cover only attributed passages; identity and attribution are "
              "unverified.\n"
              "\n"
              "## Topics\n"
              "\n"
              "None identified in the cited transcript.\n"
              "\n"
              "## Decisions\n"
              "\n"
              "None identified in the cited transcript.\n"
              "\n"
              "## Action items\n"
              "\n"
              "- Send reports \u2014 Owner: Maria \u2014 Deadline: by Friday\n"
              "  - Evidence: rev-b / b3, 8.000\u201312.250 s, app: \u201cMaria will send\u201d\n"
              "- Bare claim\n"
              "\n"
              "## Open questions\n"
              "\n"
              "None identified in the cited transcript.\n"
              "\n"
              "Model: model\\[1\\].gguf\n"
              "Prompt: summary/4\n"
              "Transcripts: rev-a, rev\\_b\n");
}

} // namespace
} // namespace mirvak
