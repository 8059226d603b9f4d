#include "MirvakCore/explore/TranscriptCasing.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/StopWords.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/explore/PeopleDirectory.h"
#include "MirvakCore/explore/QuestionLedger.h"
#include "MirvakCore/explore/SpokenAddress.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/WordTagger.h"
#include "MirvakCore/processing/SpeakerProfileAppearance.h"
#include "MirvakCore/processing/SpeakerReview.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

using Words = std::set<std::string_view, std::less<>>;

// Words after which a name-like word is the ordinary one: determiners,
// possessives, pronouns and modals ("the mark", "I will", "we bill").
const Words ordinaryBefore{"a", "an", "the", "this", "that", "these", "those", "my", "your",
                           "our", "their", "his", "her", "its", "some", "any", "no", "every",
                           "each", "another", "which", "whose", "i", "you", "we", "they", "he",
                           "she", "it", "there", "will", "would", "can", "could", "should", "must",
                           "may", "might", "shall", "do", "does", "did", "don't", "doesn't", "didn't",
                           "not", "won't", "can't", "i'll", "we'll", "you'll", "they'll"};
// Words after which a place or an organisation is the ordinary word, a
// verb ("we google it").
const Words verbBefore{"i", "you", "we", "they", "he", "she", "it", "will",
                       "would", "can", "could", "should", "must", "may", "might", "shall",
                       "don't", "didn't", "doesn't", "just", "please",
                       "i'll", "we'll", "you'll", "they'll", "not", "won't", "can't"};
// Words that show the next one is somebody spoken of, when that one is no
// function word.
const Words personBefore{"ask", "asked", "asking", "tell", "told", "telling", "meet",
                         "met", "ping", "pinged", "email", "emailed", "cc", "thank"};
// Words after a person's name: what the person says or will do.
const Words personAfter{"said", "says", "asked", "asks", "mentioned", "thinks", "thought",
                        "suggested", "agreed", "wrote", "wants", "wanted", "here"};
// Words before a month.
const Words monthBefore{"in", "since", "until", "till", "early", "late", "mid", "of", "next", "last", "by"};
const Words months{"january", "february", "march", "april", "may", "june",
                   "july", "august", "september", "october", "november", "december"};
// Words of a day of the month.
const Words days{"first", "second", "third", "fourth", "fifth", "sixth", "seventh",
                 "eighth", "ninth", "tenth", "eleventh", "twelfth", "thirteenth", "fourteenth",
                 "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth", "twentieth", "twenty",
                 "thirtieth", "thirty", "1st", "2nd", "3rd"};
// Words after which a known name-like word is the ordinary one: its object
// or a verb that follows a modal ("bill them", "will be").
const Words ordinaryAfter{"be", "been", "being", "have", "has", "not", "you", "we", "they", "i",
                          "he", "she", "it", "the", "a", "an", "this", "that", "them", "us",
                          "me", "him", "her", "those", "these", "my", "our", "your", "their"};

// Words after which a word says what something is or becomes, what
// somebody has, or is the verb of a suggestion: a known name that is also
// a word is the word there ("the plan is crystal clear", "to be frank",
// "the light turned amber", "we have faith in it", "let's chase up the
// order").
const Words predicateBefore{"am", "is", "are", "was", "were", "be", "been", "being",
                            "become", "becomes", "became", "seem", "seems", "seemed", "turn", "turns",
                            "turned", "look", "looks", "looked", "sound", "sounds", "sounded", "remain",
                            "remains", "remained", "stay", "stays", "stayed", "have", "has", "had",
                            "having", "let's", "lets", "let"};
// Numbers and quantifiers: what follows them is counted or measured, an
// ordinary word and nobody ("two miles away", "many miles", "all hope").
// "four" is also how the recogniser hears "for" before a number.
const Words numberWords{"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
                        "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
                        "eighteen", "nineteen", "twenty", "thirty", "forty", "fifty", "sixty", "seventy",
                        "eighty", "ninety", "hundred", "hundreds", "thousand", "thousands", "million",
                        "millions", "dozen", "dozens"};
const Words countBefore = [] {
    Words words = numberWords;
    words.insert({"couple", "half", "many", "few", "several", "all", "more", "most", "fewer", "less", "much",
                  "enough", "countless", "numerous"});
    return words;
}();
// Subjects, and the words that may stand between a subject and its verb:
// after "we all", "i really", "they both" a word that is also a verb is
// the verb ("we all hope so", "they both mark it").
const Words subjects{"i", "you", "we", "they", "he", "she", "it", "people", "everyone", "everybody"};
const Words betweenSubjectAndVerb{"all", "both", "also", "still", "just", "really", "only", "never",
                                  "always", "often", "sometimes", "usually", "truly", "certainly",
                                  "definitely", "probably", "each", "already", "even", "actually",
                                  "do", "did", "does"};
// After "is" or "was" a word-name is somebody only where what follows
// says where a person is or what a person does ("mark is here", "miles was
// joining"); elsewhere it is said of something ("hope is not a plan").
// Words that may come first are passed over.
const Words afterIsPassed{"not", "still", "also", "just", "now", "really", "always", "never", "already",
                          "probably", "definitely", "currently", "actually", "usually", "often"};
const Words personState{"here", "there", "away", "out", "back", "late", "early", "busy", "sick",
                        "ill", "off", "available", "free", "around", "online", "offline", "on",
                        "in", "at", "with", "from", "right"};
// Verbs of motion, after which a plural word is a distance ("we walked
// miles to get there", "we drove for miles"). Verbs that also carry
// somebody ("move", "bring", "take") are not among them.
const Words motionBefore{"walk", "walks", "walked", "walking", "drive", "drives", "drove", "driven",
                         "driving", "run", "runs", "ran", "running", "ride", "rides", "rode", "riding",
                         "cycle", "cycled", "cycling", "hike", "hiked", "hiking", "swim", "swam",
                         "swimming", "fly", "flew", "flown", "flying", "travel", "travelled", "traveled",
                         "travelling", "traveling", "jog", "jogged", "jogging", "went", "gone", "commute",
                         "commuted", "trek", "trekked", "sail", "sailed", "row", "rowed", "march", "marched",
                         "stretch", "stretches", "stretched"};
// Words after a plural that make it a distance ("miles away", "miles
// apart", "miles long").
const Words measureAfter{"away", "apart", "ahead", "behind", "long", "wide", "high", "deep",
                         "further", "farther", "beyond", "per"};
