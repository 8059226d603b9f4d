// The review selection: deep links, the review sequence and its steps, and
// openings from the weekly digest, over a real library.
#include "tests/Mirvak/recorder/RecorderFixture.h"

#include <cmath>
#include <limits>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Runs the store's navigation over real meeting folders: deep links, review sequences, and
// openings from a digest. Meetings are written to disk first and a store then loads them, so a
// later change on disk needs a reload before the store sees it. Each opening ends in a selection
// and may add a review sequence, a playback request or a moment request, and the tests read those
// back from the store. Expected ids come from the folders themselves, so they don't depend on what
// the store lists.
class RecorderNavigation : public RecorderFixture {
protected:
    static std::string idOf(const fs::path& folder) { return Archive::read(folder).id(); }

    // Returns a copy, so a caller may alter the row without touching the store. A missing row is a
    // non-fatal failure, since the function has to return something; the empty entry lets the test
    // run on.
    static ArchiveEntry row(const RecorderStore& store, const fs::path& folder) {
        for (const ArchiveEntry& entry : store.entries()) {
            if (entry.directory == folder) {
                return entry;
            }
        }
        ADD_FAILURE() << "no row for " << folder;
        return ArchiveEntry(folder, Meeting("", 0, {}));
    }

    // A finished meeting whose media ends `duration` seconds in.
    fs::path addMeetingLasting(const std::string& title, double duration, double startOffset = 0) {
        const fs::path folder = addMeeting(title, SessionState::finalized, startOffset);
        // A duration of zero adds no segment, which is how a meeting without media is made.
        if (duration > 0) {
            Meeting meeting = Archive::read(folder);
            // One segment from 0 to `duration` gives the meeting its length, and its source,
            // `microphone`, is the one the playback requests are expected to name.
            meeting.segments.push_back(
                Segment{Uuid::random().text(), "microphone", "a.mov", 0, duration, 1000, std::string(64, '0')});
            Archive::save(meeting, folder);
        }
        return folder;
    }

    // No sequence and an empty one both give an empty list, so tests that care about the
    // difference check `reviewSequence()` itself.
    static std::vector<std::string> sequenceIDs(const RecorderStore& store) {
        std::vector<std::string> ids;
        if (store.reviewSequence()) {
            for (const auto& identity : store.reviewSequence()->meetings) {
                ids.push_back(identity.id);
            }
        }
        return ids;
    }
};

// Deep links. Columns: the arrangement, the link, the code, and what the
// store shows afterwards (selection, archive presented, search text).
struct LinkCase {
    const char* name;
    std::function<void(RecorderStore&, const ArchiveEntry& listed)> arrange;
    // The link is built by a function because the meeting's id is known only once the store has
    // listed it.
    std::function<MirvakDeepLink(const std::string& listedID)> link;
    int code;
    std::function<void(const RecorderStore&, const std::string& listedID)> check;
};

