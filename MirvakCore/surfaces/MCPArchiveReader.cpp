/*
 * Lists the meetings of one library folder and answers what a client asks of them: transcript
 * lines, participants, action items and whether a keyword search could hit. `entries` refreshes
 * the view and yields the entries that the other calls take. Two caches keyed by meeting id,
 * `cache_` for analysed meetings and `texts_` for folded stored text, keep the fingerprint they
 * were built at and are rebuilt when it differs. In a search, `queryTokens` folds the query,
 * `narrowByText` reads the stored texts on several threads, and `mayHoldAll` rules meetings out.
 * Both sides of a comparison must go through `mcp::folded` or its table equivalent, `LatinFold`.
 */
#include "MirvakCore/surfaces/MCPArchiveReader.h"

#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/artifacts/ActionItemExtractor.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/platform/RegexCache.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/surfaces/MCPText.h"
#include "MirvakCore/surfaces/SurfaceText.h"
#include "MirvakCore/platform/HexDigit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace mirvak {
namespace {

bool isFinished(SessionState state) {
    return state == SessionState::finalized || state == SessionState::incomplete;
}

// Tests whole code points with ICU's character properties, so accented and non-Latin letters
// count, while a token such as "--" fails and is dropped by `queryTokens`.
bool hasLetterOrDigit(std::string_view text) {
    for (const char32_t c : text::codePoints(text)) {
        if (u_isalnum(static_cast<UChar32>(c))) {
            return true;
        }
    }
    return false;
}

// Gathers calendar people first and speaker labels second, so the calendar's spelling wins when
// both name the same person. The two result lists are pushed together, which keeps equal indexes
// on the same name.
void addParticipants(const Meeting& meeting, const ExploreMeeting& analysed, MCPAnalysedMeeting& result) {
    std::vector<std::string> names;
    if (const auto& event = meeting.calendarEvent) {
        std::vector<const CalendarAttendee*> people;
        if (event->organizer) {
            people.push_back(&*event->organizer);
        }
        for (const CalendarAttendee& attendee : event->attendees) {
            people.push_back(&attendee);
        }
        for (const CalendarAttendee* person : people) {
            if (person->isSelf) {
                continue;
            }
            const bool named = person->name && !person->name->empty();
            const bool mailed = person->email && !person->email->empty();
            // People with neither a name nor an e-mail address share one label, so the duplicate
            // check below leaves at most one "Attendee".
            names.push_back(named ? *person->name : mailed ? *person->email
                                                           : "Attendee");
            if (named && mailed && *person->name != *person->email) {
                names.push_back(*person->email);
            }
        }
    }
    for (const auto& [speaker, seconds] : analysed.talkTime()) {
        if (speaker != "You" && speaker != "Others") {
            names.push_back(speaker);
        }
    }
    // `insert` receives a copy of the fold, which leaves `folded` free to be moved into the
    // result. For "Ana" followed by "ANA" the second insert fails and only "Ana" stays.
    std::set<std::string> seen;
    for (std::string& name : names) {
        std::string folded = mcp::folded(name);
        if (seen.insert(folded).second) {
            result.participants.push_back(std::move(name));
            result.foldedParticipants.push_back(std::move(folded));
        }
    }
}

// A substring test, not a word test: "art" is found in "start". An empty token list gives true for
// any text.
bool containsAll(std::string_view folded, const std::vector<std::string>& tokens) {
    return std::all_of(tokens.begin(), tokens.end(),
                       [&](const std::string& token) { return folded.find(token) != std::string_view::npos; });
}

// Picks the shortest UTF-8 form for the code point. For U+00E9, 0xE9 >> 6 is 3 and gives 0xC3, and
// the low six bits, 0x29, give 0xA9. Surrogates are not checked here; `scanString` refuses them
// before calling.
void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The string that begins after the quote at `at`: its end (the index past
// its closing quote), or npos when it does not end; its text, the escapes
// read, appended to `decoded`. False in `readable` for an escape that is no
// JSON escape or an unpaired surrogate.
std::size_t scanString(std::string_view document, std::size_t at, std::string* decoded, bool& readable) {
    std::size_t index = at;
    for (;;) {
        // Jumps from one quote or backslash to the next, so plain runs are copied in one piece. A
        // byte search is enough in UTF-8, where the bytes of multi-byte characters are all 0x80 or
        // above.
        const std::size_t stop = document.find_first_of("\"\\", index);
        if (stop == std::string_view::npos) {
            return std::string_view::npos;
        }
        if (decoded) {
            decoded->append(document.substr(index, stop - index));
        }
        if (document[stop] == '"') {
            return stop + 1;
        }
        if (stop + 1 >= document.size()) {
            return std::string_view::npos;
        }
        const char escape = document[stop + 1];
        index = stop + 2;
        switch (escape) {
        case '"': *decoded += '"'; break;
        case '\\': *decoded += '\\'; break;
        case '/': *decoded += '/'; break;
        case 'b': *decoded += '\b'; break;
        case 'f': *decoded += '\f'; break;
        case 'n': *decoded += '\n'; break;
        case 'r': *decoded += '\r'; break;
        case 't': *decoded += '\t'; break;
        case 'u': {
            // Reads four hex digits, or gives -1 when the document ends too soon or a character is
            // no hex digit; -1 is refused below together with unpaired surrogates.
            auto unit = [&](std::size_t from) -> long {
                if (from + 4 > document.size()) {
                    return -1;
                }
                long value = 0;
                for (std::size_t digit = from; digit < from + 4; ++digit) {
                    const int part = hexDigitValue(document[digit]);
                    if (part < 0) {
                        return -1;
                    }
                    value = value * 16 + part;
                }
                return value;
            };
            long code = unit(index);
            // Advances even when `unit` failed, so the index returned with a refusal may lie past
            // the end of the document; a caller must test `readable` before using it.
            index += 4;
            if (code >= 0xD800 && code <= 0xDBFF && index + 6 <= document.size() && document[index] == '\\' &&
                document[index + 1] == 'u') {
                const long low = unit(index + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    index += 6;
                }
            }
            if (code < 0 || (code >= 0xD800 && code <= 0xDFFF)) {
                readable = false;
                return index;
            }
            appendUtf8(static_cast<char32_t>(code), *decoded);
            break;
        }
        default:
            readable = false;
            return index;
        }
    }
}

// `mcp::folded` character by character, for the characters of most texts
// in Latin scripts: ASCII, Latin-1, Latin Extended-A and -B, Latin Extended
// Additional and General Punctuation. Folding each of them alone gives the
// fold of a text made of them: the steps of the fold (width, case, the
// canonical decomposition, dropping the non-spacing marks, composing again)
// work on each such character by itself, since none of them combines with
// a neighbour: their decompositions are a base letter followed by marks
// only, the marks go, and no two of the base letters left compose. A text
// with any other character is folded whole.
class LatinFold {
public:
    // Builds the table at the first call. The language guarantees a single initialisation even
    // when several reading threads of `narrowByText` arrive together, and afterwards the object is
    // only read.
    static const LatinFold& shared() {
        static const LatinFold instance;
        return instance;
    }

    // Appends the fold of `text` and answers true, or answers false (with
    // `out` unchanged) for a text with a character outside the blocks or
    // that is no UTF-8.
    bool append(std::string_view text, std::string& out) const {
        // The length to return to on refusal: earlier characters may already be appended, and
        // since the caller then folds the whole text again, leftovers would appear twice.
        const std::size_t size = out.size();
        for (std::size_t index = 0; index < text.size();) {
            const auto lead = static_cast<unsigned char>(text[index]);
            if (lead < 0x80) {
                out += lead >= 'A' && lead <= 'Z' ? static_cast<char>(lead - 'A' + 'a') : static_cast<char>(lead);
                ++index;
                continue;
            }
            char32_t code = 0;
            std::size_t length = 0;
            // Two- and three-byte forms suffice, as the last block ends at U+206F; a four-byte
            // lead or a stray continuation byte is refused. For 0xC3 0xA9 the lead gives 3, and (3
            // << 6) | 0x29 is 0xE9.
            if ((lead & 0xE0) == 0xC0) {
                code = lead & 0x1F;
                length = 2;
            } else if ((lead & 0xF0) == 0xE0) {
                code = lead & 0x0F;
                length = 3;
            } else {
                out.resize(size);
                return false;
            }
            if (index + length > text.size()) {
                out.resize(size);
                return false;
            }
            for (std::size_t next = 1; next < length; ++next) {
                const auto part = static_cast<unsigned char>(text[index + next]);
                if ((part & 0xC0) != 0x80) {
                    out.resize(size);
                    return false;
                }
                code = (code << 6) | (part & 0x3F);
            }
            const std::string* folded = of(code, length);
            if (!folded) {
                out.resize(size);
                return false;
            }
            out += *folded;
            index += length;
        }
        return true;
    }

private:
    // An inclusive range of code points. Its position in `blocks` is also the position of its
    // folds in `folds_`, so the two must keep the same order.
    struct Block {
        char32_t first;
        char32_t last;
    };
    static constexpr std::array<Block, 3> blocks{{{0x80, 0x24F}, {0x1E00, 0x1EFF}, {0x2000, 0x206F}}};

    // Takes each entry from `mcp::folded` itself, so the table follows any change of that
    // function. The blocks hold 464, 256 and 112 characters.
    LatinFold() {
        for (const Block& block : blocks) {
            std::vector<std::string>& folds = folds_.emplace_back();
            for (char32_t code = block.first; code <= block.last; ++code) {
                folds.push_back(mcp::folded(text::utf8(std::u32string(1, code))));
            }
        }
    }

    // The fold of a character written in `length` bytes (overlong forms
    // are refused); null outside the blocks.
    const std::string* of(char32_t code, std::size_t length) const {
        // Two bytes must mean a code below 0x800 and three bytes one from there up: 0xE0 0x81 0x81
        // decodes to 0x41 and is refused here. An overlong two-byte form such as 0xC1 0x81 passes
        // this test but falls below the first block.
        if ((length == 2) != (code < 0x800)) {
            return nullptr;
        }
        for (std::size_t index = 0; index < blocks.size(); ++index) {
            if (code >= blocks[index].first && code <= blocks[index].last) {
                return &folds_[index][code - blocks[index].first];
            }
        }
        return nullptr;
    }

    std::vector<std::vector<std::string>> folds_;
};

} // namespace

bool MCPArchiveReader::appendLatinFolded(std::string_view text, std::string& out) {
    return LatinFold::shared().append(text, out);
}

// Steps from string to string instead of parsing the JSON; numbers, brackets and commas are passed
// over unread. A string followed by a colon is a key, any other a value, so {"id":"a","text":"Hi"}
// appends "hi" and a NUL.
bool MCPArchiveReader::appendFoldedTexts(std::string_view document, std::string& folded) {
    std::string text;
    // Whether the string met next may be the value of a "text" member.
    bool afterTextKey = false;
    std::size_t index = 0;
    for (;;) {
        const std::size_t quote = document.find('"', index);
        if (quote == std::string_view::npos) {
            return true;
        }
        text.clear();
        bool readable = true;
        const std::size_t end = scanString(document, quote + 1, &text, readable);
        if (end == std::string_view::npos || !readable) {
            return false;
        }
        index = end;
        // JSON allows white space between a key and its colon, so it has to be skipped before the
        // next character can tell key from value.
        while (index < document.size() && (document[index] == ' ' || document[index] == '\n' ||
                                           document[index] == '\r' || document[index] == '\t')) {
            ++index;
        }
        if (index < document.size() && document[index] == ':') {
            // Each key sets the flag anew, so a "text" member that holds a number or an object
            // does not lend its flag to a later member: in {"text":{"a":"b"}} the key "a" clears
            // it.
            afterTextKey = text == "text";
            ++index;
            continue;
        }
        if (afterTextKey) {
            if (!appendLatinFolded(text, folded)) {
                // An exception must not leave this function: it also runs on the worker threads of
                // `narrowByText`, where an uncaught one would end the process.
                try {
                    folded += mcp::folded(text);
                } catch (const std::exception&) {
                    return false;
                }
            }
            folded += '\0';
        }
        afterTextKey = false;
    }
}

// One unreadable revision makes the whole result null. A partial text would let `mayHoldAll`
// answer false for a line it never saw.
std::shared_ptr<const std::string> MCPArchiveReader::readFoldedTexts(const MCPStoredMeeting& stored) {
    const std::vector<std::string>* ids = view_.revisionIDs(stored);
    if (!ids) {
        return nullptr;
    }
    auto folded = std::make_shared<std::string>();
    for (const std::string& id : *ids) {
        std::optional<std::string> text;
        try {
            text = TranscriptArtifacts::loadRevisionText(id, stored.directory);
        } catch (const std::exception&) {
            return nullptr;
        }
        // A revision without stored text adds nothing and is no failure; text that the scan cannot
        // follow is one.
        if (text && !appendFoldedTexts(*text, *folded)) {
            return nullptr;
        }
    }
    folded->shrink_to_fit();
    return folded;
}

// Only looks the meeting up and never builds it. The pointer is owned by `cache_`, so it must not
// be kept across an `exploreMeeting` call that may replace the entry.
const MCPAnalysedMeeting* MCPArchiveReader::analysed(const MCPMeetingEntry& entry) {
    const auto cached = cache_.find(entry.meeting().id());
    if (cached == cache_.end() || cached->second.first != view_.fingerprint(*entry.stored)) {
        return nullptr;
    }
    return cached->second.second.get();
}

bool MCPArchiveReader::mayHoldAll(const MCPMeetingEntry& entry, const std::vector<std::string>& tokens) {
    if (const MCPAnalysedMeeting* lines = analysed(entry)) {
        return std::any_of(lines->foldedLines.begin(), lines->foldedLines.end(),
                           [&](const std::string& line) { return containsAll(line, tokens); });
    }
    // The kept texts are cut at NULs below, so a token that contains one could never match inside
    // a piece; such a search gets the cautious answer, true.
    const bool separable = std::none_of(tokens.begin(), tokens.end(), [](const std::string& token) {
        return token.find('\0') != std::string::npos;
    });
    const std::string& fingerprint = view_.fingerprint(*entry.stored);
    Texts& kept = texts_[entry.meeting().id()];
    // A failed read is kept as null with an empty fingerprint, so the next call tries it again.
    if (kept.fingerprint != fingerprint || !kept.folded) {
        kept.folded = readFoldedTexts(*entry.stored);
        kept.fingerprint = kept.folded ? fingerprint : std::string();
        ++textReads_;
    }
    if (!kept.folded || !separable) {
        return true;
    }
    const std::string_view all(*kept.folded);
    // A cheap first pass over all texts at once: a token found nowhere settles the answer without
    // splitting.
    if (!containsAll(all, tokens)) {
        return false;
    }
    // The tokens must share one text. With "budget" and "march" kept as separate texts, the pass
    // above succeeds but no single piece holds both, so the answer is false. `appendFoldedTexts`
    // ends each text with a NUL, so `end` is found every time and `begin` moves forward.
    for (std::size_t begin = 0; begin < all.size();) {
        const std::size_t end = all.find('\0', begin);
        if (containsAll(all.substr(begin, end - begin), tokens)) {
            return true;
        }
        begin = end + 1;
    }
    return false;
}

void MCPArchiveReader::narrowByText(const std::vector<MCPMeetingEntry>& entries, const std::vector<std::string>& tokens,
                                    std::vector<bool>& toScan, std::size_t first, std::size_t last) {
    last = std::min({last, entries.size(), toScan.size()});
    // The meetings whose texts are read now, side by side; the rest (and
    // the answers) on this thread.
    std::vector<std::size_t> unread;
    for (std::size_t index = first; index < last; ++index) {
        // Meetings already analysed are judged from their lines, so their stored text need not be
        // read.
        if (!toScan[index] || analysed(entries[index])) {
            continue;
        }
        const auto kept = texts_.find(entries[index].meeting().id());
        if (kept == texts_.end() || !kept->second.folded ||
            kept->second.fingerprint != view_.fingerprint(*entries[index].stored)) {
            unread.push_back(index);
        }
    }
    // One slot per meeting, sized before the threads start. Each thread writes only the slots it
    // drew from `next`, so the results need no lock.
    std::vector<std::shared_ptr<const std::string>> read(unread.size());
    std::vector<std::string> fingerprints(unread.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t slot = next++; slot < unread.size(); slot = next++) {
            const MCPStoredMeeting& stored = *entries[unread[slot]].stored;
            fingerprints[slot] = view_.fingerprint(stored);
            read[slot] = readFoldedTexts(stored);
        }
    };
    // One thread for each 16 unread meetings or part of them, limited by the hardware and by
    // eight: 40 unread give (40 + 15) / 16 = 3, two workers and this thread. With none unread no
    // worker starts and `work` returns at once.
    const unsigned threads = std::min<unsigned>({8u, std::max(1u, std::thread::hardware_concurrency()),
                                                 static_cast<unsigned>((unread.size() + 15) / 16)});
    {
        // The inner block ends the life of the `jthread` objects, which joins them; only then are
        // all slots filled and may be read.
        std::vector<std::jthread> workers;
        for (unsigned thread = 1; thread < threads; ++thread) {
            workers.emplace_back(work);
        }
        work();
    }
    // `texts_` and the counter are unguarded, so they are changed here on the calling thread,
    // after the join. The loop below then finds the texts in place.
    for (std::size_t slot = 0; slot < unread.size(); ++slot) {
        texts_[entries[unread[slot]].meeting().id()] = Texts{read[slot] ? fingerprints[slot] : std::string(), read[slot]};
        ++textReads_;
    }
    for (std::size_t index = first; index < last; ++index) {
        if (toScan[index] && !mayHoldAll(entries[index], tokens)) {
            toScan[index] = false;
        }
    }
}

