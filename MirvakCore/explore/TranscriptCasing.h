#pragma once

#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class EnglishWordList;
class WordTagger;
struct TranscriptDocument;

// Writes the passages of the on-device recogniser, which hears lower-case
// words without punctuation, as a person writes sentences, so that what
// users read, search, quote and export, and what Explore reads names
// from, looks like any other transcript:
// - the passage starts with a capital letter and ends with "?" when the
//   question ledger reads it as a question where the speaker's turn ends
//   (QuestionLedger::form), else
//   with "."; a passage that already ends in . ? ! or … keeps its mark;
// - "i" and its contractions are "I", "I'm", "I'll" …;
// - a word the English word list holds only with capitals is written so
//   ("alice" → "Alice", "berlin's" → "Berlin's", "nasa" → "NASA"); one it
//   holds both as an acronym and as a name ("isis": "ISIS" and "Isis") is
//   the name where `isNameHere` reads one for a word with no ordinary
//   reading ("so isis can you …" → "So Isis can you …?"), else the
//   acronym;
// - a word of a name the library knows (`names`) is written as the library
//   writes it, unless it is also an ordinary English word;
// - a word that is both a name and an ordinary word ("bob", "mark", "may",
//   "will", "pascal" beside "Pascal" and "PASCAL") is decided by
//   `isNameHere`, written as the list writes the name, and once read as a
//   person's name it is one wherever `isNameHere` takes a name the library
//   knows, in the same passages (`apply`, `passage`);
// - a word the list holds in no form ("deepak") is a name where
//   `isNameHere` reads one ("thanks deepak" → "Thanks Deepak"), and then
//   also everywhere else in the same passages (`apply`, `passage`): it has
//   no ordinary reading that could stand elsewhere.
// Words that already hold a capital are left as they are, so a passage
// written once comes out the same when written again.
//
// One casing serves one thread at a time: the English analyser it asks
// whether a name is a place or an organisation keeps state between calls.
class TranscriptCasing {
public:
    // `words` must outlive the casing. `names` are people's names as the
    // library writes them ("Bob Smith", "carol"); each word of two letters
    // or more counts.
    TranscriptCasing(const EnglishWordList& words, const std::vector<std::string>& names);

    // One passage written out; blank text stays as it is.
    std::string passage(std::string_view text) const;
    // Every utterance's text written out; a name the word list does not
    // know, read as a name in one utterance, is written so in all.
    void apply(std::vector<TranscriptUtterance>& utterances) const;

    // Whether the ambiguous word at `index` of the lower-case `words` of a
    // passage is used as a name (`known`: the library knows a person of
    // that name; `names`: which of the other words are written as names;
    // `placeOrOrganization`: the English analyser reads the capitalised
    // word only as a place or an organisation, such as "Google";
    // `unlisted`: the word has no ordinary reading, as one the word list
    // holds in no form, or only as an acronym and a name; `proper`: the
    // list holds it as an ordinary word and as a name, "mark" and "Mark";
    // `measure`: it is the plural of an ordinary word, "miles";
    // `described`: the word before describes it or names what it is the
    // verb of, as the analyser reads them, "a real bargain hunter", "sales
    // rose by").
    // A place
    // or an organisation is a name unless a pronoun or a modal comes first
    // ("we google it"). Any other word, in this order:
    // 0. right after a greeting or thanks of any length
    //    (SpokenAddress::openerLength read wherever it stands: "thanks
    //    bob", "hi may", "thank you so much hunter") it is a name, unless it
    //    goes on with the thanks ("thanks guys"); a word of the thanks
    //    itself ("so" of "thank you so much") is none;
    // 1. after a determiner, a pronoun or a modal ("the mark", "I will",
    //    "we bill") it is the ordinary word;
    // 1a. a word with an ordinary reading (not `unlisted`) that is no
    //    possessive and that no address below puts as a name is the
    //    ordinary word after a number or a quantifier ("two miles", "four
    //    miles", "many miles", "all hope", but "that is all penny"), after
    //    a subject and a word such as "all", "really" or "both" ("we all
    //    hope so", "they both mark it"), and, as a `measure`, after a verb
    //    of motion, with or without "for", or before "away", "apart" …
    //    ("drove for miles", "walked miles", "miles away", but "a question
    //    for miles"); after "hi all", "thank you both" … it is a name where
    //    the speaker then asks something, lists another name or stops ("hi
    //    all mark can you …", "thank you both gene and marcus", but "hi all
    //    hope you are well"); before "is" or "was" it is a name only where
    //    what follows (past "not", "still" …) is a place or a state of a
    //    person, an "-ing" form or what a person is in a team ("miles is
    //    here", "miles was joining", "hunter is our designer", "sterling
    //    was the lead"), or where it is the object of "for", "from",
    //    "with", "by", "about" or of a "to" that something is sent to
    //    ("the plan for gene is fine"), else it is what something is said
    //    of ("hope is not a plan", "sterling is low") unless "ask", "tell"
    //    … comes first;
    // 2. it is a name when it is said to or about somebody: where an
    //    address puts a name when it is no
    //    function word and is `unlisted` or `known` with no object or "be"
    //    after it, or is `proper` and the address asks something
    //    (SpokenAddress::speaksTo: "so mark can you …", but "so mark the
    //    date") (SpokenAddress::length: after an opening word such as
    //    "okay", "so", "well", "right" or "all right" where the speaker
    //    starts, "so deepak what …", or as the second of two names after an
    //    opener, "thanks bob deepak can you …"), as a possessive
    //    ("bob's"), and for a month after "in", "since", "until" … or before
    //    a day ("in may", "may fifth"); a function word that is also a name
    //    ("will") only so, or when it is `known` where no modal stands: after
    //    "for", "from", "with", "to" …, before "is" or "was", or ending a
    //    list of names or what a closing "all" ends ("the plan for will",
    //    "will is on leave", "marcus and will", "that is all will"), and
    //    never where it is `described` ("free will"); for other words also
    //    after "ask", "tell", "meet" …,
    //    before "said", "thinks", "here" …, or joined by "and" or "or" to a
    //    name, or next to a name when the library knows it ("alice and
    //    bob", "bob smith"); and a word the word list holds in no form
    //    (`unlisted`) also after "this is", "I'm" or "I am" when it is no
    //    "-ing" form ("this is deepak", but "I'm onboarding");
    // 3. else it is a name when the library knows that person (or this
    //    transcript read it as a name elsewhere), it is no function word,
    //    and it stands where a name stands: "this is" before it, or no
    //    form of "be", "have", a verb such as "turned" or "seems", nor
    //    "let's" ("is crystal clear", "to be frank", "turned amber", "we
    //    have faith", "let's chase up"), and it does not describe the next word
    //    (`describes`: a noun or an adjective, "ginger tea") nor is
    //    `described`, nor follows "in" ("pay them in sterling", but "loop in
    //    gene"); after "to"
    //    only where a verb of sending or saying comes up to eight words
    //    before ("send the notes to chase this afternoon", but "we need to
    //    chase it"); before an object or "be" only after a verb of giving
    //    or a preposition such as "from" or "with" ("gave chase the
    //    numbers", but "bill them");
    // 4. else it is the ordinary word.
    static bool isNameHere(const std::vector<std::string>& words, std::size_t index, bool known,
                           const std::vector<bool>& names, bool placeOrOrganization = false,
                           bool unlisted = false, bool proper = false, bool describes = false,
                           bool measure = false, bool described = false);