// Verbs whose "to" leads to somebody something goes to or is said to
// ("send the notes to chase", "we talked to frank"): without one, "to"
// before a word that is also a verb makes it the verb ("we need to chase
// up the order").
const Words toSomebody{"send", "sends", "sent", "sending", "give", "gives", "gave", "given", "giving",
                       "pass", "passed", "hand", "handed", "forward", "forwarded", "mail", "mailed",
                       "email", "emailed", "write", "writes", "wrote", "written", "talk", "talks",
                       "talked", "talking", "speak", "speaks", "spoke", "say", "said", "explain",
                       "explained", "introduce", "introduced", "report", "reported", "reply", "replied",
                       "show", "showed", "shown", "deliver", "delivered", "return", "returned", "sell",
                       "sold", "offer", "offered", "present", "presented", "mention", "mentioned", "listen",
                       "listened", "belongs", "belonged"};
// Verbs and prepositions after which a name stands before an object or a
// pronoun as the one something is given to or comes from ("gave chase the
// numbers", "from frank this week").
const Words beforeRecipient{"give", "gives", "gave", "giving", "send", "sends", "sent", "sending", "show",
                            "showed", "tell", "told", "hand", "handed", "pass", "passed", "offer",
                            "offered", "email", "emailed", "owe", "owed", "from", "with", "for", "of",
                            "by", "about", "cc"};
// How many words before a "to" a verb of `toSomebody` may stand ("send
// the notes from the meeting to chase").
constexpr std::size_t toSomebodyReach = 8;
// Prepositions whose object a name stands as: before "is" or "was" the
// name is no subject, what is said is said of the phrase before it ("the
// plan for gene is fine", "the draft from hunter is ready").
const Words objectBefore{"for", "from", "with", "by", "about"};
// What a person is in a team, said after "is" or "was" ("hunter is our
// designer", "sterling was the lead"), and before a name it puts beside
// it ("our designer hunter will show us").
const Words roleNouns{"designer", "lead", "owner", "host", "contact", "manager", "engineer", "developer",
                      "director", "boss", "chair", "expert", "colleague", "friend", "partner", "client",
                      "customer", "member", "analyst", "architect", "consultant", "founder", "intern",
                      "reviewer", "editor", "writer", "sponsor", "organiser", "organizer", "presenter",
                      "speaker", "coordinator", "admin", "tester", "researcher", "recruiter", "accountant",
                      "lawyer", "assistant", "officer", "leader", "teammate", "cofounder"};
// Determiners before what a person is ("is our designer").
const Words roleDeterminers{"a", "an", "the", "our", "my", "your", "their", "his", "her"};
// Words that go on thanking, not names of anybody thanked ("thank you so
// much", "thanks guys").
const Words thanksGoesOn{"so", "very", "much", "again", "all", "both", "too", "guys", "everyone", "everybody",
                         "folks"};
// Everybody greeted or thanked at once ("hi all", "thank you both"): the
// word after them is somebody only where the speaker then asks them, names
// another or stops.
const Words greetedGroups{"all", "both", "guys", "everyone", "everybody", "folks", "team"};
// A modal that is also a name ("will") stands before a verb; before a
// finite form of "be" it is the name.
const Words finiteBe{"is", "was", "are", "were", "isn't", "wasn't", "aren't", "weren't"};
// Verbs that bring somebody in ("loop in hunter"); after any other word,
// "in" leads to what something is done in ("pay them in sterling").
const Words bringIn{"loop", "loops", "looped", "looping", "bring", "brings", "brought", "bringing", "fill",
                    "filled", "rope", "roped", "pull", "pulled", "let", "patch", "patched", "dial", "dialled",
                    "dialed", "cc", "call", "called", "invite", "invited", "sign", "signed", "swap", "swapped"};
// Words that open a noun phrase ("a real bargain hunter", "the job hunter"),
// and of them those that also stand for what they point at ("that sounds
// good").
const Words phraseOpeners{"a", "an", "the", "this", "that", "these", "those", "my", "your", "our", "their",
                          "his", "her", "its", "some", "any", "no", "every", "each", "another", "such"};
const Words demonstratives{"this", "that", "these", "those"};
// Words of time, which stand before a subject rather than describe it
// ("this week hunter will present").
const Words timeWords{"today", "tomorrow", "yesterday", "tonight", "week", "weekend", "month", "year",
                      "morning", "afternoon", "evening", "night", "time", "quarter", "now", "then"};
// Words after which an adjective says what something is, not what kind it
// is, so that a name after it is spoken to ("that sounds good mark", "make
// sure mark has it").
const Words complementBefore{"am", "is", "are", "was", "were", "be", "been", "being", "become", "becomes",
                              "became", "seem", "seems", "seemed", "look", "looks", "looked", "sound",
                              "sounds", "sounded", "feel", "feels", "felt", "that's", "it's",
                              "make", "makes", "made", "making", "keep", "kept", "get", "got", "stay",
                              "stays", "stayed", "remain", "remains", "remained", "i'm", "you're", "we're",
                              "they're", "he's", "she's"};
// Words that grade what follows, passed over before an adjective ("that
// sounds really good mark").
const Words grading{"so", "very", "really", "quite", "too", "pretty", "rather", "just", "all", "super"};
// Words that join clauses: a noun after one begins a clause, its subject
// ("and sales rose").
const Words clauseJoiners{"and", "but", "or", "so", "because", "when", "while", "if", "as", "then", "since"};

// Calls `visit` with each code point of `text` in order, U+FFFD for an
// ill-formed sequence (as text::codePoints reads it), until it returns
// false; whether it never did.
template <typename Visit>
bool everyCodePoint(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t at = 0; at < length;) {
        UChar32 c;
        U8_NEXT(bytes, at, length, c);
        if (!visit(c < 0 ? UChar32{0xFFFD} : c)) {
            return false;
        }
    }
    return true;
}

// Whether every letter of `text` is a capital and it has two or more.
bool allCapitals(std::string_view text) {
    int letters = 0;
    const bool capitals = everyCodePoint(text, [&](UChar32 c) {
        if (u_isalpha(c)) {
            if (!u_isupper(c)) {
                return false;
            }
            ++letters;
        }
        return true;
    });
    return capitals && letters >= 2;
}

bool contains(const Words& words, std::string_view word) {
    return words.find(word) != words.end();
}