MCPArchiveReader::MCPArchiveReader(std::filesystem::path root) : view_(std::move(root)) {}

std::vector<MCPMeetingEntry> MCPArchiveReader::entries(const MCPSettings& settings) {
    view_.refresh();
    // Stays null when the collections cannot be read and nothing is excluded; the meetings are
    // then listed without collections.
    const std::vector<std::shared_ptr<const MeetingCollection>>* collections = nullptr;
    try {
        collections = &view_.collections();
    } catch (...) {
        if (!settings.excludedCollectionIDs.empty()) {
            throw; // nothing of an excluded collection may show while the collections cannot be read
        }
    }
    // Exclusion outweighs membership elsewhere: a meeting listed by one excluded and one permitted
    // collection is left out.
    std::set<std::string, std::less<>> excluded;
    if (collections != nullptr && !settings.excludedCollectionIDs.empty()) {
        const std::set<std::string, std::less<>> excludedCollections(settings.excludedCollectionIDs.begin(),
                                                                     settings.excludedCollectionIDs.end());
        for (const auto& collection : *collections) {
            if (excludedCollections.count(collection->id) != 0) {
                excluded.insert(collection->meetingIDs.begin(), collection->meetingIDs.end());
            }
        }
    }
    std::vector<MCPMeetingEntry> result;
    result.reserve(view_.meetings().size());
    for (const auto& stored : view_.meetings()) {
        const Meeting& meeting = stored->meeting;
        if (!isFinished(meeting.state) || (!excluded.empty() && excluded.count(meeting.id()) != 0)) {
            continue;
        }
        MCPMeetingEntry entry{stored, {}};
        if (collections != nullptr) {
            if (const auto member = view_.memberships().find(meeting.id()); member != view_.memberships().end()) {
                entry.collections = member->second;
            }
        }
        result.push_back(std::move(entry));
    }
    return result;
}

