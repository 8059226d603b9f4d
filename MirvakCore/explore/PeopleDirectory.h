#pragma once

#include "MirvakCore/explore/ExploreBoardParts.h"
#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreEntityIndex.h"
#include "MirvakCore/explore/ExplorePerson.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The people the user meets: everyone who spoke in a meeting, was invited
// to it or is talked about often enough, merged across the corpus under
// folded names. Pure functions over values; any thread may call them. The
// word lists are folded constants built once, thread-safely, on first use.
//
// Keys are KeywordTrackers::fold of a name, nothing trimmed; the first word
// of a key is its first piece between spaces. Word counts count the pieces
// between white space (line breaks included).
namespace PeopleDirectory {

// The 20 greetings and thanks that never make a person's best line.
const std::set<std::string, std::less<>>& greetings();
// The 11 words of meeting rooms, calendar resources and note-taking bots,
// in order.
const std::vector<std::string>& resourceWords();

// Whether a folded attendee name is a room, a resource or a bot: it holds
// one of the resource words as a whole word or phrase
// (KeywordTrackers::containsWholeWord), so "sala azul" and "room 4" are
// resources but "rosalia" and "broomfield" are people.
bool isResourceName(std::string_view folded);

// The first piece of `key` between spaces; empty when it has none.
std::string_view firstWord(std::string_view key);

// The speakers of one meeting: its utterances that are not the user's own
// and whose label is no placeholder (ExploreCorpusLoader::
// isPlaceholderSpeaker), gathered under their folded labels in order of
// their first utterance. Each speaker's best line is the first of its
// longest lines of 6 words or more that is no greeting once folded and
// trimmed of punctuation, spaces and tabs.
std::vector<ExploreBoardParts::Speaker> meetingSpeakers(const ExploreMeeting& meeting);

// The moments of whole utterances (ExploreMoment::of with `title`) the
// directory may hand out for one meeting, made in one block, by ascending
// utterance: each speaker's best line and the first three sightings of each
// spelling of a person among the meeting's entities. These hold a person's
// first three mentions in the meeting whenever the person was seen as a
// person there; `build` makes any other moment it needs itself.
std::vector<ExploreBoardParts::LineMoment> lineMoments(const ExploreMeeting& meeting, const SharedText& title,
                                                       const std::vector<ExploreBoardParts::Speaker>& speakers);

// The attendees of one meeting that name somebody: the name trimmed of
// white space and line breaks, or, when that is empty, the part of the
// address before its first "@" (its first non-empty piece); attendees with
// neither are left out.
std::vector<ExploreBoardParts::Attendee> meetingAttendees(const ExploreMeeting& meeting);

// The people of the corpus, ordered by more appearances, then more recent
// last appearance, then name and key in code-point order:
// 1. per meeting in corpus order, its speakers (roles spoke, the talk, the
//    lines, the best line), then its attendees (role attended; rooms and
//    bots left out); a key is named after its first speaker label or
//    attendee and takes the first e-mail address seen;
// 2. the index's people (`entities`, or the index of the corpus when null)
//    with their mentions; a name not already collected needs mentions in 2
//    meetings or 3 mentions in all. A name of two words is one person only
//    when a speaker or an attendee of any meeting has that name, or when
//    its second word never stands alone: it is no key of one word of a
//    speaker, an attendee, `selfNames`, or a person or a term (a
//    capitalised word within a sentence) of the index, and no such key of
//    several words of a speaker, an attendee or `selfNames` begins with
//    it. Otherwise it is two names said one after the other ("thanks
//    Stefano Margaret can you …"): its first word, as a key of its own, is
//    mentioned wherever the name is, and so is its second unless that
//    stands alone as a term only ("margaret will order" heard as "Margaret
//    Willard", "Willard" elsewhere a term); such a key is named by its own
//    entry's spelling, else by that of the word in the name;
// 3. a key of one word with exactly one collected key of several words
//    beginning with it is merged into that one when that one is the name
//    of a speaker or an attendee of any meeting;
// 4. per person: appearances newest first, their talk share, a line, the
//    terms (by inverse document frequency) of the meetings' utterances the
//    person spoke or that are next to a mention, without those holding the
//    first name, the first three mentions per meeting, the open action
//    items whose (assigned) owner is the key or begins with the first
//    name, the lower median of the gaps over an hour between meetings.
// A key (or its first word) in `selfNames`, folded like keys, never makes a
// person. A negative `termLimit` counts as 0. Meetings bring their prepared
// parts; one put together field by field is read here. Lines and mentions
// are the moments the meetings' parts made (lineMoments), shared; any
// other is made here. Like every prepared part, they are those of the
// meeting as it was made: a meeting that changes is made again. Never fails.
std::vector<ExplorePerson> build(const ExploreCorpus& corpus, const ExploreEntityIndex* entities,
                                 const std::set<std::string, std::less<>>& selfNames, std::int64_t termLimit);

} // namespace PeopleDirectory

} // namespace mirvak