bool isDigits(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool holdsUpperCase(std::string_view text) {
    return !everyCodePoint(text, [](UChar32 c) { return !u_isUUppercase(c); });
}

bool holdsLetter(std::string_view text) {
    return !everyCodePoint(text, [](UChar32 c) { return !u_isalpha(c); });
}

// `word` with its first letter upper-cased.
std::string capitalized(std::string_view word) {
    std::u32string points = text::codePoints(word);
    for (char32_t& c : points) {
        if (u_isalpha(static_cast<UChar32>(c))) {
            c = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
            break;
        }
    }
    return text::utf8(points);
}

bool isFunctionWord(std::string_view word) {
    return StopWords::contains(KeywordTrackers::fold(word));
}

// The word without a possessive "'s".
std::string_view possessiveBase(std::string_view word) {
    if (word.size() > 2 && word.ends_with("'s")) {
        return word.substr(0, word.size() - 2);
    }
    return word;
}

// How the list writes a word it holds in lower case as a name too: "Mark"
// beside "mark", "Pascal" beside "pascal" and "PASCAL"; none for a word it
// holds in lower case only or only as an acronym ("us" and "US"), or with
// capitals only.
std::optional<std::string> properSpelling(const EnglishWordList::Spellings& listed) {
    if (!listed.lowerCase || !listed.capitalized) {
        return std::nullopt;
    }
    if (!allCapitals(*listed.capitalized)) {
        return listed.capitalized;
    }
    return listed.name;
}

// Whether `word` is the plural of a word the list holds in lower case, a
// count or a measure where one is said ("miles" of "mile").
bool isPluralOfWord(const EnglishWordList& words, std::string_view word) {
    if (word.size() < 4 || !word.ends_with("s") || word.ends_with("'s") || word.ends_with("ss")) {
        return false;
    }
    word.remove_suffix(1);
    if (words.spellings(word).lowerCase) {
        return true;
    }
    return word.ends_with("e") && words.spellings(word.substr(0, word.size() - 1)).lowerCase;
}

// "i", "i'm", "i'll", "i'd", "i've" …
bool isFirstPerson(std::string_view word) {
    return word == "i" || (word.size() > 2 && word.starts_with("i'"));
}

std::vector<std::string> spaceSeparated(std::string_view text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        if (space > at) {
            words.emplace_back(text.substr(at, space - at));
        }
        at = space + 1;
    }
    return words;
}

bool endsWithMark(std::string_view text) {
    return text.ends_with(".") || text.ends_with("?") || text.ends_with("!") || text.ends_with("\u2026");
}

void addName(std::vector<std::string>& names, const std::string& name) {
    const std::string trimmed = text::trimmed(name);
    if (!trimmed.empty() && !ExploreCorpusLoader::isPlaceholderSpeaker(trimmed)) {
        names.push_back(trimmed);
    }
}

// The attendees of the meeting's linked event and its speaker-profile names.
void addMeetingNames(const fs::path& directory, std::vector<std::string>& names) {
    try {
        const Meeting meeting = Archive::read(directory);
        if (meeting.calendarEvent) {
            std::vector<CalendarAttendee> attendees = meeting.calendarEvent->attendees;
            if (meeting.calendarEvent->organizer) {
                attendees.push_back(*meeting.calendarEvent->organizer);
            }
            for (const CalendarAttendee& attendee : attendees) {
                if (attendee.name && !PeopleDirectory::isResourceName(KeywordTrackers::fold(*attendee.name))) {
                    addName(names, *attendee.name);
                }
            }
        }
    } catch (const std::exception&) {
    }
    try {
        // The file is only ever read here, so a link is no danger, but a
        // folder or device under its name is no profile file.
        const fs::path file = directory / "speaker-profiles.json";
        std::error_code error;
        if (fs::symlink_status(file, error).type() != fs::file_type::regular) {
            return;
        }
        const nlohmann::json document = Archive::decodeJson(file);
        json::expectObject(document);
        for (const auto& [key, value] : document.items()) {
            addName(names, SpeakerProfileAppearance::fromJSON(value).name);
        }
    } catch (const std::exception&) {
    }
}

bool isSentenceMark(char32_t c) {
    return c == U'.' || c == U'?' || c == U'!' || c == U'\u2026';
}

// The names of people the word list does not know that a written passage
// reads as names (`TranscriptCasing::unlistedNames`), without a possessive.
void addUnlistedNames(std::string_view text, std::vector<std::string>& names) {
    std::vector<std::string> written;
    std::vector<bool> initial;
    bool sentenceEnded = true;
    for (const std::string& piece : spaceSeparated(text::collapsedWhitespace(text))) {
        // Punctuation around a word is no part of it; what closes a
        // sentence makes the next word the first of one.
        const std::u32string points = text::codePoints(piece);
        const auto isWordCharacter = [](char32_t c) { return u_isalnum(static_cast<UChar32>(c)) != 0; };
        const auto first = std::find_if(points.begin(), points.end(), isWordCharacter);
        const auto last = std::find_if(points.rbegin(), points.rend(), isWordCharacter).base();
        if (first < last) {
            written.push_back(text::utf8(std::u32string(first, last)));
            initial.push_back(sentenceEnded);
        }
        const auto trailing = first < last ? last : points.begin();
        if (std::any_of(trailing, points.end(), isSentenceMark)) {
            sentenceEnded = true;
        } else if (first < last) {
            sentenceEnded = false;
        }
    }
    const std::vector<bool> read = TranscriptCasing::unlistedNames(EnglishWordList::system(), written, initial);
    for (std::size_t index = 0; index < written.size(); ++index) {
        if (read[index]) {
            std::string word = written[index];
            for (std::size_t at = word.find("\u2019"); at != std::string::npos; at = word.find("\u2019", at)) {
                word.replace(at, 3, "'");
            }
            addName(names, std::string(possessiveBase(word)));
        }
    }
}

// Each word of two letters or more of `names`, folded, to the spelling
// the names give it.
std::map<std::string, std::string, std::less<>> nameSpellings(const std::vector<std::string>& names) {
    std::map<std::string, std::string, std::less<>> spellings;
    for (const std::string& name : names) {
        for (const std::string& piece : spaceSeparated(text::collapsedWhitespace(name))) {
            // Punctuation around a word of a name ("(Bob)", "Smith,") is no
            // part of how it is spoken.
            // Both ends are found first and the word copied once, so that a
            // long run of punctuation costs one pass.
            const std::u32string points = text::codePoints(piece);
            const auto isWordCharacter = [](char32_t c) { return u_isalnum(static_cast<UChar32>(c)) != 0; };
            const auto first = std::find_if(points.begin(), points.end(), isWordCharacter);
            const auto last = std::find_if(points.rbegin(), points.rend(), isWordCharacter).base();
            const std::string word = first < last ? text::utf8(std::u32string(first, last)) : std::string();
            if (text::characterCount(word) < 2 || !holdsLetter(word)) {
                continue;
            }
            // The first spelling met wins; one written all in lower case
            // ("carol" as a speaker's name) takes a capital.
            spellings.try_emplace(KeywordTrackers::fold(word), holdsUpperCase(word) ? word : capitalized(word));
        }
    }
    return spellings;
}