// Returns shared ownership, so a caller's result stays valid after a changed fingerprint replaces
// the cache entry.
std::shared_ptr<const MCPAnalysedMeeting> MCPArchiveReader::exploreMeeting(const MCPMeetingEntry& entry) {
    const std::string& fingerprint = view_.fingerprint(*entry.stored);
    const std::string& id = entry.meeting().id();
    if (const auto cached = cache_.find(id); cached != cache_.end() && cached->second.first == fingerprint) {
        return cached->second.second;
    }
    auto analysed = std::make_shared<MCPAnalysedMeeting>();
    analysed->meeting = ExploreCorpusLoader::load(entry.meeting(), entry.directory(), false);
    analysed->foldedLines.reserve(analysed->meeting.utterances.size());
    // Lines are folded in utterance order, so an index into `foldedLines` is also the index of its
    // utterance.
    for (const ExploreUtterance& utterance : analysed->meeting.utterances) {
        analysed->foldedLines.push_back(mcp::folded(utterance.text));
    }
    addParticipants(entry.meeting(), analysed->meeting, *analysed);
    ++exploreLoads_;
    std::shared_ptr<const MCPAnalysedMeeting> shared = std::move(analysed);
    cache_[id] = {fingerprint, shared};
    return shared;
}

MCPArchiveReader::ActionItems MCPArchiveReader::actionItems(const MCPMeetingEntry& entry, Date now) {
    const std::filesystem::path& folder = entry.directory();
    struct stat status {};
    // `lstat` does not follow links, so a link counts as present even when its target is missing.
    // When `load` yields no document, control falls through to extraction.
    if (::lstat((folder / ActionItemArtifacts::fileName).c_str(), &status) == 0) {
        if (const auto document = ActionItemArtifacts::load(folder, entry.meeting().id())) {
            return {document->visibleItems(), true};
        }
    }
    const std::vector<TranscriptDocument> revisions =
        ActionItemExtractor::latestRevisions(TranscriptArtifacts::loadAll(folder), entry.meeting());
    return {ActionItemExtractor::extract(revisions, entry.meeting(), now), false};
}

