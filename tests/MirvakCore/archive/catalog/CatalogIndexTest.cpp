/*
 * Indexes meetings and transcript revisions through the catalog, then reads the resulting rows
 * over the second connection, so a test sees what was stored and not what the catalog reports. One
 * meeting is in place before each test, because a transcript row must refer to a stored meeting.
 * Revisions add up in the transcripts table, while the utterances table holds the text of one
 * current revision per source. Refusals are checked by the kind or message of the error thrown.
 */
#include "tests/MirvakCore/archive/catalog/CatalogFixture.h"

#include <cmath>
#include <limits>

namespace mirvak::test {
namespace {

class CatalogIndex : public CatalogFixture {
protected:
    CatalogIndex() : standup(meeting("Standup", 1000)) { catalog->upsert(standup, "/library/standup"); }

    std::vector<std::string> utteranceTexts() {
        // The cast makes start times sort as numbers; as text, 10 would come before 2. Sources
        // sort by name first, so "app" text precedes "mic" text in the expected lists.
        return column("SELECT text FROM utterances ORDER BY meeting_id,source_id,CAST(start AS REAL)");
    }

    Meeting standup;
};

TEST_F(CatalogIndex, MeetingRowsTakeTheirProviderFromArgumentOrDetection) {
    struct Case {
        const char* name;
        std::optional<MeetingProvider> detected;
        std::optional<std::string> argument;
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"detected", MeetingProvider::zoom, std::nullopt, "zoom"},
        {"argument wins", MeetingProvider::zoom, "teams", "teams"},
    };
    for (const Case& c : cases) {
        Meeting m = meeting(c.name, 5, c.detected);
        catalog->upsert(m, "/library/x", c.argument);
        // Looked up by id because the standup meeting from the constructor has a row in the same
        // table.
        SQLiteStatement statement = raw->prepare("SELECT provider,title,directory,started,state FROM meetings WHERE id=?");
        statement.bindText(1, m.id());
        ASSERT_TRUE(statement.step()) << c.name;
        // NULL is kept apart from text here, so a meeting without a provider must store NULL and
        // not an empty string.
        EXPECT_EQ(statement.columnIsNull(0) ? std::nullopt : std::optional(statement.columnText(0)), c.stored) << c.name;
        EXPECT_EQ(statement.columnText(1), c.name);
        EXPECT_EQ(statement.columnText(2), "/library/x");
        EXPECT_EQ(statement.columnDouble(3), 5);
        EXPECT_EQ(statement.columnText(4), "finalized");
    }
}

TEST_F(CatalogIndex, UpsertReplacesWhileEnsureMeetingKeeps) {
    Meeting renamed = standup.withTitle("Renamed");
    catalog->ensureMeeting(renamed, "/elsewhere");
    // The single element also shows that the renamed meeting kept its id: a new id would have
    // added a second row.
    EXPECT_EQ(column("SELECT title||' '||directory FROM meetings"), std::vector<std::string>{"Standup /library/standup"});
    catalog->upsert(renamed, "/elsewhere");
    EXPECT_EQ(column("SELECT title||' '||directory FROM meetings"), std::vector<std::string>{"Renamed /elsewhere"});

    // NaN has no place in any ordering by start, and both ways of adding a meeting must refuse it
    // with the same message.
    Meeting broken = meeting("Broken", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(catalogErrorOf([&] { catalog->upsert(broken, "/x"); }).message(), "Meeting start date is invalid");
    EXPECT_EQ(catalogErrorOf([&] { catalog->ensureMeeting(broken, "/x"); }).message(),
              "Meeting start date is invalid");
}

TEST_F(CatalogIndex, SourceTextIsThatOfTheRevisionIndexedLast) {
    TranscriptDocument first = revision("r1", standup.id(), "mic", {"first words"}, 10);
    TranscriptDocument second = revision("r2", standup.id(), "mic", {"second words", "more"}, 20, "r1");
    TranscriptDocument other = revision("a1", standup.id(), "app", {"app audio"}, 10);
    catalog->index(first);
    catalog->index(other);
    // The other source is indexed between the two "mic" revisions, so replacing the text of "mic"
    // must leave that of "app" alone.
    catalog->index(second);
    EXPECT_EQ(utteranceTexts(), (std::vector<std::string>{"app audio", "second words", "more"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts"), 3);

    // Indexing a catalogued revision again is fine and makes it current.
    catalog->index(first);
    // r1 was created at 10 and r2 at 20, yet r1 becomes current again: the order of indexing
    // decides, not the creation time or the parent link.
    EXPECT_EQ(utteranceTexts(), (std::vector<std::string>{"app audio", "first words"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts"), 3);

    // A revision without utterances leaves its source without text.
    catalog->index(revision("r3", standup.id(), "mic", {}, 30, "r2"));
    EXPECT_EQ(utteranceTexts(), std::vector<std::string>{"app audio"});
}

TEST_F(CatalogIndex, RevisionIdKeepsItsContent) {
    catalog->index(revision("r1", standup.id(), "mic", {"original"}, 10));
    CatalogError error = catalogErrorOf([&] { catalog->index(revision("r1", standup.id(), "mic", {"changed"}, 10)); });
    EXPECT_EQ(error.kind(), CatalogError::Kind::invalid);
    EXPECT_EQ(error.message(), "An immutable transcript revision ID was reused with different content");
    EXPECT_EQ(utteranceTexts(), std::vector<std::string>{"original"});
    // The fingerprint is computed from a document built anew, so it depends on content alone and
    // still matches the first version after the refusal.
    EXPECT_EQ(column("SELECT fingerprint FROM transcripts"),
              std::vector<std::string>{Catalog::fingerprint(revision("r1", standup.id(), "mic", {"original"}, 10))});
}

TEST_F(CatalogIndex, FingerprintFollowsEveryChange) {
    TranscriptDocument base = revision("r1", standup.id(), "mic", {"words"}, 10);
    const std::string print = Catalog::fingerprint(base);
    // 64 lowercase hexadecimal digits, which is 256 bits.
    EXPECT_EQ(print.size(), 64u);
    EXPECT_EQ(print.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(Catalog::fingerprint(base), print);
    TranscriptDocument speaker = base;
    speaker.utterances[0].speaker = "Ana";
    TranscriptDocument later = base;
    later.utterances[0].end = 0.75;
    EXPECT_NE(Catalog::fingerprint(speaker), print);
    EXPECT_NE(Catalog::fingerprint(later), print);
}

TEST_F(CatalogIndex, RefusedRevisionsChangeNothing) {
    TranscriptDocument orphan = revision("o1", "no such meeting", "mic", {"lost"}, 10);
    // The meeting is missing, so it is the database's foreign key that refuses this revision, and
    // the error kind is sqlite. The revision with U+0000 below is refused as invalid instead.
    CatalogError error = catalogErrorOf([&] { catalog->index(orphan); });
    EXPECT_EQ(error.kind(), CatalogError::Kind::sqlite);
    EXPECT_EQ(error.message(), "FOREIGN KEY constraint failed");

    // Text holding U+0000 never reaches the catalog: the revision is
    // refused when it is validated.
    TranscriptDocument withNul = revision("n1", standup.id(), "mic", {std::string("cut\0here", 8)}, 10);
    EXPECT_EQ(catalogErrorOf([&] { catalog->index(withNul); }).kind(), CatalogError::Kind::invalid);

    // Both tables are counted because one revision writes to both: a refusal must not leave a
    // transcript without its text or text without its transcript.
    EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM utterances"), 0);
}

TEST_F(CatalogIndex, RecoverySnapshotIndexesOnlyAWholeLineage) {
    TranscriptDocument root = revision("r1", standup.id(), "mic", {"root"}, 10);
    TranscriptDocument child = revision("r2", standup.id(), "mic", {"child"}, 20, "r1");
    const std::string lineage = "Transcript recovery snapshot has mixed sources or invalid lineage order";
    struct Case {
        const char* name;
        std::vector<TranscriptDocument> snapshot;
        std::string message;
    };
    // A snapshot must hold one source, each id once, and every parent ahead of its child. With r1
    // as the parent of r2, {r1, r2} is accepted and {r2, r1} is not.
    const Case refused[] = {
        {"empty", {}, "Transcript recovery snapshot is empty"},
        {"child first", {child, root}, lineage},
        {"repeated", {root, root}, lineage},
        {"mixed sources", {root, revision("a1", standup.id(), "app", {"x"}, 10)}, lineage},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(catalogErrorOf([&] { catalog->indexRecoverySnapshot(c.snapshot); }).message(), c.message) << c.name;
    }

    // The last revision of the snapshot supplies the current text, so "child" is searchable and
    // "root" is not.
    EXPECT_TRUE(catalog->indexRecoverySnapshot({root, child}));
    EXPECT_EQ(utteranceTexts(), std::vector<std::string>{"child"});
    // Again, and with a later revision: every catalogued id is in it.
    TranscriptDocument grandchild = revision("r3", standup.id(), "mic", {"grandchild"}, 30, "r2");
    EXPECT_TRUE(catalog->indexRecoverySnapshot({root, child, grandchild}));
    EXPECT_EQ(utteranceTexts(), std::vector<std::string>{"grandchild"});
    // The catalog knows r3, which this snapshot lacks: nothing changes.
    EXPECT_FALSE(catalog->indexRecoverySnapshot({root, child}));
    EXPECT_EQ(utteranceTexts(), std::vector<std::string>{"grandchild"});
}

} // namespace
} // namespace mirvak::test