// Whether the word at `index` of the lower-case `words` of a passage is a
// name of an address (SpokenAddress::length) that starts up to an opener
// and a name before it, with `eligible` whether the word itself may be a name
// there and `names` which of the other words are. Where `asked`, the word
// has an ordinary reading as well ("mark", "pascal") and is a name only
// where the address asks something (SpokenAddress::speaksTo) right after
// it or after one more word that is no function word, a second name ("so
// mark pascal can you …"; but "so mark the date"). Only the few words from
// the opener on are read, and the start of the passage only up to its
// first word that is no lead-in, so a word costs the same in any passage.
bool inAddress(const std::vector<std::string>& words, std::size_t index, bool eligible, bool asked,
               const std::vector<bool>& names) {
    if (!eligible) {
        return false;
    }
    // The opener and one name before the word at most.
    for (std::size_t back = 1; back <= SpokenAddress::longestOpener + 1 && back <= index; ++back) {
        const std::size_t first = index - back;
        std::vector<std::string_view> window;
        for (std::size_t at = first; at < words.size() && at <= index + (asked ? 6 : 1); ++at) {
            window.emplace_back(words[at]);
        }
        bool starts = true;
        for (std::size_t before = 0; before < first && starts; ++before) {
            if (words[before] == "all" && before + 1 < first && words[before + 1] == "right") {
                ++before;
                continue;
            }
            starts = QuestionLedger::leadIns().contains(words[before]) ||
                     SpokenAddress::openingWords().contains(words[before]);
        }
        const std::size_t address = SpokenAddress::length(window, 0, starts, [&](std::size_t at) {
            return at == back ? true : names[first + at];
        });
        if (address <= back) {
            continue;
        }
        if (!asked || SpokenAddress::speaksTo(window, address)) {
            return true;
        }
        // One name so far: the next word may be the second.
        const std::size_t opener = SpokenAddress::openerLength(window, 0, starts);
        if (address == opener + 1 && address < window.size() && !isFunctionWord(window[address]) &&
            SpokenAddress::speaksTo(window, address + 1)) {
            return true;
        }
    }
    return false;
}

// Whether the word after the one at `index` of the lower-case `words` is
// a noun or an adjective the analyser knows, no function word and no name
// by `names`: what a word before it describes ("ginger tea", "crystal
// clear").
bool describesNext(WordTagger& analyser, const std::vector<std::string>& words, std::size_t index,
                   const std::vector<bool>& names) {
    if (index + 1 >= words.size() || names[index + 1] || isFunctionWord(words[index + 1])) {
        return false;
    }
    const WordTagger::Analysis analysis = analyser.analysis(words[index + 1]);
    return analysis.known && (analysis.lexicalClass == WordTagger::LexicalClass::noun ||
                              analysis.lexicalClass == WordTagger::LexicalClass::adjective);
}

// Where the word at `index` of the lower-case `words` stands to a greeting
// or thanks (SpokenAddress::openerLength, read wherever it stands): right
// after one ("thanks bob", "thank you so much hunter"), inside one ("so"
// of "thank you so much"), or neither.
enum class Thanked { no, after, inside };

Thanked thanked(const std::vector<std::string>& words, std::size_t index) {
    const std::size_t from = index >= SpokenAddress::longestOpener ? index - SpokenAddress::longestOpener : 0;
    const std::size_t to = std::min(words.size(), index + SpokenAddress::longestOpener);
    const std::vector<std::string_view> window(words.begin() + static_cast<std::ptrdiff_t>(from),
                                               words.begin() + static_cast<std::ptrdiff_t>(to));
    Thanked result = Thanked::no;
    for (std::size_t first = from; first < index; ++first) {
        const std::size_t length = SpokenAddress::openerLength(window, first - from, false);
        if (first + length == index) {
            result = Thanked::after;
        } else if (first + length > index) {
            return Thanked::inside;
        }
    }
    return result;
}

// Whether nothing but lead-ins and opening words stands before `index` of
// the lower-case `words`: where the speaker starts.
bool startsClauseAt(const std::vector<std::string>& words, std::size_t index) {
    for (std::size_t before = 0; before < index; ++before) {
        if (words[before] == "all" && before + 1 < index && words[before + 1] == "right") {
            ++before;
            continue;
        }
        if (!QuestionLedger::leadIns().contains(words[before]) && !SpokenAddress::openingWords().contains(words[before])) {
            return false;
        }
    }
    return true;
}

// Whether the word at `index` of the lower-case `words` may stand inside a
// noun phrase before its head: no name by `names`, no word of time, and a
// word that is no function word, or that the analyser reads as a noun or
// an adjective ("question", "good"), or a number, and no verb only ("the
// team met hunter"); a verb of the third person ("loves") only right after
// the determiner ("the costs rose", but "the client loves hunter").
bool standsInPhrase(WordTagger& analyser, const std::vector<std::string>& words, std::size_t index,
                    const std::vector<bool>& names, bool afterOpener) {
    const std::string& word = words[index];
    if (names[index] || contains(timeWords, word)) {
        return false;
    }
    if (isDigits(word) || contains(numberWords, word)) {
        return true;
    }
    const WordTagger::Readings readings = analyser.readings(std::string(possessiveBase(word)));
    const bool nounOrAdjective = readings.noun || readings.adjective;
    if (isFunctionWord(word) && !nounOrAdjective) {
        return false;
    }
    if ((readings.verb || readings.thirdPersonVerb) && !nounOrAdjective) {
        return false;
    }
    return !readings.thirdPersonVerb || afterOpener;
}