std::vector<std::string> MCPArchiveReader::visibleNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // `increment` with an error code reports a failure instead of throwing. The loop then stops,
    // and the names gathered so far are discarded rather than passed off as a full listing.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string name = entries->path().filename().string();
        if (!name.empty() && name.front() != '.') {
            names.push_back(std::move(name));
        }
    }
    if (error) {
        return {};
    }
    mcp::sortCanonically(names);
    return names;
}

std::vector<std::string> MCPArchiveReader::queryTokens(std::string_view text) {
    const std::string head = surfaces::prefixCharacters(text, 500);
    // Match positions count UTF-16 units of this string, not bytes of `head`, so each piece has to
    // be cut from `searched`.
    const icu::UnicodeString searched =
        icu::UnicodeString::fromUTF8(icu::StringPiece(head.data(), static_cast<int32_t>(head.size())));
    std::vector<std::string> tokens;
    // Group 1 is a quoted phrase, group 2 a bare word: "Budget Plan" in quotes followed by Q3
    // gives the tokens "budget plan" and "q3". A quote that is never closed is skipped, and the
    // words after it are taken singly.
    for (const std::vector<RegexMatch>& groups : allRegexMatchGroups(R"re("([^"]+)"|([^\s"]+))re", searched)) {
        const RegexMatch& phrase = groups.size() > 1 ? groups[1] : RegexMatch{-1, -1};
        const RegexMatch& word = groups.size() > 2 ? groups[2] : RegexMatch{-1, -1};
        // A group that took no part in the match has a negative start, which selects the other
        // one.
        const RegexMatch& taken = phrase.start >= 0 ? phrase : word;
        if (taken.start < 0 || taken.end > searched.length() || taken.end < taken.start) {
            continue;
        }
        std::string piece;
        searched.tempSubStringBetween(taken.start, taken.end).toUTF8String(piece);
        // Trimming comes after folding and affects phrases, whose quotes may enclose outer spaces
        // that would otherwise have to occur in the line too.
        std::string token = text::trimmed(mcp::folded(piece));
        if (hasLetterOrDigit(token)) {
            tokens.push_back(std::move(token));
        }
    }
    return tokens;
}

} // namespace mirvak