TEST_F(RecorderNavigation, DeepLinksAnswerWithTheirCodes) {
    const fs::path folder = addMeetingLasting("Planning", 0);
    const auto nothing = [](RecorderStore&, const ArchiveEntry&) {};
    // A fresh store starts with the archive presented, no selection and no search. A link that was
    // turned down must leave it exactly so.
    const auto unchanged = [](const RecorderStore& s, const std::string&) {
        EXPECT_FALSE(s.selection());
        EXPECT_TRUE(s.archivePresented());
        EXPECT_EQ(s.search(), "");
    };
    const auto lower = [](std::string text) {
        for (char& c : text) {
            // The cast matters: `tolower` is undefined for a negative `char`, which a byte above
            // 127 can be.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    };
    // The codes in use are 0 for a link that was followed, 1 for a meeting that isn't listed, 2
    // during a recording, and 3 while quitting or while a rename or new collection form is open.
    // The recording rows cover a browse link too, so even a link that names no meeting is held
    // back.
    const std::vector<LinkCase> cases = {
        {"meeting", nothing, [](const std::string& id) { return MirvakDeepLink::meeting(id); }, 0,
         [](const RecorderStore& s, const std::string& id) {
             EXPECT_EQ(s.selection(), id);
             EXPECT_FALSE(s.archivePresented());
             // A link without an offset opens the meeting but asks for no playback.
             EXPECT_FALSE(s.playbackRequest());
         }},
        {"meeting id in another case", nothing,
         [lower](const std::string& id) { return MirvakDeepLink::meeting(lower(id)); }, 0,
         [](const RecorderStore& s, const std::string& id) { EXPECT_EQ(s.selection(), id); }},
        {"meeting not listed", nothing, [](const std::string&) { return MirvakDeepLink::meeting("NO-SUCH-ID"); }, 1,
         unchanged},
        {"during a recording", [](RecorderStore& s, const ArchiveEntry&) { s.reserveStart(); },
         [](const std::string& id) { return MirvakDeepLink::meeting(id); }, 2,
         [](const RecorderStore& s, const std::string&) { EXPECT_FALSE(s.selection()); }},
        {"browse during a recording", [](RecorderStore& s, const ArchiveEntry&) { s.reserveStart(); },
         [](const std::string&) { return MirvakDeepLink::browse(); }, 2,
         [](const RecorderStore& s, const std::string&) { EXPECT_FALSE(s.selection()); }},
        {"while quitting", [](RecorderStore& s, const ArchiveEntry&) { s.setIsQuitting(true); },
         [](const std::string& id) { return MirvakDeepLink::meeting(id); }, 3, unchanged},
        {"rename form open", [](RecorderStore& s, const ArchiveEntry& e) { s.beginRename(e); },
         [](const std::string& id) { return MirvakDeepLink::meeting(id); }, 3, unchanged},
        {"new collection form open", [](RecorderStore& s, const ArchiveEntry& e) { s.beginNewCollection(e); },
         [](const std::string&) { return MirvakDeepLink::search("budget"); }, 3, unchanged},
        {"search", nothing, [](const std::string&) { return MirvakDeepLink::search("budget"); }, 0,
         [](const RecorderStore& s, const std::string&) {
             EXPECT_EQ(s.search(), "budget");
             EXPECT_EQ(s.archiveSection(), (ArchiveSection::of(ArchiveSection::Kind::meetings)));
             EXPECT_TRUE(s.archivePresented());
         }},
        {"new recording", nothing, [](const std::string&) { return MirvakDeepLink::newRecording(); }, 0,
         [](const RecorderStore& s, const std::string&) {
             EXPECT_FALSE(s.selection());
             EXPECT_FALSE(s.archivePresented());
         }},
        {"browse", [](RecorderStore& s, const ArchiveEntry&) {
             // The section is moved to the trash first; otherwise the return to the meetings
             // section could not be told from its not having changed.
             s.setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::trash));
         }, [](const std::string&) { return MirvakDeepLink::browse(); }, 0,
         [](const RecorderStore& s, const std::string&) {
             EXPECT_EQ(s.archiveSection(), (ArchiveSection::of(ArchiveSection::Kind::meetings)));
             EXPECT_TRUE(s.archivePresented());
         }},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new store, because a reserved start, a quitting flag or an open form
        // would carry over. The meeting on disk can be shared, as the cases don't change it.
        auto store = makeStore();
        const ArchiveEntry listed = row(*store, folder);
        c.arrange(*store, listed);
        EXPECT_EQ(store->handleDeepLink(c.link(listed.id())), c.code);
        c.check(*store, listed.id());
    }
}

// Where a meeting link with an offset starts playing. Columns: the
// meeting's media duration, the link's offset, the start.
struct OffsetCase {
    const char* name;
    double duration;
    double offset;
    double start;
};

TEST_F(RecorderNavigation, ALinkOffsetIsClampedToTheMeeting) {
    // The start is the offset held between 0 and the duration: with 60 seconds of media, 12.5
    // stays, 90 becomes 60 and -5 becomes 0. A duration of 0 means that the length isn't known
    // yet, so it sets no upper bound and 90 stays 90.
    const std::vector<OffsetCase> cases = {
        {"within", 60, 12.5, 12.5},
        {"beyond the end", 60, 90, 60},
        {"negative", 60, -5, 0},
        {"no media yet: offset kept", 0, 90, 90},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a meeting of its own length, so the last row's library is removed before
        // the new one is written.
        removeLibrary();
        const fs::path folder = addMeetingLasting("Planning", c.duration);
        auto store = makeStore();
        ASSERT_EQ(store->handleDeepLink(MirvakDeepLink::meeting(idOf(folder), c.offset)), 0);
        ASSERT_TRUE(store->playbackRequest());
        EXPECT_EQ(store->playbackRequest()->start, c.start);
        // This holds for the row without media as well: no segment names a source there, yet the
        // request still asks for the microphone.
        EXPECT_EQ(store->playbackRequest()->sourceID, "microphone");
        EXPECT_EQ(store->playbackRequest()->meetingID, idOf(folder));
    }
}