// Whether the word before the one at `index` of the lower-case `words`
// makes that one part of what it describes or the verb of what it names,
// so that a name that is also a word is the word there (`names`: which
// words are names; `measure`: the word is the plural of an ordinary word,
// "miles"):
// - a determiner opens a noun phrase of up to three words that the word
//   ends ("a real bargain hunter", "the job hunter", "a pretty penny", "a
//   ten dollar bill", "the costs rose");
// - an adverb of degree grades it when it is an adjective ("very frank");
// - an adjective describes it, unless the adjective is said of something
//   ("that sounds good mark", "make sure mark has it") or the speaker
//   starts with it ("great mark can you …"): "there is new hope", "we
//   gave them false hope";
// - a plural noun that begins a clause is the subject of a word that can
//   be a verb ("sales rose by ten percent", "and prices rose again");
// - a noun after a verb makes a measure part of its name ("we earn air
//   miles").
// A name right before it (by `names`), a word of what a person is ("our
// designer hunter"), a word of time, an opener or a word that leads to
// somebody ("ask", "email") describes nothing.
bool describedBefore(WordTagger& analyser, const std::vector<std::string>& words, std::size_t index,
                     const std::vector<bool>& names, bool measure) {
    if (index == 0) {
        return false;
    }
    const std::size_t previous = index - 1;
    const std::string& before = words[previous];
    if (names[previous] || contains(roleNouns, before) || contains(timeWords, before) ||
        contains(personBefore, before) || SpokenAddress::greetings().contains(before) ||
        SpokenAddress::openingWords().contains(before) || QuestionLedger::leadIns().contains(before)) {
        return false;
    }
    const WordTagger::Readings readings = analyser.readings(before);
    const WordTagger::Readings own = analyser.readings(words[index]);
    // After a plural noun the word is no part of its phrase ("job hunter"
    // has a singular): it is the noun's verb ("the costs rose", "sales rose
    // by"), or the subject of a verb that follows it, which says something
    // of the noun ("the notes hunter sent", "the numbers mark gave us").
    const bool afterPlural = readings.pluralNoun;
    if (afterPlural &&
        (!own.verb || (index + 1 < words.size() && analyser.readings(words[index + 1]).pastVerb))) {
        return false;
    }
    for (std::size_t at = previous + 1; at-- > 0 && previous - at < 4;) {
        if (at < previous && contains(phraseOpeners, words[at])) {
            // "that", "these" … before a verb are its subject ("that
            // sounds good mark").
            const WordTagger::Readings next = analyser.readings(words[at + 1]);
            if (contains(demonstratives, words[at]) && (next.verb || next.thirdPersonVerb)) {
                break;
            }
            return true;
        }
        if (!standsInPhrase(analyser, words, at, names, at > 0 && contains(phraseOpeners, words[at - 1]))) {
            break;
        }
    }
    if (readings.degreeAdverb && own.adjective) {
        return true;
    }
    if (readings.adjective) {
        // What stands before the adjective, past the words that grade it.
        std::size_t at = previous;
        while (at > 0 && contains(grading, words[at - 1])) {
            --at;
        }
        if (startsClauseAt(words, at)) {
            return false;
        }
        const std::string& verb = words[at - 1];
        if (verb == "there's" || (at >= 2 && words[at - 2] == "there" && contains(finiteBe, verb))) {
            return true;
        }
        if (contains(complementBefore, verb)) {
            return false;
        }
        // An adjective that is also a function word ("good", "great",
        // "sure") is as often said to somebody ("perfect thanks", "good
        // job"): it describes only after a preposition or an object.
        return !isFunctionWord(before) || contains(objectBefore, verb) || contains(ordinaryAfter, verb);
    }
    if (afterPlural && !readings.verb) {
        return startsClauseAt(words, previous) || contains(clauseJoiners, words[previous - 1]);
    }
    if (measure && readings.noun && previous > 0 && !startsClauseAt(words, previous)) {
        const WordTagger::Readings verb = analyser.readings(words[previous - 1]);
        return verb.verb || verb.thirdPersonVerb;
    }
    return false;
}

} // namespace

TranscriptCasing::TranscriptCasing(const EnglishWordList& words, const std::vector<std::string>& names)
    : words_(&words), analyser_(std::make_shared<WordTagger>("en")), names_(nameSpellings(names)) {}

