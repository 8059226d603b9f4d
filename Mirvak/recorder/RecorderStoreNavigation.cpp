// The selection and what follows from it: when it may move, opening a
// meeting with a previous/next order, stepping along it, deep links, and
// the playback and moment requests for the review screen.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/MeetingIdentity.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace mirvak {
namespace {

// Uses Unicode case folding, which does not depend on the locale: "ABC" equals "abc".
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return icu::UnicodeString::fromUTF8(a).caseCompare(icu::UnicodeString::fromUTF8(b), U_FOLD_CASE_DEFAULT) == 0;
}

// The index points into `entries`, so it must not be used after that vector changes or is
// destroyed.
std::unordered_map<std::string, const ArchiveEntry*> indexByID(const std::vector<ArchiveEntry>& entries) {
    std::unordered_map<std::string, const ArchiveEntry*> index;
    for (const ArchiveEntry& entry : entries) {
        index.emplace(entry.id(), &entry); // the first row of each id wins
    }
    return index;
}

} // namespace

// Any pending change to a meeting or collection holds the selection, as does a note in progress on
// the selected meeting. Without a selection there is no note to protect.
bool RecorderStore::canChangeSelection() const {
    if (isRecording() || isQuitting_ || collectionMutationPending_ || isTrashingMeeting_ || isRenamingMeeting_
        || restoringMeetingID_ || pendingRenameEntry_ || pendingNewCollectionEntry_ || pendingTrashEntry_) {
        return false;
    }
    return !(selection_ && hasNoteInProgress(*selection_));
}

// Clears what an earlier review left behind, so that it cannot act on the next meeting. The
// generation moves on even when there is no task to cancel.
void RecorderStore::clearReviewRequests() {
    if (savedNoteOpenTask_) {
        savedNoteOpenTask_->cancel();
        savedNoteOpenTask_.reset();
    }
    ++savedNoteOpenGeneration_;
    setPlaybackRequest(std::nullopt);
    setMomentReviewRequest(std::nullopt);
}

// Checks only for a recording. Callers that must respect the other holds on the selection ask
// canChangeSelection first, as handleDeepLink does.
void RecorderStore::showArchive() {
    if (isRecording()) {
        return;
    }
    setSelection(std::nullopt);
    setPlaybackRequest(std::nullopt);
    setArchivePresented(true);
    onboarding_->dismiss();
    refreshSearch();
}

// Opens a meeting if the selection may move and the row still matches the entry given. It returns
// nothing when it declines, so callers compare selection_ afterwards.
void RecorderStore::openReview(const ArchiveEntry& entry, std::optional<std::vector<ArchiveEntry>> sequence) {
    if (!canChangeSelection()) {
        return;
    }
    const ArchiveEntry* found = firstRowWithID(entry.id());
    // `entry` may be an older copy; an id found in the list is not enough if the rest of its
    // identity has changed.
    if (!found || !ReviewMeetingSequence::Identity::of(entry).matches(*found)) {
        return;
    }
    // Copied because `found` points into the list, which the steps below must not depend on.
    const ArchiveEntry row = *found;
    clearReviewRequests();
    setReviewSequence(std::nullopt);
    if (sequence && isFinishedRecording(row)) {
        std::vector<ReviewMeetingSequence::Identity> meetings;
        std::unordered_set<std::string> kept;
        for (const ArchiveEntry& candidate : *sequence) {
            // The id is inserted last, so an unfinished or undated row does not use it up. A
            // finished, A again, B unfinished and C finished give the order A, C.
            if (isFinishedRecording(candidate) && std::isfinite(candidate.meeting.startedAt.secondsSince1970)
                && kept.insert(candidate.id()).second) {
                meetings.push_back(ReviewMeetingSequence::Identity::of(candidate));
            }
        }
        const bool rowInList = std::any_of(meetings.begin(), meetings.end(),
                                           [&](const ReviewMeetingSequence::Identity& identity) {
                                               return identity.matches(row);
                                           });
        // If the opened meeting is not in the order, the review opens without previous and next.
        if (rowInList) {
            // The new random id lets reviewAdjacent recognise requests that belong to an earlier
            // order.
            setReviewSequence(ReviewMeetingSequence{Uuid::random(), std::move(meetings), row.id()});
        }
    }
    select(row.id());
}