    // Whether the English word list holds `word` (lower case, perhaps with
    // a possessive "'s") in no form, neither itself nor its base, and it is
    // a word of two letters or more and nothing else that is no function
    // word: a word the casing may take for a name the list does not know.
    static bool isUnlisted(const EnglishWordList& words, std::string_view word);
    // Whether `written` is how the casing writes a name the English word
    // list also holds as an ordinary word, a month left out: "Mark",
    // "Will", "Pascal" (not "PASCAL"), not "May".
    static bool writesNameBesideWord(const EnglishWordList& words, std::string_view written);
    // Which words of a written passage are people's names the word list
    // does not know as names only, read as the casing reads them: written
    // with a capital (not all capitals), unlisted or written as the name
    // the list holds beside an acronym ("Ira" beside "IRA") or beside an
    // ordinary word ("Pascal" beside "pascal", months left out), and
    // standing where `isNameHere` reads a name (the latter as `proper`). `written` are the passage's words as written, `initial` whether
    // each begins a sentence (a capital there names nobody by itself).
    // Explore reads the names of transcripts so.
    static std::vector<bool> unlistedNames(const EnglishWordList& words, const std::vector<std::string>& written,
                                           const std::vector<bool>& initial);

    // The names the word list does not know that the passages of
    // `revisions` read as names (`unlistedNames`), as they write them,
    // without a possessive.
    static std::vector<std::string> unlistedNamesRead(const std::vector<TranscriptDocument>& revisions);
    // Writes `names` into passages the casing wrote before it knew them:
    // each word the word list holds in no form (`isUnlisted`), written all
    // in lower case, that is a word of `names` (with a possessive "'s", and
    // at the end of a passage before its closing mark) is written as the
    // name, as the casing writes a name it knows wherever it stands ("We
    // still stefano about it." → "We still Stefano about it."); a word of
    // `names` that the list also holds as an ordinary word and as a name
    // ("chase" and "Chase") is written so only where `isNameHere` takes a
    // name the library knows ("We sent it to chase on Monday." → "… to
    // Chase on Monday.", but "Let's chase up the order."). Nothing else
    // changes, not even a word next to the name, so writing again changes
    // nothing. Returns whether a passage changed.
    static bool writeNames(const EnglishWordList& words, const std::vector<std::string>& names,
                           std::vector<TranscriptUtterance>& utterances);

    // The people the library knows, as its own files write their names:
    // the attendees of the calendar events linked to `meeting` and to
    // `others` (rooms and resources left out), the names the user gave
    // their speakers (speaker-profiles.json), the speakers of `meeting`'s
    // own transcripts that name one person, and the names the word list
    // does not know that those transcripts read as names
    // (`unlistedNames`), so that a name read in one track of a meeting is
    // written so in all. A file that cannot be read adds nothing; never
    // fails.
    static std::vector<std::string> libraryNames(const std::filesystem::path& meeting,
                                                 const std::vector<std::filesystem::path>& others);
    // The casing of a meeting folder, with the system's word list and the
    // names of the meeting and of the other meetings of its library (the
    // folder's root four levels up, where the library puts it). Never
    // fails: where the library cannot be listed only the meeting's own
    // names count.
    static TranscriptCasing forMeeting(const std::filesystem::path& meeting);

private:
    using NameSet = std::set<std::string, std::less<>>;
    // The passage written out, with the folded words of `heard` taken as
    // names the library knows; the unlisted words it read as names are
    // added to `found` when given.
    std::string write(std::string_view text, const NameSet& heard, NameSet* found) const;

    const EnglishWordList* words_;
    std::shared_ptr<WordTagger> analyser_;
    // Folded name word to the library's spelling.
    std::map<std::string, std::string, std::less<>> names_;
};

} // namespace mirvak