TEST_F(RecorderNavigation, TheReviewSequenceKeepsFinishedListedMeetingsOnceAndStepsOverGaps) {
    const fs::path a = addMeetingLasting("A", 10, 0);
    const fs::path b = addMeetingLasting("B", 10, -60);
    const fs::path c = addMeetingLasting("C", 10, -120);
    const fs::path e = addMeetingLasting("E", 10, -180);
    const fs::path f = addMeetingLasting("F", 10, -240);
    auto store = makeStore();
    Meeting recording = Archive::read(c);
    recording.state = SessionState::recording;
    Archive::save(recording, c);
    // C was finished when the store loaded it, so the change to recording on disk counts only
    // after this reload.
    reloadAndWait(*store);

    ArchiveEntry undated = row(*store, f);
    // Alters a copy of F for the shown list; the library keeps the real date. A date that is not a
    // number can't be ordered or compared equal to itself.
    undated.meeting.startedAt = Date{std::numeric_limits<double>::quiet_NaN()};
    // Seven rows should leave four meetings: the second B is a duplicate, C is still recording,
    // and the undated F is dropped. F's place after E shows that the dated row was the one kept,
    // since the undated one comes before E.
    const std::vector<ArchiveEntry> shown = {row(*store, a), row(*store, b), row(*store, b), row(*store, c),
                                             undated,        row(*store, e), row(*store, f)};
    store->openReview(row(*store, b), shown);

    EXPECT_EQ(store->selection(), idOf(b));
    EXPECT_EQ(sequenceIDs(*store), (std::vector<std::string>{idOf(a), idOf(b), idOf(e), idOf(f)}));
    ASSERT_TRUE(store->adjacentReviewEntry(ReviewMeetingDirection::previous));
    EXPECT_EQ(store->adjacentReviewEntry(ReviewMeetingDirection::previous)->id(), idOf(a));
    EXPECT_EQ(store->adjacentReviewEntry(ReviewMeetingDirection::next)->id(), idOf(e));

    // E goes to the Trash: the next step skips it.
    fs::create_directories(libraryRoot() / ".trash");
    // The folder is moved within the library, so E leaves the listed meetings while the sequence
    // was built with it.
    fs::rename(e, libraryRoot() / ".trash" / e.filename());
    reloadAndWait(*store);
    const ReviewMeetingSequence sequence = *store->reviewSequence();
    // The step is worked out against the meetings listed now: from B, the next is E by the
    // sequence, but E is gone, so F answers.
    EXPECT_EQ(store->adjacentReviewEntry(ReviewMeetingDirection::next)->id(), idOf(f));

    // A screen that shows an older sequence asks in vain.
    store->reviewAdjacent(ReviewMeetingDirection::next, Uuid::random(), idOf(b));
    // The random id doesn't match the current sequence, so the request is ignored even though it
    // names the right meeting.
    EXPECT_EQ(store->selection(), idOf(b));

    store->reviewAdjacent(ReviewMeetingDirection::next, sequence.id, idOf(b));
    EXPECT_EQ(store->selection(), idOf(f));
    ASSERT_TRUE(store->reviewSequence());
    // A step moves the current meeting inside the same sequence. The id has to survive, or the
    // screen's next request would look outdated and be ignored.
    EXPECT_EQ(store->reviewSequence()->id, sequence.id);
    EXPECT_EQ(store->reviewSequence()->currentID, idOf(f));
    // F is the last, and the sequence doesn't wrap round to A.
    EXPECT_FALSE(store->adjacentReviewEntry(ReviewMeetingDirection::next));

    // Opening a meeting that is not in the list gives no sequence.
    store->openReview(row(*store, a), std::vector<ArchiveEntry>{row(*store, f)});
    EXPECT_EQ(store->selection(), idOf(a));
    // A is opened all the same; the list holds just F, so there is nothing to step through from A
    // and the old sequence goes too.
    EXPECT_FALSE(store->reviewSequence());
}

// The recorder reads only a row's meeting id and a highlight's meeting,
// marker and offset.
MeetingDigest::Row digestRow(const std::string& meetingID) {
    MeetingDigest::Row row;
    row.meetingID = meetingID;
    return row;
}