bool TranscriptCasing::isNameHere(const std::vector<std::string>& words, std::size_t index, bool known,
                                  const std::vector<bool>& names, bool placeOrOrganization, bool unlisted,
                                  bool proper, bool describes, bool measure, bool described) {
    const auto at = [&](std::ptrdiff_t offset) -> std::string_view {
        const std::ptrdiff_t position = static_cast<std::ptrdiff_t>(index) + offset;
        if (position < 0 || position >= static_cast<std::ptrdiff_t>(words.size())) {
            return {};
        }
        return words[static_cast<std::size_t>(position)];
    };
    const auto isName = [&](std::ptrdiff_t offset) {
        const std::ptrdiff_t position = static_cast<std::ptrdiff_t>(index) + offset;
        return position >= 0 && position < static_cast<std::ptrdiff_t>(names.size()) &&
               names[static_cast<std::size_t>(position)];
    };
    const std::string_view word = words[index];
    const std::string_view base = possessiveBase(word);
    const std::string_view before = at(-1);
    const std::string_view after = at(1);

    if (placeOrOrganization) {
        return !contains(verbBefore, before);
    }
    // After a greeting or thanks, however long ("thanks bob", "thank you so
    // much hunter"), somebody is spoken to; a word of the thanks itself
    // ("so" of "thank you so much") or one that goes on with it ("thanks
    // guys") is nobody.
    switch (thanked(words, index)) {
    case Thanked::inside:
        return false;
    case Thanked::after:
        if (!contains(thanksGoesOn, word)) {
            return true;
        }
        break;
    case Thanked::no:
        break;
    }
    // 1. Determiners, pronouns and modals come before the ordinary word.
    if (contains(ordinaryBefore, before)) {
        return false;
    }
    // 2. Said to or about somebody: as a possessive, and where an address
    // puts a name ("so deepak what …", "thanks bob deepak can you …") when
    // the word has no ordinary reading or is a name the library knows
    // that no object or "be" follows.
    if (base != word) {
        return true;
    }
    const bool functionWord = isFunctionWord(base);
    // The object of "for", "from" … or of "to" after a verb of sending is
    // no subject: an "is" after it says something of the phrase before
    // ("the plan for gene is fine").
    bool sentTo = false;
    if (before == "to") {
        for (std::size_t back = 2; back <= toSomebodyReach && back <= index; ++back) {
            if (contains(toSomebody, words[index - back])) {
                sentTo = true;
                break;
            }
        }
    }
    const bool objectOfPreposition = contains(objectBefore, before) || sentTo;
    // Before "is" or "was", a word with an ordinary reading is somebody
    // only where a place or a doing of a person or what a person is in a
    // team follows ("mark is here", "miles was joining", "hunter is our
    // designer"); else it is what something is said of ("hope is not a
    // plan", "sterling is low").
    bool saidOf = false;
    if (!unlisted && !objectOfPreposition &&
        (after == "is" || after == "was" || after == "isn't" || after == "wasn't")) {
        std::size_t next = index + 2;
        while (next < words.size() && contains(afterIsPassed, words[next])) {
            ++next;
        }
        if (next < words.size()) {
            const std::string_view state = words[next];
            const std::size_t role = contains(roleDeterminers, state) && next + 1 < words.size() ? next + 1 : next;
            saidOf = !contains(personState, state) && !(text::characterCount(state) > 4 && state.ends_with("ing")) &&
                     !contains(roleNouns, words[role]);
        }
    }
    const bool plainName = unlisted || (known && !contains(ordinaryAfter, after) && !saidOf);
    if (!functionWord && inAddress(words, index, plainName || proper, !plainName, names)) {
        return true;
    }
    // A word with an ordinary reading is that word where it is counted or
    // measured ("two miles away", "many miles", "drove for miles", "walked
    // miles", "miles apart") or is the verb of a subject ("we all hope
    // so"); after a number even the rare name ("thanks to you two miles")
    // gives way to the far more common word.
    if (!unlisted && !functionWord) {
        // "hi all" or "thank you both" greets everyone; the word after it
        // is somebody only where the speaker then names or asks them ("hi
        // all mark can you …", "thank you both gene and marcus", but "hi
        // all hope you are well").
        if (contains(greetedGroups, before) && thanked(words, index - 1) == Thanked::after) {
            std::vector<std::string_view> rest;
            for (std::size_t next = index + 1; next < words.size() && next <= index + 6; ++next) {
                rest.emplace_back(words[next]);
            }
            if (after.empty() || after == "and" || after == "or" || SpokenAddress::speaksTo(rest, 0)) {
                return true;
            }
        }
        // "all" that ends what is said ("that is all penny") counts nothing.
        const bool closingAll = before == "all" && (contains(finiteBe, at(-2)) || at(-2) == "that's" ||
                                                    at(-2) == "it's" || at(-2) == "that");
        if ((contains(countBefore, before) && !closingAll) || isDigits(before)) {
            return false;
        }
        for (std::size_t back = 2; back <= 3 && back <= index; ++back) {
            if (!contains(betweenSubjectAndVerb, words[index - back + 1])) {
                break;
            }
            if (contains(subjects, words[index - back])) {
                return false;
            }
        }
        // "for" makes a distance only after a verb of motion ("drove for
        // miles"); after a noun it names who something is for ("a
        // question for miles").
        const bool motionFor = before == "for" && (contains(motionBefore, at(-2)) || contains(motionBefore, at(-3)));
        if (measure && (motionFor || contains(motionBefore, before) || contains(measureAfter, after))) {
            return false;
        }
    }
    if (contains(months, base) && (contains(monthBefore, before) || contains(days, after) || isDigits(after))) {
        return true;
    }
    if (functionWord) {
        // A modal that is also a name ("will"), known as a person's, is the
        // name only where no modal stands: after a preposition ("the plan
        // for will", "send it to will"), before "is" or "was" ("and will is
        // on leave"), or where a list of names or a closing "all" ends
        // ("marcus and will", "that is all will"); and never where a word
        // describes it ("free will").
        if (!known || described) {
            return false;
        }
        if (contains(objectBefore, before) || before == "to" || contains(finiteBe, after)) {
            return true;
        }
        const bool listed = ((before == "and" || before == "or") && isName(-2)) || before == "all" || before == "both";
        return listed && (after.empty() || after == "and" || after == "or");
    }
    // "here" after a word that says what something is names nobody when
    // the word has an ordinary reading ("the soil is rich here").
    const bool predicate = after == "here" && !unlisted && contains(predicateBefore, before);
    if (contains(personBefore, before) || (contains(personAfter, after) && !predicate)) {
        return true;
    }
    if (saidOf) {
        return false;
    }
    if (((before == "and" || before == "or") && isName(-2)) || ((after == "and" || after == "or") && isName(2))) {
        return true;
    }
    if ((isName(-1) || isName(1)) && known) {
        return true;
    }
    // A person introduced ("this is deepak", "i'm keiko"); a word with
    // an ordinary reading is often no name there ("this is rich", "i'm
    // frank"), and an "-ing" form is what the speaker is doing.
    const bool introduced =
        before == "i'm" || (before == "is" && at(-2) == "this") || (before == "am" && at(-2) == "i");
    if (unlisted && introduced && !(text::characterCount(base) > 4 && base.ends_with("ing"))) {
        return true;
    }
    // 3. A person the library knows, or that this transcript read as a
    // name elsewhere, where a name stands: not where a form of "be" or
    // "let's" makes it the word ("is crystal clear", "to be frank with
    // you", "let's chase up the order"), nor before a noun or an adjective
    // it describes ("ginger tea"), nor after a word that describes it or
    // whose verb it is ("a real bargain hunter", "sales rose by"), nor
    // after "in" ("pay them in sterling", but "loop in gene"); after "to"
    // only where something goes or is said to somebody ("send the notes
    // to chase", but "we need to chase it"), and before an object or "be"
    // only where it is the one something is given to or comes from ("gave
    // chase the numbers", but "bill them").
    if (!known) {
        return false;
    }
    if (before == "is" && at(-2) == "this") {
        return true;
    }
    if (contains(predicateBefore, before) || describes || described) {
        return false;
    }
    if (before == "in" && !contains(bringIn, at(-2))) {
        return false;
    }
    if (before == "to") {
        return sentTo;
    }
    return !contains(ordinaryAfter, after) || contains(beforeRecipient, before);
}

bool TranscriptCasing::isUnlisted(const EnglishWordList& words, std::string_view word) {
    const std::string_view base = possessiveBase(word);
    std::size_t points = 0;
    const bool letters = everyCodePoint(base, [&](UChar32 c) {
        ++points;
        return u_isalpha(c) != 0;
    });
    if (points < 2 || !letters || isFunctionWord(base)) {
        return false;
    }
    const EnglishWordList::Spellings none;
    return words.spellings(word) == none && (base == word || words.spellings(base) == none);
}

bool TranscriptCasing::writesNameBesideWord(const EnglishWordList& words, std::string_view written) {
    const std::string lower = KeywordTrackers::fold(written);
    if (contains(months, lower)) {
        return false;
    }
    const std::optional<std::string> proper = properSpelling(words.spellings(lower));
    return proper && *proper == written;
}

std::vector<bool> TranscriptCasing::unlistedNames(const EnglishWordList& words, const std::vector<std::string>& written,
                                                  const std::vector<bool>& initial) {
    std::vector<bool> result(written.size(), false);
    std::vector<std::string> lower(written.size());
    std::vector<bool> names(written.size(), false);
    for (std::size_t index = 0; index < written.size(); ++index) {
        lower[index] = KeywordTrackers::fold(written[index]);
        // The typographic apostrophe of "I’m" and "Deepak’s" reads as the
        // recogniser's.
        for (std::size_t at = lower[index].find("\u2019"); at != std::string::npos;
             at = lower[index].find("\u2019", at)) {
            lower[index].replace(at, 3, "'");
        }
        // A capital that begins a sentence names somebody only where the
        // list holds the word with capitals only ("Alice and Deepak").
        if (holdsUpperCase(written[index])) {
            const bool first = index < initial.size() && initial[index];
            const EnglishWordList::Spellings listed =
                first ? words.spellings(lower[index]) : EnglishWordList::Spellings{};
            names[index] = !first || (listed.capitalized && !listed.lowerCase);
        }
    }
    for (std::size_t index = 0; index < written.size(); ++index) {
        UChar32 first = -1;
        everyCodePoint(written[index], [&](UChar32 c) {
            first = c;
            return false;
        });
        if (first < 0 || !u_isupper(first) || allCapitals(written[index])) {
            continue;
        }
        // A name the list also holds as an acronym, written as the name,
        // is one the casing wrote so where a name stands ("So Ira can you
        // …"); so is one it also holds as a word ("Thanks Pascal", "So
        // Mark can you …"), read where a name stands as the casing reads
        // such a word.
        const EnglishWordList::Spellings listed = words.spellings(lower[index]);
        const bool nameBesideAcronym = listed.name && !listed.lowerCase && *listed.name == written[index];
        if (writesNameBesideWord(words, written[index])) {
            result[index] = isNameHere(lower, index, false, names, false, false, true, false,
                                       isPluralOfWord(words, lower[index]));
        } else {
            result[index] = isNameHere(lower, index, false, names, false, true) &&
                            (nameBesideAcronym || isUnlisted(words, lower[index]));
        }
    }
    return result;
}