// Looks for the nearest meeting in the given direction that is still listed, unchanged and
// finished. The result is empty when the sequence no longer belongs to the selection.
std::optional<ArchiveEntry> RecorderStore::adjacentReviewEntry(ReviewMeetingDirection direction) const {
    if (!canChangeSelection() || archivePresented_ || !reviewSequence_ || reviewSequence_->currentID != selection_) {
        return std::nullopt;
    }
    const auto& meetings = reviewSequence_->meetings;
    const auto current = std::find_if(meetings.begin(), meetings.end(), [this](const auto& identity) {
        return identity.id == reviewSequence_->currentID;
    });
    if (current == meetings.end()) {
        return std::nullopt;
    }
    const auto index = indexByID(entries_);
    const auto listed = index.find(current->id);
    // The current meeting must itself still be valid before its neighbours are considered.
    if (listed == index.end() || !current->matches(*listed->second) || !isFinishedRecording(*listed->second)) {
        return std::nullopt;
    }
    const std::ptrdiff_t step = direction == ReviewMeetingDirection::next ? 1 : -1;
    const auto size = static_cast<std::ptrdiff_t>(meetings.size());
    // Rows that have gone or changed are stepped over. In A, B, C, D with B current and C deleted,
    // next tries 2, then returns D at 3; previous returns A at 0. The index is signed because
    // stepping back from 0 gives -1, which ends the loop.
    for (std::ptrdiff_t i = (current - meetings.begin()) + step; i >= 0 && i < size; i += step) {
        const auto& identity = meetings[static_cast<std::size_t>(i)];
        const auto row = index.find(identity.id);
        if (row != index.end() && identity.matches(*row->second) && isFinishedRecording(*row->second)) {
            return *row->second;
        }
    }
    return std::nullopt;
}

// The caller passes the sequence and meeting its screen was showing. If two quick requests both
// name B, the first moves on to C and the second is refused instead of skipping a meeting.
void RecorderStore::reviewAdjacent(ReviewMeetingDirection direction, const Uuid& sequenceID,
                                   const std::string& currentID) {
    if (!reviewSequence_ || reviewSequence_->id != sequenceID || reviewSequence_->currentID != currentID
        || selection_ != currentID) {
        return; // a screen that shows an older sequence
    }
    const auto neighbour = adjacentReviewEntry(direction);
    if (!neighbour) {
        return;
    }
    clearReviewRequests();
    // Only the current id changes. The sequence id and order stay, so the screen can keep stepping
    // through the same list.
    ReviewMeetingSequence moved = *reviewSequence_;
    moved.currentID = neighbour->id();
    setReviewSequence(std::move(moved));
    select(neighbour->id());
}