MeetingDigest::Highlight digestHighlight(const std::string& meetingID, const std::string& markerID, double offset) {
    MeetingDigest::Highlight highlight;
    highlight.meetingID = meetingID;
    highlight.markerID = markerID;
    highlight.offset = offset;
    return highlight;
}

TEST_F(RecorderNavigation, ADigestHighlightOpensTheMeetingTheMomentAndItsPlayback) {
    const fs::path a = addMeetingLasting("A", 100, 0);
    const fs::path b = addMeetingLasting("B", 100, -60);
    auto store = makeStore();
    MeetingDigest digest;
    // B comes before A on purpose: the sequence is expected in the digest's order. The middle row
    // has no meeting in the library and must fall out, which leaves two of three.
    digest.meetings = {digestRow(idOf(b)), digestRow("NOT-LISTED"), digestRow(idOf(a))};

    EXPECT_EQ(store->digestReviewEntries(digest).size(), 2u);
    store->openDigestHighlight(digestHighlight("NOT-LISTED", "M1", 30), digest);
    // A highlight whose meeting isn't listed opens nothing, although the same digest holds two
    // meetings that could be opened.
    EXPECT_FALSE(store->selection());

    store->openDigestHighlight(digestHighlight(idOf(a), "M1", 30), digest);
    EXPECT_EQ(store->selection(), idOf(a));
    EXPECT_EQ(sequenceIDs(*store), (std::vector<std::string>{idOf(b), idOf(a)}));
    ASSERT_TRUE(store->momentReviewRequest());
    // The marker id is passed on as the highlight gave it; the meeting on disk has no marker
    // written by this test.
    EXPECT_EQ(store->momentReviewRequest()->markerID, "M1");
    ASSERT_TRUE(store->playbackRequest());
    EXPECT_EQ(store->playbackRequest()->sourceID, "microphone");
    EXPECT_EQ(store->playbackRequest()->start, 20); // ten seconds of context
}

TEST_F(RecorderNavigation, ADigestMeetingOpensWithTheDigestsListedMeetingsAsItsSequence) {
    const fs::path a = addMeetingLasting("A", 100, 0);
    const fs::path b = addMeetingLasting("B", 100, -60);
    auto store = makeStore();
    MeetingDigest digest;
    digest.meetings = {digestRow(idOf(b)), digestRow("NOT-LISTED"), digestRow(idOf(a))};

    store->openDigestMeeting("NOT-LISTED", digest);
    EXPECT_FALSE(store->selection());

    store->openDigestMeeting(idOf(b), digest);
    EXPECT_EQ(store->selection(), idOf(b));
    EXPECT_EQ(sequenceIDs(*store), (std::vector<std::string>{idOf(b), idOf(a)}));
    // Opening a whole meeting gives it the same sequence as a highlight would, but points to no
    // moment in it.
    EXPECT_FALSE(store->momentReviewRequest());
}

TEST_F(RecorderNavigation, SelectingAnotherMeetingDropsTheSequenceAndTheMomentRequest) {
    const fs::path a = addMeetingLasting("A", 100, 0);
    const fs::path b = addMeetingLasting("B", 100, -60);
    auto store = makeStore();
    store->openReview(row(*store, a), std::vector<ArchiveEntry>{row(*store, a), row(*store, b)});
    // The moment request is set by hand, so that both it and the sequence are present before the
    // selection is cleared.
    store->setMomentReviewRequest(MomentReviewRequest{Uuid::random(), idOf(a), "M1"});
    ASSERT_TRUE(store->reviewSequence());

    store->select(std::nullopt);
    EXPECT_FALSE(store->reviewSequence());
    EXPECT_FALSE(store->momentReviewRequest());
    EXPECT_FALSE(store->archivePresented()); // selecting nothing leaves the screen as it was

    const PlaybackRequest request = PlaybackRequest::make(idOf(a), "microphone", 3);
    store->setPlaybackRequest(request);
    // Counting starts after the first request is set, so that change isn't included.
    countChanges(*store);
    store->setPlaybackRequest(request);
    // Setting the very same request again is no change, so observers aren't told twice.
    EXPECT_EQ(changes, 0);
    store->setPlaybackRequest(PlaybackRequest::make(idOf(a), "microphone", 3));
    // Same meeting, source and start, yet it counts as a change: each made request is distinct
    // from the last, so asking for the same moment again still reaches the player.
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace mirvak::test