std::string TranscriptCasing::passage(std::string_view input) const {
    NameSet heard;
    std::string written = write(input, {}, &heard);
    return heard.empty() ? written : write(input, heard, nullptr);
}

std::string TranscriptCasing::write(std::string_view input, const NameSet& heard, NameSet* found) const {
    std::vector<std::string> words = spaceSeparated(input);
    if (words.empty()) {
        return std::string(input);
    }
    // How each word may be written: its capitalised form, and whether the
    // word list also holds it as an ordinary word.
    struct Reading {
        std::optional<std::string> capital;
        bool ordinary = true;
        bool known = false;
        bool placeOrOrganization = false;
        bool unlisted = false; // the word list holds it in no form
        bool written = false;  // held a capital already
        bool proper = false;   // also held as an ordinary word and as a name
        bool measure = false;  // the plural of an ordinary word ("miles")
        // The list's name beside the acronym `capital` ("Isis" beside
        // "ISIS"), written where the word stands as a name.
        std::optional<std::string> name;
    };
    std::vector<Reading> readings(words.size());
    std::vector<std::string> lower(words.size());
    for (std::size_t index = 0; index < words.size(); ++index) {
        const std::string& word = words[index];
        Reading& reading = readings[index];
        if (holdsUpperCase(word)) {
            reading.written = true;
            lower[index] = KeywordTrackers::fold(word);
            continue;
        }
        lower[index] = word;
        if (isFirstPerson(word)) {
            reading.capital = "I" + word.substr(1);
            reading.ordinary = false;
            continue;
        }
        const std::string_view base = possessiveBase(word);
        const std::string suffix = word.substr(base.size());
        EnglishWordList::Spellings listed = words_->spellings(word);
        if (!listed.capitalized && !listed.lowerCase && base != word) {
            listed = words_->spellings(base);
            if (listed.capitalized) {
                listed.capitalized = *listed.capitalized + suffix;
            }
            if (listed.name) {
                listed.name = *listed.name + suffix;
            }
        }
        const std::string folded = KeywordTrackers::fold(base);
        if (const auto name = names_.find(folded); name != names_.end()) {
            reading.known = true;
            reading.capital = name->second + suffix;
        } else if (!listed.capitalized && !listed.lowerCase && isUnlisted(*words_, word)) {
            // A word the list holds in no form is a name where a name
            // stands, and one already read so is a name throughout.
            reading.capital = capitalized(word);
            reading.known = heard.contains(folded);
            reading.unlisted = !reading.known;
            listed.lowerCase = reading.unlisted;
        } else if (const std::optional<std::string> proper = properSpelling(listed)) {
            // Both a word and a name ("mark" and "Mark", "pascal" beside
            // "Pascal" and "PASCAL"): written as the name where it stands
            // as one, and where this transcript read it so elsewhere.
            reading.capital = proper;
            reading.proper = true;
            reading.known = heard.contains(folded);
        } else {
            reading.capital = listed.capitalized;
            if (!listed.lowerCase) {
                reading.name = listed.name;
            }
        }
        reading.ordinary = listed.lowerCase;
        // An abbreviation that is also an ordinary word ("US" and "us",
        // "IT" and "it") is heard as the word: a recogniser cannot tell
        // the letters spoken one by one from it.
        if (reading.capital && reading.ordinary && !reading.known && allCapitals(*reading.capital)) {
            reading.capital.reset();
        }
        reading.measure = reading.capital && reading.ordinary && isPluralOfWord(*words_, word);
        if (reading.capital && reading.ordinary && !reading.known) {
            reading.placeOrOrganization = analyser_->readsAsPlaceOrOrganization(
                reading.capital->substr(0, reading.capital->size() - suffix.size()));
        }
    }

    // Names beside names decide each other ("alice and bob"): the words
    // that are names for certain first, then the ambiguous ones, twice, so
    // that a decision can lean on one made after it.
    std::vector<bool> names(words.size(), false);
    for (std::size_t index = 0; index < words.size(); ++index) {
        const Reading& reading = readings[index];
        names[index] = (reading.written && index > 0) ||
                       (reading.capital && !reading.ordinary && !isFirstPerson(words[index]));
    }
    // Whether the word after a known name that is also a word is one it
    // describes ("ginger tea"), and whether the word before describes it
    // ("a pretty penny") or names what it is the verb of ("sales rose"),
    // asked only where it matters.
    std::vector<bool> describes(words.size(), false);
    std::vector<bool> described(words.size(), false);
    for (std::size_t index = 0; index < words.size(); ++index) {
        const Reading& reading = readings[index];
        if (reading.capital && reading.ordinary && !reading.written && reading.known) {
            describes[index] = describesNext(*analyser_, lower, index, names);
            described[index] = describedBefore(*analyser_, lower, index, names, reading.measure);
        }
    }
    for (int round = 0; round < 2; ++round) {
        for (std::size_t index = 0; index < words.size(); ++index) {
            const Reading& reading = readings[index];
            if (reading.capital && reading.ordinary && !reading.written) {
                names[index] = isNameHere(lower, index, reading.known, names, reading.placeOrOrganization,
                                          reading.unlisted, reading.proper, describes[index], reading.measure,
                                          described[index]);
            }
        }
    }

    std::string result;
    for (std::size_t index = 0; index < words.size(); ++index) {
        const Reading& reading = readings[index];
        std::string word = words[index];
        if (!reading.written && reading.name && isNameHere(lower, index, false, names, false, true)) {
            // A word the list holds as an acronym and as a name ("isis")
            // has no ordinary reading: where a name stands, it is one.
            word = *reading.name;
        } else if (!reading.written && reading.capital && (!reading.ordinary || names[index])) {
            word = *reading.capital;
            // A name that is also a word, read as a person's (not a month's,
            // a place's or a company's), is the same name elsewhere too.
            const bool person = reading.proper && !reading.known && !reading.placeOrOrganization &&
                                !contains(months, possessiveBase(words[index]));
            if ((reading.unlisted || person) && found) {
                found->insert(KeywordTrackers::fold(possessiveBase(words[index])));
            }
        }
        if (index == 0) {
            word = capitalized(word);
        }
        if (!result.empty()) {
            result += ' ';
        }
        result += word;
    }
    if (!endsWithMark(result)) {
        // The recogniser's passages end where the speaker stops, and without
        // a mark the ledger takes a sentence for a question only where the
        // turn ends: read so, the mark then agrees with every later reading
        // of the ledger, which finds a "?" wherever the turn ends.
        result += QuestionLedger::form(result, true) ? "?" : ".";
    }
    return result;
}