// Returns a code for the outcome. A recording has its own code, while quitting and a held
// selection share deepLinkNotNow.
int RecorderStore::handleDeepLink(const MirvakDeepLink& link) {
    if (isRecording()) {
        return deepLinkRecording;
    }
    if (isQuitting_) {
        return deepLinkNotNow;
    }
    switch (link.kind()) {
    case MirvakDeepLink::Kind::meeting: {
        // An exact match is preferred; ignoring case is only a second try, so an id that differs
        // only in case cannot take precedence.
        const ArchiveEntry* found = firstRowWithID(link.id());
        if (!found) {
            const auto row = std::find_if(entries_.begin(), entries_.end(), [&](const ArchiveEntry& entry) {
                return equalIgnoringCase(entry.id(), link.id());
            });
            found = row == entries_.end() ? nullptr : &*row;
        }
        // Tested before canChangeSelection, so an unknown meeting is reported as such even while
        // the selection is held.
        if (!found) {
            return deepLinkMeetingNotListed;
        }
        if (!canChangeSelection()) {
            return deepLinkNotNow;
        }
        const ArchiveEntry row = *found;
        openReview(row);
        // openReview may have declined without saying so; the selection shows whether it did.
        if (selection_ != row.id()) {
            return deepLinkNotNow;
        }
        if (link.offset()) {
            double start = *link.offset();
            // Keeps the start inside the recording: with 90 seconds recorded, 120 becomes 90 and
            // -5 becomes 0. A duration of 0 sets no upper limit, so the offset is kept.
            if (row.durationSeconds > 0 && row.durationSeconds < start) {
                start = row.durationSeconds;
            }
            if (start < 0) {
                start = 0;
            }
            // Must follow openReview, which clears any playback request.
            setPlaybackRequest(PlaybackRequest::make(row.id(), row.meeting.primaryMic.value_or(""), start));
        }
        return deepLinkApplied;
    }
    case MirvakDeepLink::Kind::search:
        // Needed here because showArchive itself would go ahead while a rename or deletion is
        // pending.
        if (!canChangeSelection()) {
            return deepLinkNotNow;
        }
        setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::meetings));
        showArchive();
        scheduleSearch(true);
        loadOrganization();
        setSearch(link.query());
        return deepLinkApplied;
    case MirvakDeepLink::Kind::newRecording:
        if (!canChangeSelection()) {
            return deepLinkNotNow;
        }
        setSelection(std::nullopt);
        setArchivePresented(false);
        onboarding_->dismiss();
        return deepLinkApplied;
    case MirvakDeepLink::Kind::browse:
        if (!canChangeSelection()) {
            return deepLinkNotNow;
        }
        setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::meetings));
        showArchive();
        scheduleSearch(true);
        loadOrganization();
        return deepLinkApplied;
    }
    return deepLinkNotNow;
}

// Keeps the digest's order and leaves out meetings no longer listed. Repeated meetings are dropped
// later, in openReview.
std::vector<ArchiveEntry> RecorderStore::digestReviewEntries(const MeetingDigest& digest) const {
    const auto index = indexByID(entries_);
    std::vector<ArchiveEntry> rows;
    for (const MeetingDigest::Row& meeting : digest.meetings) {
        if (const auto row = index.find(meeting.meetingID); row != index.end()) {
            rows.push_back(*row->second);
        }
    }
    return rows;
}

// Previous and next then step through the digest's meetings. A meeting no longer listed is
// ignored.
void RecorderStore::openDigestMeeting(const std::string& meetingID, const MeetingDigest& digest) {
    if (const ArchiveEntry* row = firstRowWithID(meetingID)) {
        openReview(ArchiveEntry(*row), digestReviewEntries(digest));
    }
}

// Opens the meeting as openDigestMeeting does, then asks the review to show the marker and play
// from it.
void RecorderStore::openDigestHighlight(const MeetingDigest::Highlight& highlight, const MeetingDigest& digest) {
    const ArchiveEntry* found = firstRowWithID(highlight.meetingID);
    if (!found) {
        return;
    }
    const ArchiveEntry row = *found;
    openReview(row, digestReviewEntries(digest));
    // If the review did not open, the requests below would be left for a meeting that is not on
    // screen.
    if (selection_ != row.id() || archivePresented_) {
        return;
    }
    // Only the marker's id and offset are known from the digest; its texts are left empty.
    const MomentMarker marker{highlight.markerID, highlight.offset, "", ""};
    const MomentPlayback playback =
        environment_.momentPlayback(marker, row.meeting, row.meeting.primaryMic.value_or(""));
    // Both requests come after openReview, which would have cleared them. Source and start are
    // those momentPlayback chose, not the highlight's raw offset.
    setMomentReviewRequest(MomentReviewRequest{Uuid::random(), row.id(), highlight.markerID});
    setPlaybackRequest(PlaybackRequest::make(row.id(), playback.sourceID, playback.start));
}

} // namespace mirvak