void TranscriptCasing::apply(std::vector<TranscriptUtterance>& utterances) const {
    NameSet heard;
    std::vector<std::string> written(utterances.size());
    for (std::size_t index = 0; index < utterances.size(); ++index) {
        if (!text::trimmed(utterances[index].text).empty()) {
            written[index] = write(utterances[index].text, {}, &heard);
        }
    }
    for (std::size_t index = 0; index < utterances.size(); ++index) {
        if (!text::trimmed(utterances[index].text).empty()) {
            utterances[index].text =
                heard.empty() ? std::move(written[index]) : write(utterances[index].text, heard, nullptr);
        }
    }
}

std::vector<std::string> TranscriptCasing::unlistedNamesRead(const std::vector<TranscriptDocument>& revisions) {
    std::vector<std::string> names;
    for (const TranscriptDocument& revision : revisions) {
        for (const TranscriptUtterance& utterance : revision.utterances) {
            addUnlistedNames(utterance.text, names);
        }
    }
    return names;
}

bool TranscriptCasing::writeNames(const EnglishWordList& words, const std::vector<std::string>& names,
                                  std::vector<TranscriptUtterance>& utterances) {
    const std::map<std::string, std::string, std::less<>> spellings = nameSpellings(names);
    if (spellings.empty()) {
        return false;
    }
    bool changed = false;
    // Asked only for a name that is also a word.
    std::optional<WordTagger> analyser;
    for (TranscriptUtterance& utterance : utterances) {
        std::string& text = utterance.text;
        // The words between single spaces, so that the text around them
        // stays byte for byte.
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t space = std::min(text.find(' ', at), text.size());
            if (space > at) {
                pieces.emplace_back(at, space - at);
            }
            at = space + 1;
        }
        // The words as the recogniser heard them, and which of them the
        // casing wrote as names, for a name that is also a word: it is
        // written only where it stands as a name, as the casing reads a
        // name the library knows.
        // Read before any word is replaced, while the pieces still hold.
        std::vector<std::string> lower;
        std::vector<bool> named;
        {
            for (std::size_t index = 0; index < pieces.size(); ++index) {
                const std::string_view piece(text.data() + pieces[index].first, pieces[index].second);
                const std::u32string points = text::codePoints(piece);
                const auto isWordCharacter = [](char32_t c) {
                    return u_isalnum(static_cast<UChar32>(c)) != 0 || c == U'\'';
                };
                const auto first = std::find_if(points.begin(), points.end(), isWordCharacter);
                const auto last = std::find_if(points.rbegin(), points.rend(), isWordCharacter).base();
                const std::string word = first < last ? text::utf8(std::u32string(first, last)) : std::string();
                lower.push_back(KeywordTrackers::fold(word));
                named.push_back(index > 0 && holdsUpperCase(word) && !isFirstPerson(lower.back()));
            }
        }
        // Back to front, so that a longer spelling moves no piece still to
        // be read.
        for (std::size_t index = pieces.size(); index-- > 0;) {
            const auto [start, length] = pieces[index];
            std::string_view word(text.data() + start, length);
            // The casing closes a passage with a mark after its last word.
            if (index + 1 == pieces.size()) {
                while (!word.empty() && (word.ends_with(".") || word.ends_with("?") || word.ends_with("!") ||
                                         word.ends_with("\u2026"))) {
                    word.remove_suffix(word.ends_with("\u2026") ? 3 : 1);
                }
            }
            if (word.empty() || holdsUpperCase(word)) {
                continue;
            }
            const std::string_view base = possessiveBase(word);
            const bool unlisted = isUnlisted(words, word);
            if (!unlisted && (base != word || !properSpelling(words.spellings(word)))) {
                continue;
            }
            const auto name = spellings.find(KeywordTrackers::fold(base));
            if (name == spellings.end()) {
                continue;
            }
            if (!unlisted) {
                if (!analyser) {
                    analyser.emplace("en");
                }
                const bool measure = isPluralOfWord(words, lower[index]);
                if (!isNameHere(lower, index, true, named, false, false, false,
                                describesNext(*analyser, lower, index, named), measure,
                                describedBefore(*analyser, lower, index, named, measure))) {
                    continue;
                }
            }
            text.replace(start, word.size(), name->second + std::string(word.substr(base.size())));
            changed = true;
        }
    }
    return changed;
}

std::vector<std::string> TranscriptCasing::libraryNames(const fs::path& meeting, const std::vector<fs::path>& others) {
    std::vector<std::string> names;
    addMeetingNames(meeting, names);
    try {
        const std::vector<TranscriptDocument> revisions = TranscriptArtifacts::loadAll(meeting);
        for (const MeetingSpeakerProfile& profile : SpeakerReview::profiles(revisions)) {
            if (profile.isIndividual) {
                addName(names, profile.name);
            }
        }
        // Each track of a meeting is transcribed on its own, and a name
        // may stand where it reads as one in only one of them ("Stefano
        // said" by the microphone, "we still stefano about" in the window
        // audio): read in any, it is the same person in all.
        for (std::string& name : unlistedNamesRead(revisions)) {
            names.push_back(std::move(name));
        }
    } catch (const std::exception&) {
    }
    for (const fs::path& other : others) {
        if (other != meeting) {
            addMeetingNames(other, names);
        }
    }
    return names;
}

TranscriptCasing TranscriptCasing::forMeeting(const fs::path& meeting) {
    // A meeting folder lies at "yyyy/MM/dd/<stamp>_<id>" below the library's
    // root; one moved elsewhere by hand counts with its own names only.
    std::vector<fs::path> others;
    try {
        const fs::path relative = Archive::relativeMeetingFolder(Archive::read(meeting));
        fs::path root = meeting;
        for (std::size_t level = 0; level < Archive::meetingFolderDepth; ++level) {
            root = root.parent_path();
        }
        if (root / relative == meeting) {
            for (const Archive::Session& session : Archive(root).sessions([](const fs::path&, const Error&) {})) {
                others.push_back(session.first);
            }
        }
    } catch (const std::exception&) {
    }
    return TranscriptCasing(EnglishWordList::system(), libraryNames(meeting, others));
}

} // namespace mirvak
