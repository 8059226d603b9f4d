/*
 * Keeps analysed meetings in one binary file and brings them back. The file starts with a mark and
 * a format version, followed by a header block and one block per meeting, with a length and a
 * checksum before the payload. MeetingWriter and MeetingReader go through the fields in the same
 * order with no tags between them, so a change to one must be made in the other. Reading takes
 * blocks in file order and decodes them in batches on several threads; bytes that make no sense
 * become an Outcome. Writing fills a temporary file that replaces the old one when complete.
 */
#include "MirvakCore/explore/ExploreCorpusCacheFile.h"

#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/explore/ExploreMomentBlock.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace ExploreCorpusCacheFile {
namespace {

namespace fs = std::filesystem;
using WordSet = ExploreLanguage::WordSet;
using WordPointer = std::shared_ptr<const WordSet>;
using MomentPointer = std::shared_ptr<const ExploreMoment>;

// The first 8 bytes of the file. The format version follows as 4 raw bytes, and both are checked
// before a block is read.
constexpr char magic[8] = {'M', 'i', 'r', 'v', 'a', 'k', 'E', 'C'};
// No meeting comes near this; a length beyond it is damage, not a block to
// allocate room for.
constexpr std::uint32_t largestBlock = 1u << 30;
// A block's length (4 bytes) and the checksum of its payload (8 bytes), both in the machine's byte
// order.
constexpr std::size_t blockHead = 4 + 8;

// Every field of these values is written and read below: a value that
// gains a field must gain it here too, and the format version must rise.
static_assert(sizeof(ExploreMeeting) == 1424);
// These sizes also depend on the standard library and the pointer width, so a build with others
// stops here until the numbers are looked at again.
static_assert(sizeof(ExploreMeeting::PreparedText) == 496);
static_assert(sizeof(ExploreMeeting::PreparedText::DecisionSentence) == 48);
static_assert(sizeof(ExploreMeeting::PreparedText::SummaryDecision) == 32);
static_assert(sizeof(ExploreBoardParts) == 248);
static_assert(sizeof(ExploreBoardParts::Question) == 96);
static_assert(sizeof(ExploreBoardParts::Speaker) == 144);
static_assert(sizeof(ExploreBoardParts::LineMoment) == 32);
static_assert(sizeof(ExploreBoardParts::Attendee) == 112);
static_assert(sizeof(ExploreFeatures) == 168);
static_assert(sizeof(ExploreFeatures::Term) == 64);
static_assert(sizeof(ExploreFeatures::Entity) == 24);
static_assert(sizeof(ExploreUtterance) == 72);
static_assert(sizeof(ExploreMoment) == 88);
static_assert(sizeof(ExploreQuoteSentence) == 32);
static_assert(sizeof(ExploreTopicMention) == 96);
static_assert(sizeof(SummaryDocument) == 536);
static_assert(sizeof(SummaryClaim) == 136);
static_assert(sizeof(SummaryCitation) == 144);
static_assert(sizeof(ActionItem) == 320);
static_assert(sizeof(MomentMarker) == 104);
static_assert(sizeof(CalendarAttendee) == 88);

// A value that cannot be what was written.
struct Damage {
    // The reason, which read hands to its caller as the detail of a damaged outcome.
    std::string what;
};

// A checksum against accidental damage (a torn or flipped page), not
// against tampering: eight bytes at a time, each word mixed before it
// joins, so that moved, swapped or changed bytes change the result.
std::uint64_t checksum(std::string_view bytes) {
    // Both the shift-xor and the multiplication by an odd number can be undone, so two different
    // words never mix to the same value.
    const auto mix = [](std::uint64_t word) {
        word ^= word >> 33;
        word *= 0xff51afd7ed558ccdull;
        word ^= word >> 33;
        return word;
    };
    // The size is part of the start value because the tail is filled up with zeros: without it
    // "ab" and "ab" with a zero byte after it would give the same sum.
    std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ bytes.size();
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        hash = (std::rotl(hash ^ mix(word), 27) * 5) + 0x52dce729;
    }
    // The 0 to 7 bytes left over, as one word. 20 bytes are two whole words and a tail of 4; with
    // 16 bytes the tail is 0 and is still mixed in.
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    hash = (std::rotl(hash ^ mix(tail ^ 0xa5), 27) * 5) + 0x52dce729;
    return mix(hash);
}

// --- Writing -------------------------------------------------------------------

class Out {
public:
    // Open to the caller, who sends it off and clears it to use the same storage for the next
    // entry.
    std::string bytes;

    void u8(std::uint8_t value) { bytes.push_back(static_cast<char>(value)); }
    void flag(bool value) { u8(value ? 1 : 0); }
    // Seven bits to a byte, lowest first, the high bit set while more follow: 300 becomes 0xAC
    // 0x02. Values below 128 take one byte and the largest takes ten. In::count reads it back.
    void count(std::uint64_t value) {
        while (value >= 0x80) {
            u8(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        u8(static_cast<std::uint8_t>(value));
    }
    // 0, -1, 1, -2 become 0, 1, 2, 3. So -64 still fits one byte (127), while 64 takes two (128).
    void integer(std::int64_t value) {
        // Zigzag, so that small negative numbers stay short.
        count((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
    }
    // The bits as they are, so that a NaN or a negative zero comes back unchanged.
    void number(double value) {
        char raw[8];
        std::memcpy(raw, &value, 8);
        bytes.append(raw, 8);
    }
    void date(Date value) { number(value.secondsSince1970); }
    // The length goes first, so the text may hold zero bytes and needs no end mark.
    void text(std::string_view value) {
        count(value.size());
        bytes.append(value);
    }
    void optionalText(const std::optional<std::string>& value) {
        flag(value.has_value());
        if (value) {
            text(*value);
        }
    }
    // An absent value costs one byte; the reader calls its own function for the value only when
    // this flag is 1.
    template <typename T, typename Write>
    void optional(const std::optional<T>& value, Write write) {
        flag(value.has_value());
        if (value) {
            write(*value);
        }
    }
    // The count goes first because the reader makes room by it and has no end mark to look for.
    template <typename Range, typename Write>
    void each(const Range& values, Write write) {
        count(values.size());
        for (const auto& value : values) {
            write(value);
        }
    }
};

// The shared values of one meeting, numbered in the order first met: a
// pointer is written as its number plus one, 0 for null.
template <typename Value>
class Table {
public:
    // Goes by address, not by value: two equal sets held at different addresses get two numbers.
    // The first value gets 1, since 0 means null, and the value numbered n stands at n - 1 in the
    // list.
    std::uint64_t number(const std::shared_ptr<const Value>& pointer) {
        if (!pointer) {
            return 0;
        }
        const auto [found, added] = numbers_.try_emplace(pointer.get(), values_.size() + 1);
        if (added) {
            values_.push_back(pointer.get());
        }
        return found->second;
    }
    // Plain pointers into the meeting being written, which has to outlive the table.
    const std::vector<const Value*>& values() const { return values_; }

private:
    std::unordered_map<const Value*, std::uint64_t> numbers_;
    std::vector<const Value*> values_;
};

// Writes one meeting and is then used up: the tables fill while the body is written, so a second
// call to write would go on with the old numbers.
class MeetingWriter {
public:
    explicit MeetingWriter(const ExploreMeeting& meeting) : meeting_(meeting) {}

    // The meeting's fields that moments repeat, its tables, then its body.
    void write(Out& out) {
        // The body goes to a buffer of its own, because writing it is what fills the tables, while
        // the reader needs the tables before the body.
        Out body;
        meeting(body);
        // Id, title and start stand ahead of the tables: the moments in them refer to these three
        // by a flag.
        out.text(meeting_.id);
        out.text(meeting_.prepared.boards.displayTitle);
        out.date(meeting_.startedAt);
        // Word sets before moments, the order in which MeetingReader::tables takes them. Writing a
        // moment adds nothing to either table, so both are complete here.
        out.each(words_.values(), [&](const WordSet* words) { wordSet(out, *words); });
        out.each(moments_.values(), [&](const ExploreMoment* moment) { this->moment(out, *moment); });
        out.bytes += body.bytes;
    }

private:
    static void wordSet(Out& out, const WordSet& words) {
        out.each(words, [&](const std::string& word) { out.text(word); });
    }

    // Most moments name their meeting as the meeting does: one flag each
    // stands for its id, display title and start.
    void moment(Out& out, const ExploreMoment& moment) const {
        // One bit for each field left out: 7 when the three agree with the meeting, 5 when the
        // title alone differs and is written after the byte.
        const bool sameID = moment.meetingID == meeting_.id;
        const bool sameTitle = moment.meetingTitle == meeting_.prepared.boards.displayTitle;
        // Compares bits, not numbers. With == a start of -0.0 would pass for 0.0 and come back
        // changed, and a NaN would never match itself.
        const bool sameStart = std::memcmp(&moment.meetingStartedAt.secondsSince1970,
                                           &meeting_.startedAt.secondsSince1970, sizeof(double)) == 0;
        out.u8(static_cast<std::uint8_t>((sameID ? 1 : 0) | (sameTitle ? 2 : 0) | (sameStart ? 4 : 0)));
        if (!sameID) {
            out.text(moment.meetingID);
        }
        if (!sameTitle) {
            out.text(moment.meetingTitle);
        }
        if (!sameStart) {
            out.date(moment.meetingStartedAt);
        }
        out.text(moment.sourceID);
        out.number(moment.offset);
        out.text(moment.text);
        out.optional(moment.speaker, [&](const SharedText& speaker) { out.text(speaker); });
        out.optional(moment.end, [&](double end) { out.number(end); });
    }

    static void attendee(Out& out, const CalendarAttendee& attendee) {
        out.optionalText(attendee.name);
        out.optionalText(attendee.email);
        out.flag(attendee.isSelf);
    }

    static void utterance(Out& out, const ExploreUtterance& utterance) {
        out.text(utterance.id);
        out.text(utterance.sourceID);
        out.number(utterance.start);
        out.number(utterance.end);
        out.text(utterance.text);
        out.text(utterance.speaker);
        out.flag(utterance.isMine);
    }

    static void claim(Out& out, const SummaryClaim& claim) {
        out.text(claim.text);
        out.each(claim.evidence, [&](const SummaryCitation& citation) {
            out.text(citation.transcriptID);
            out.text(citation.sourceID);
            out.text(citation.utteranceID);
            out.number(citation.start);
            out.number(citation.end);
            out.text(citation.quote);
        });
        out.optionalText(claim.owner);
        out.optionalText(claim.deadline);
    }

    static void summary(Out& out, const SummaryDocument& summary) {
        out.integer(summary.schemaVersion);
        out.text(summary.id);
        out.text(summary.meetingID);
        out.date(summary.createdAt);
        out.text(summary.model);
        out.text(summary.modelFingerprint);
        out.text(summary.inputFingerprint);
        out.text(summary.promptVersion);
        out.each(summary.transcriptIDs, [&](const std::string& id) { out.text(id); });
        out.text(summary.title);
        claim(out, summary.overview);
        // The reader fills the four lists in this same order. Nothing in the file tells them
        // apart, so swapping two here alone would swap their contents on reading.
        for (const auto* list : {&summary.topics, &summary.decisions, &summary.actions, &summary.questions}) {
            out.each(*list, [&](const SummaryClaim& each) { claim(out, each); });
        }
        out.optionalText(summary.speakerProfileID);
    }

    static void actionItem(Out& out, const ActionItem& item) {
        out.text(item.id);
        // The enumerator's number, which the reader uses as a position in its list of origins.
        out.u8(static_cast<std::uint8_t>(item.origin));
        out.text(item.text);
        out.text(item.owner);
        out.optionalText(item.sourceID);
        out.optional(item.offset, [&](double offset) { out.number(offset); });
        out.optional(item.dueDate, [&](Date date) { out.date(date); });
        out.flag(item.isDone);
        out.flag(item.isUserEdited);
        out.flag(item.isDismissed);
        out.optionalText(item.matchKey);
        out.date(item.createdAt);
        out.optionalText(item.assignedOwner);
        out.optional(item.priority, [&](ActionItemPriority priority) { out.u8(static_cast<std::uint8_t>(priority)); });
        out.optionalText(item.notes);
    }

    static void features(Out& out, const ExploreFeatures& features) {
        out.optionalText(features.language);
        // The terms keep their order: term positions elsewhere in the entry count along this list,
        // and the reader appends them one by one.
        out.each(features.terms, [&](const auto& entry) {
            out.text(entry.first);
            out.text(entry.second.surface);
            out.integer(entry.second.count);
            out.each(entry.second.utterances, [&](std::int64_t u) { out.integer(u); });
        });
        out.each(features.entities, [&](const ExploreFeatures::Entity& entity) {
            out.text(entity.text);
            out.u8(static_cast<std::uint8_t>(entity.kind));
            out.integer(entity.utterance);
        });
        out.each(features.barePeople, [&](const std::string& name) { out.text(name); });
    }

    // Whether the term index holds the hashes of the feature terms' keys in
    // order, as ExploreBoardParts::indexTerms makes it: then they are made
    // again on reading, not written.
    bool termHashesFollowFeatures() const {
        const ExploreBoardParts& boards = meeting_.prepared.boards;
        // Lists of unlike length cannot follow each other, and the loop below relies on equal
        // length when it indexes with k. Two empty lists do follow.
        if (boards.termHashes.size() != meeting_.features.terms.size()) {
            return false;
        }
        std::size_t k = 0;
        for (const auto& [key, term] : meeting_.features.terms) {
            if (boards.termHashes[k] != std::hash<std::string_view>{}(key)) {
                return false;
            }
            ++k;
        }
        return true;
    }

    void boards(Out& out, const ExploreBoardParts& boards) {
        out.flag(boards.made);
        out.text(boards.displayTitle);
        out.number(boards.totalTalk);
        out.text(boards.seriesKey);
        out.each(boards.questions, [&](const ExploreBoardParts::Question& question) {
            out.flag(question.fromSummary);
            out.count(question.source);
            // Written even when the moment holds the same text. The reader compares the two and
            // then drops its copy.
            out.text(question.wording());
            out.number(question.offset);
            out.optional(question.end, [&](double end) { out.number(end); });
            out.u8(static_cast<std::uint8_t>(question.form));
            out.optional(question.reply, [&](std::uint32_t reply) { out.count(reply); });
            // Numbers in the tables, not values: a moment shared by a question and a line is
            // written once and is one object again after reading.
            out.count(words_.number(question.words));
            out.count(moments_.number(question.moment));
            out.count(moments_.number(question.replyMoment));
        });
        out.each(boards.speakers, [&](const ExploreBoardParts::Speaker& speaker) {
            out.text(speaker.key);
            out.text(speaker.name);
            out.number(speaker.talk);
            out.each(speaker.lines, [&](std::size_t line) { out.count(line); });
            out.optional(speaker.bestLine, [&](std::size_t line) { out.count(line); });
            out.integer(speaker.bestLineWords);
            out.each(speaker.terms, [&](std::uint32_t term) { out.count(term); });
        });
        // The utterance and offset are written beside the moment's number, so that they return as
        // they were, even for parts put together by hand.
        out.each(boards.lineMoments, [&](const ExploreBoardParts::LineMoment& line) {
            out.count(line.utterance);
            out.number(line.offset);
            out.count(moments_.number(line.moment));
        });
        out.each(boards.attendees, [&](const ExploreBoardParts::Attendee& attendee) {
            out.text(attendee.key);
            out.text(attendee.name);
            out.optionalText(attendee.email);
            out.flag(attendee.isResource);
        });
        out.each(boards.termStarts, [&](std::uint32_t start) { out.count(start); });
        out.each(boards.termPositions, [&](std::uint32_t position) { out.count(position); });
        // A hash can take up to ten bytes as a count, while making it again needs none. Hashes
        // that do not follow the keys are written out, so that the parts still come back equal.
        const bool derived = termHashesFollowFeatures();
        out.flag(derived);
        if (!derived) {
            out.each(boards.termHashes, [&](std::size_t hash) { out.count(hash); });
        }
        out.each(boards.participants, [&](const std::string& participant) { out.text(participant); });
    }

    void prepared(Out& out, const ExploreMeeting& m) {
        const ExploreMeeting::PreparedText& prepared = m.prepared;
        // The folds of the lines that are not ASCII, in line order: the
        // reader folds the others itself, as the list does.
        out.count(prepared.folded.size());
        std::string scratch;
        for (std::size_t i = 0; i < prepared.folded.size(); ++i) {
            // Fold i belongs to utterance i, so the list of folds must not be longer than the
            // lines. The reader refuses an entry where it is.
            const std::string_view text = m.utterances[i].text;
            if (!text::isAscii(text)) {
                out.text(prepared.folded.at(i, text, scratch));
            }
        }
        // One list of byte ranges per text. An empty list still writes its count of 0, which keeps
        // the later lists at their places.
        out.count(prepared.sentences.size());
        for (std::size_t i = 0; i < prepared.sentences.size(); ++i) {
            out.each(prepared.sentences[i], [&](const text::ByteRange& span) {
                out.count(span.begin);
                out.count(span.end);
            });
        }
        out.each(prepared.decisions, [&](const ExploreMeeting::PreparedText::DecisionSentence& decision) {
            out.count(decision.utterance);
            out.text(decision.wording());
            out.u8(static_cast<std::uint8_t>(decision.confidence));
            out.count(words_.number(decision.words));
            out.count(moments_.number(decision.moment));
        });
        out.each(prepared.summaryDecisions, [&](const ExploreMeeting::PreparedText::SummaryDecision& decision) {
            out.count(words_.number(decision.words));
            out.count(moments_.number(decision.moment));
        });
        // Absent and empty differ: no list is the byte 0, an empty list is 1 and then the count 0.
        // The topics below work alike.
        out.optional(prepared.quotes, [&](const std::vector<ExploreQuoteSentence>& quotes) {
            out.each(quotes, [&](const ExploreQuoteSentence& quote) {
                out.count(quote.utterance);
                out.text(quote.sentence);
                out.number(quote.score);
            });
        });
        out.optional(prepared.topics, [&](const std::vector<ExploreTopicMention>& topics) {
            out.each(topics, [&](const ExploreTopicMention& topic) {
                out.text(topic.key);
                out.text(topic.surface);
                out.integer(topic.count);
                out.flag(topic.fromSummary);
                out.optional(topic.sample, [&](std::size_t sample) { out.count(sample); });
            });
        });
        boards(out, prepared.boards);
    }

    // The order is fixed by what the reader needs: the utterances before the features, whose
    // entities lie in them, and the features before the prepared texts, whose term hashes are made
    // from the keys.
    void meeting(Out& out) {
        const ExploreMeeting& m = meeting_;
        out.text(m.title);
        out.number(m.duration);
        out.optionalText(m.calendarTitle);
        out.each(m.attendees, [&](const CalendarAttendee& each) { attendee(out, each); });
        out.each(m.utterances, [&](const ExploreUtterance& each) { utterance(out, each); });
        out.optional(m.summary, [&](const SummaryDocument& each) { summary(out, each); });
        out.each(m.moments, [&](const MomentMarker& marker) {
            out.text(marker.id);
            out.number(marker.offset);
            out.text(marker.title);
            out.text(marker.note);
        });
        out.each(m.problems, [&](const std::string& problem) { out.text(problem); });
        out.each(m.actionItems, [&](const ActionItem& item) { actionItem(out, item); });
        features(out, m.features);
        prepared(out, m);
    }

    // Borrowed: the meeting must live as long as the writer, and the tables point into it too.
    const ExploreMeeting& meeting_;
    Table<WordSet> words_;
    Table<ExploreMoment> moments_;
};

// --- Reading -------------------------------------------------------------------

class In {
public:
    // The bytes are borrowed and must outlive the reader and the views it hands out. Without a
    // stop token a stop is never seen, as for the short header.
    explicit In(std::string_view bytes, std::stop_token stop = {}) : bytes_(bytes), stop_(std::move(stop)) {}

    // Asked once the last value is read: bytes left over mean that the writer and the reader did
    // not agree.
    bool atEnd() const { return at_ == bytes_.size(); }
    std::size_t length() const { return bytes_.size(); }

    // Called once per value of a list: a long entry is given up soon after
    // a stop, not only between entries.
    void step() {
        // Looks at the token at each 4096th value, so that the check costs little. The counter may
        // wrap, as 2^32 is a multiple of 4096.
        if (++steps_ % stepsBetweenStops == 0 && stop_.stop_requested()) {
            throw CancellationError();
        }
    }
    const std::stop_token& stop() const { return stop_; }

    std::uint8_t u8() {
        need(1);
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    bool flag() {
        const std::uint8_t value = u8();
        // The writer makes 0 and 1 alone; another value shows that the reading has lost its place,
        // and is not taken for true.
        if (value > 1) {
            fail("a flag");
        }
        return value == 1;
    }
    std::uint64_t count() {
        std::uint64_t value = 0;
        // 0xAC 0x02 gives 44 + (2 << 7) = 300. The shifts run from 0 to 63, which is ten bytes; a
        // tenth byte that still announces another is damage.
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t byte = u8();
            value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
        fail("a number");
    }
    std::int64_t integer() {
        const std::uint64_t raw = count();
        // Undoes the zigzag on unsigned values: the bracket is 0 for an even number and all ones
        // for an odd one. So 2 gives 1, and 1 gives 0 with its bits turned round, which is -1.
        return static_cast<std::int64_t>((raw >> 1) ^ (~(raw & 1) + 1));
    }
    std::size_t index() { return static_cast<std::size_t>(count()); }
    std::uint32_t u32() {
        const std::uint64_t value = count();
        // Refused rather than cut to 32 bits: 2^32 + 3 would otherwise pass for 3.
        if (value > UINT32_MAX) {
            fail("a position");
        }
        return static_cast<std::uint32_t>(value);
    }
    double number() {
        need(8);
        double value = 0;
        std::memcpy(&value, bytes_.data() + at_, 8);
        at_ += 8;
        return value;
    }
    Date date() { return Date{number()}; }
    std::string text() { return std::string(view()); }
    // A text as a view of the bytes read, valid as long as they are.
    std::string_view view() {
        const std::uint64_t size = count();
        // Checked before the cut, since substr would quietly shorten a text that runs past the
        // end.
        need(size);
        const std::string_view value = bytes_.substr(at_, size);
        at_ += size;
        return value;
    }
    std::optional<std::string> optionalText() {
        if (!flag()) {
            return std::nullopt;
        }
        return text();
    }
    template <typename Read>
    auto optional(Read read) -> std::optional<decltype(read())> {
        // The caller's function runs only after a 1, so an absent value takes no more than its
        // flag.
        if (!flag()) {
            return std::nullopt;
        }
        return read();
    }
    // A count of values that each take at least `leastBytes` bytes: one
    // that the bytes left cannot hold is damage, before anything is made
    // room for.
    std::size_t counted(std::size_t leastBytes) {
        const std::uint64_t value = count();
        // With 100 bytes left and at least 21 bytes to a value, 4 pass and 5 do not. Dividing
        // avoids the overflow that multiplying a huge count would bring.
        if (value > (bytes_.size() - at_) / leastBytes) {
            fail("a count");
        }
        return static_cast<std::size_t>(value);
    }
    // A count of values that each take at least one byte.
    std::size_t size() { return counted(1); }
    template <typename Read>
    auto each(Read read) -> std::vector<decltype(read())> {
        // The count is held against the bytes left before reserve, so a wild number cannot ask for
        // room for billions of values.
        const std::size_t n = size();
        std::vector<decltype(read())> values;
        values.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            step();
            values.push_back(read());
        }
        return values;
    }
    // The byte is a position in the list of choices. The list must hold the enumerators in the
    // order of their numbers, because the writer stores the number itself.
    template <typename Enum, std::size_t N>
    Enum choice(const std::array<Enum, N>& all) {
        const std::uint8_t value = u8();
        if (value >= N) {
            fail("a choice");
        }
        return all[value];
    }

    // The place named is where reading stands: for a value that was taken and then refused, it is
    // just past that value.
    [[noreturn]] void fail(std::string_view what) const {
        throw Damage{fmt::format("{} at byte {} of {} could not be read", what, at_, bytes_.size())};
    }

private:
    void need(std::uint64_t size) const {
        // Written as a subtraction because at_ + size could wrap for a huge size. at_ never passes
        // the end, so the difference cannot.
        if (size > bytes_.size() - at_) {
            fail("a value");
        }
    }

    static constexpr std::uint32_t stepsBetweenStops = 4096;

    std::string_view bytes_;
    // At most the length of bytes_: it moves on only after need or substr-sized checks have
    // passed.
    std::size_t at_ = 0;
    std::stop_token stop_;
    std::uint32_t steps_ = 0;
};

// Where `text` first occurs in `within`, as std::string_view::find has it,
// in time linear in the two: find compares the whole text at every place,
// which a long text that almost occurs in a long line makes quadratic.
std::size_t firstPlace(std::string_view within, std::string_view text) {
    // An empty text is found at the start, as with find, whatever the line holds.
    if (text.empty()) {
        return 0;
    }
    const void* found = ::memmem(within.data(), within.size(), text.data(), text.size());
    return found == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - within.data());
}

// Texts of an entry that were written as the bytes of one of its lines (a
// moment's, an entity's, a quote's) are looked for in their lines to share
// those bytes again. The lines looked through are bounded by a multiple of
// the entry's size, far above what a meeting needs (its texts sit in their
// own lines, a few to a line): a crafted entry of many texts against a long
// line cannot make the read take time beyond its size. A text not looked
// for keeps bytes of its own, the same text.
class LineSearch {
public:
    // The budget is 64 times the entry's size: an entry of 10,000 bytes may look through 640,000
    // bytes of lines. It is shared by the moments, entities and quotes of one meeting.
    explicit LineSearch(const In& in) : in_(in), left_(linesPerEntryByte * std::max<std::size_t>(in.length(), 1)) {}

    // `text` as the bytes of `line` where it first occurs in it, else
    // nothing.
    std::optional<SharedTextSlice> partOf(const SharedTextSlice& line, std::string_view text) {
        // Looked at before each search, because one search may run through a long line while step
        // is not called.
        if (in_.stop().stop_requested()) {
            throw CancellationError();
        }
        // A text longer than the line cannot lie in it and costs nothing of the budget. With the
        // budget used up, the caller falls back to a copy.
        if (text.size() > line.size() || left_ == 0) {
            return std::nullopt;
        }
        const std::string_view whole = line;
        // Near the end of the budget only the line's beginning is searched, so a text further
        // along counts as not found.
        const std::size_t looked = std::min(whole.size(), left_);
        const std::size_t found = firstPlace(whole.substr(0, looked), text);
        if (found == std::string_view::npos) {
            left_ -= looked;
            return std::nullopt;
        }
        // A hit costs the bytes up to its end: a text of 20 bytes at place 100 costs 120. A miss
        // costs the whole stretch looked through.
        left_ -= std::min(left_, found + text.size());
        return line.slice(found, text.size());
    }
    // The text is the same either way; what differs is whether it shares the line's bytes or has
    // its own.
    SharedTextSlice partOrCopy(const SharedTextSlice& line, std::string_view text) {
        std::optional<SharedTextSlice> part = partOf(line, text);
        return part ? std::move(*part) : SharedTextSlice(text);
    }

private:
    static constexpr std::size_t linesPerEntryByte = 64;

    const In& in_;
    std::size_t left_;
};

// The word sets of one meeting, in one block like its moments.
struct WordBlock {
    // Pointers to the elements are handed out, so the vector must not grow or shrink once they are
    // taken.
    std::vector<WordSet> sets;
};

// Read through In::choice: byte 0 is the first entry and byte 1 the second. A new enumerator has
// to be added here as well, or entries that use it are refused as damage.
constexpr std::array<ActionItem::Origin, 2> origins{ActionItem::Origin::extracted, ActionItem::Origin::manual};
constexpr std::array<ExploreQuestionForm, 2> questionForms{ExploreQuestionForm::open, ExploreQuestionForm::closed};

// Rebuilds one meeting, with its sharing, from the bytes MeetingWriter made. It is meant for one
// call of read: the tables and known texts belong to that meeting, and the views kept along the
// way point into the entry's bytes.
class MeetingReader {
public:
    explicit MeetingReader(In& in) : in_(in), search_(in) {}

    ExploreMeeting read() {
        ExploreMeeting m;
        m.id = in_.text();
        defaultTitle_ = in_.text();
        m.startedAt = in_.date();
        // Set before tables, since the moments read there take these values when their flags say
        // so.
        defaultID_ = m.id;
        defaultStart_ = m.startedAt;
        tables();
        m.title = in_.text();
        m.duration = in_.number();
        m.calendarTitle = in_.optionalText();
        m.attendees = in_.each([&] { return attendee(); });
        // Also gives the moments from tables their texts, which have to wait for the lines.
        m.utterances = utterances();
        m.summary = in_.optional([&] { return summary(); });
        m.moments = in_.each([&] {
            MomentMarker marker;
            marker.id = in_.text();
            marker.offset = in_.number();
            marker.title = in_.text();
            marker.note = in_.text();
            return marker;
        });
        m.problems = in_.each([&] { return in_.text(); });
        m.actionItems = in_.each([&] { return actionItem(); });
        // From here on the order carries data: the entities look into the finished utterances, and
        // the prepared texts need both the utterances and the feature terms.
        m.features = features(m.utterances);
        m.prepared = prepared(m);
        return m;
    }

private:
    WordSet wordSet() {
        WordSet words;
        const std::size_t n = in_.size();
        for (std::size_t i = 0; i < n; ++i) {
            in_.step();
            // Written in the set's order: each goes in at the end.
            words.emplace_hint(words.end(), in_.text());
        }
        // A repeated word leaves the set smaller than its count. The writer goes through a set, so
        // repeats can only be damage.
        if (words.size() != n) {
            in_.fail("a word set");
        }
        return words;
    }

    // The texts met so far, by their bytes: a line or moment looks its
    // source and speaker up at once, however many the entry names.
    using KnownTexts = std::unordered_map<std::string_view, SharedText>;

    // The meeting's one copy of a source's id or a speaker's label.
    static SharedText shared(KnownTexts& known, std::string_view text) {
        // The view is looked up first, so a name that is already known makes no new string. A
        // meeting with a thousand lines and two speakers ends up with two label texts.
        if (const auto found = known.find(text); found != known.end()) {
            return found->second;
        }
        SharedText made(text);
        // The key reads the bytes of the copy it is kept with.
        known.emplace(std::string_view(made), made);
        return made;
    }
    // Sources and speakers have a map each, so the same text used as both is kept twice.
    SharedText source(std::string_view id) { return shared(sources_, id); }
    SharedText label(std::string_view speaker) { return shared(labels_, speaker); }

    ExploreMoment moment() {
        const std::uint8_t same = in_.u8();
        // Three flags make at most 7; a higher bit was not written by MeetingWriter::moment.
        if (same > 7) {
            in_.fail("a moment");
        }
        ExploreMoment moment;
        // With 5, the id and the start come from the meeting and only the title is read from the
        // bytes.
        moment.meetingID = (same & 1) ? defaultID_ : SharedText(in_.text());
        moment.meetingTitle = (same & 2) ? defaultTitle_ : SharedText(in_.text());
        moment.meetingStartedAt = (same & 4) ? defaultStart_ : in_.date();
        moment.sourceID = source(in_.view());
        moment.offset = in_.number();
        // Given once the lines are read (see `utterances`).
        momentTexts_.push_back(in_.view());
        // Read as a view because label makes a string only for a speaker not met before.
        moment.speaker = in_.optional([&] { return label(in_.view()); });
        moment.end = in_.optional([&] { return in_.number(); });
        return moment;
    }

    void tables() {
        auto wordBlock = std::make_shared<WordBlock>();
        wordBlock->sets = in_.each([&] { return wordSet(); });
        words_.reserve(wordBlock->sets.size());
        for (const WordSet& set : wordBlock->sets) {
            // The pointer aims at one set but owns the whole block, so there is one block to count
            // and free, and it lives as long as one of its sets is held.
            words_.emplace_back(wordBlock, &set);
        }
        auto momentBlock = std::make_shared<ExploreMomentBlock>();
        // Kept without const beside the const pointers handed out below, so that utterances can
        // still fill in the texts.
        momentBlock_ = momentBlock;
        // Calling moment also adds to momentTexts_, one text per moment in the same order, so
        // index k means the same moment in both lists.
        momentBlock->moments = in_.each([&] { return moment(); });
        moments_.reserve(momentBlock->moments.size());
        for (const ExploreMoment& moment : momentBlock->moments) {
            // Taken after the list is complete: an element that moved would leave these pointers
            // behind.
            moments_.emplace_back(momentBlock, &moment);
        }
    }

    template <typename Pointer>
    Pointer shared(const std::vector<Pointer>& table) {
        // The counterpart of Table::number: 0 is null and 3 is table[2]. A number beyond the table
        // is damage, checked before it is used as an index.
        const std::uint64_t number = in_.count();
        if (number == 0) {
            return nullptr;
        }
        if (number > table.size()) {
            in_.fail("a shared value");
        }
        return table[number - 1];
    }

    CalendarAttendee attendee() {
        CalendarAttendee attendee;
        attendee.name = in_.optionalText();
        attendee.email = in_.optionalText();
        attendee.isSelf = in_.flag();
        return attendee;
    }

    // The ids and texts in one block, as ExploreMeeting::shareTexts puts
    // them, and the moments' texts pointed into it where they are a line's.
    std::vector<ExploreUtterance> utterances() {
        // Its id, source, speaker and text (a length each), start, end and
        // a flag: a count that these bytes cannot hold is refused before
        // the lines are made.
        constexpr std::size_t leastUtteranceBytes = 4 + 8 + 8 + 1;
        // The least size is 21 bytes: four lengths, two numbers and a flag. A line with empty
        // texts takes just that.
        const std::size_t n = in_.counted(leastUtteranceBytes);
        std::vector<ExploreUtterance> result(n);
        std::vector<std::string_view> texts;
        // Two views per line: the id of line i goes to 2 * i and its text to 2 * i + 1, which is
        // how they are picked out again below.
        texts.reserve(2 * n);
        for (ExploreUtterance& utterance : result) {
            in_.step();
            texts.push_back(in_.view());
            utterance.sourceID = source(in_.view());
            utterance.start = in_.number();
            utterance.end = in_.number();
            texts.push_back(in_.view());
            utterance.speaker = label(in_.view());
            utterance.isMine = in_.flag();
        }
        // Copies the ids and texts out of the entry's bytes, whose storage is used again for later
        // entries.
        std::vector<SharedTextSlice> shared = SharedTextSlice::inOneBlock(texts);
        for (std::size_t i = 0; i < n; ++i) {
            result[i].id = std::move(shared[2 * i]);
            result[i].text = std::move(shared[2 * i + 1]);
        }
        // No pointer to the moments has left the reader yet: they may still
        // be given their texts.
        std::vector<ExploreMoment>& moments = momentBlock_->moments;
        for (std::size_t k = 0; k < moments.size(); ++k) {
            // Has to follow the loop above, because a moment's text is cut from the finished text
            // of a line.
            moments[k].text = lineText(result, moments[k].offset, momentTexts_[k]);
        }
        return result;
    }

    // A moment's text as the bytes of the line it was made of, as
    // ExploreMoment::of makes it, when one of the last lines that start by
    // the moment's offset holds it; else a text of its own (a summary's
    // claim, say).
    SharedTextSlice lineText(const std::vector<ExploreUtterance>& lines, double offset, std::string_view text) {
        // A moment lies within its line; lines of other sources that start
        // in between are few.
        constexpr int linesTried = 8;
        // Answered at once: an empty text would be found in whatever line is tried first and would
        // hold on to its bytes for nothing.
        if (text.empty()) {
            return {};
        }
        // Finds the first line that starts after the offset, which relies on the lines standing in
        // order of their starts. With starts 0, 5 and 9 and offset 5 it is the line at 9, so the
        // first one tried is the line at 5.
        auto line = std::upper_bound(lines.begin(), lines.end(), offset,
                                     [](double at, const ExploreUtterance& u) { return at < u.start; });
        // Goes back one line at a time and stops at the first line or after eight tries. An offset
        // before the first start tries none.
        for (int tried = 0; line != lines.begin() && tried < linesTried; ++tried) {
            --line;
            if (std::optional<SharedTextSlice> part = search_.partOf(line->text, text)) {
                return std::move(*part);
            }
        }
        return SharedTextSlice(text);
    }

    SummaryClaim claim() {
        SummaryClaim claim;
        claim.text = in_.text();
        claim.evidence = in_.each([&] {
            SummaryCitation citation;
            citation.transcriptID = in_.text();
            citation.sourceID = in_.text();
            citation.utteranceID = in_.text();
            citation.start = in_.number();
            citation.end = in_.number();
            citation.quote = in_.text();
            return citation;
        });
        claim.owner = in_.optionalText();
        claim.deadline = in_.optionalText();
        return claim;
    }

    SummaryDocument summary() {
        SummaryDocument summary;
        summary.schemaVersion = in_.integer();
        summary.id = in_.text();
        summary.meetingID = in_.text();
        summary.createdAt = in_.date();
        summary.model = in_.text();
        summary.modelFingerprint = in_.text();
        summary.inputFingerprint = in_.text();
        summary.promptVersion = in_.text();
        summary.transcriptIDs = in_.each([&] { return in_.text(); });
        summary.title = in_.text();
        summary.overview = claim();
        // The lists in the order MeetingWriter::summary writes them.
        for (auto* list : {&summary.topics, &summary.decisions, &summary.actions, &summary.questions}) {
            *list = in_.each([&] { return claim(); });
        }
        summary.speakerProfileID = in_.optionalText();
        return summary;
    }

    ActionItem actionItem() {
        ActionItem item;
        item.id = in_.text();
        item.origin = in_.choice(origins);
        item.text = in_.text();
        item.owner = in_.text();
        item.sourceID = in_.optionalText();
        item.offset = in_.optional([&] { return in_.number(); });
        item.dueDate = in_.optional([&] { return in_.date(); });
        item.isDone = in_.flag();
        item.isUserEdited = in_.flag();
        item.isDismissed = in_.flag();
        item.matchKey = in_.optionalText();
        item.createdAt = in_.date();
        item.assignedOwner = in_.optionalText();
        // An absent priority is a 0 flag and differs from the first priority, which is a 1 flag
        // and then the byte 0.
        item.priority = in_.optional([&] { return in_.choice(allActionItemPriorities); });
        item.notes = in_.optionalText();
        return item;
    }

    // The entities' texts are the bytes of their lines where found there.
    ExploreFeatures features(const std::vector<ExploreUtterance>& utterances) {
        ExploreFeatures features;
        features.language = in_.optionalText();
        const std::size_t terms = in_.size();
        features.terms.reserve(terms);
        // Outside the loop because append gets it by reference; the list from each replaces its
        // content for every term.
        std::vector<std::int64_t> positions;
        for (std::size_t i = 0; i < terms; ++i) {
            in_.step();
            const std::string_view key = in_.view();
            const std::string_view surface = in_.view();
            const std::int64_t count = in_.integer();
            positions = in_.each([&] { return in_.integer(); });
            // A term that the list will not take makes the entry damage, as dropping it would
            // shift the positions of the terms after it.
            if (!features.terms.append(key, surface, count, positions)) {
                in_.fail("a term");
            }
        }
        features.terms.shrink_to_fit();
        features.entities = in_.each([&] {
            ExploreFeatures::Entity entity;
            const std::string_view text = in_.view();
            entity.kind = in_.choice(allExploreEntityKinds);
            const std::int64_t utterance = in_.integer();
            // Checked before the narrowing cast below, which would turn a number out of range into
            // another line.
            if (utterance < INT32_MIN || utterance > INT32_MAX) {
                in_.fail("an entity");
            }
            entity.utterance = static_cast<std::int32_t>(utterance);
            // A negative number or one past the last line names no line, so the text gets bytes of
            // its own.
            entity.text = utterance >= 0 && static_cast<std::size_t>(utterance) < utterances.size()
                              ? search_.partOrCopy(utterances[static_cast<std::size_t>(utterance)].text, text)
                              : SharedTextSlice(text);
            return entity;
        });
        features.barePeople = in_.each([&] { return std::string(in_.view()); });
        return features;
    }

    ExploreBoardParts boards(const ExploreMeeting& meeting) {
        ExploreBoardParts boards;
        boards.made = in_.flag();
        // Keeps the one shared title where the texts agree, so the boards and the moments do not
        // hold two copies.
        if (std::string title = in_.text(); title == defaultTitle_) {
            boards.displayTitle = defaultTitle_;
        } else {
            boards.displayTitle = std::move(title);
        }
        boards.totalTalk = in_.number();
        boards.seriesKey = in_.text();
        boards.questions = in_.each([&] {
            ExploreBoardParts::Question question;
            question.fromSummary = in_.flag();
            question.source = in_.u32();
            question.text = in_.text();
            question.offset = in_.number();
            question.end = in_.optional([&] { return in_.number(); });
            question.form = in_.choice(questionForms);
            question.reply = in_.optional([&] { return in_.u32(); });
            question.words = shared(words_);
            question.moment = shared(moments_);
            question.replyMoment = shared(moments_);
            // As made: a moment that holds the wording leaves `text` empty.
            if (question.moment && std::string_view(question.moment->text) == std::string_view(question.text)) {
                question.text = SharedText();
            }
            return question;
        });
        boards.speakers = in_.each([&] {
            ExploreBoardParts::Speaker speaker;
            speaker.key = in_.text();
            speaker.name = in_.text();
            speaker.talk = in_.number();
            speaker.lines = in_.each([&] { return in_.index(); });
            speaker.bestLine = in_.optional([&] { return in_.index(); });
            speaker.bestLineWords = in_.integer();
            speaker.terms = in_.each([&] { return in_.u32(); });
            return speaker;
        });
        boards.lineMoments = in_.each([&] {
            ExploreBoardParts::LineMoment line;
            line.utterance = in_.index();
            line.offset = in_.number();
            line.moment = shared(moments_);
            return line;
        });
        boards.attendees = in_.each([&] {
            ExploreBoardParts::Attendee attendee;
            attendee.key = in_.text();
            attendee.name = in_.text();
            attendee.email = in_.optionalText();
            attendee.isResource = in_.flag();
            return attendee;
        });
        boards.termStarts = in_.each([&] { return in_.u32(); });
        boards.termPositions = in_.each([&] { return in_.u32(); });
        if (in_.flag()) {
            boards.termHashes.reserve(meeting.features.terms.size());
            // Gives the same hashes as ExploreBoardParts::indexTerms would, in the order of the
            // terms, which were read before this.
            for (const auto& [key, term] : meeting.features.terms) {
                boards.termHashes.push_back(std::hash<std::string_view>{}(key));
            }
        } else {
            // Hashes the writer found not to follow the keys, taken as they stand.
            boards.termHashes = in_.each([&] { return static_cast<std::size_t>(in_.count()); });
        }
        boards.participants = in_.each([&] { return in_.text(); });
        return boards;
    }

    ExploreMeeting::PreparedText prepared(const ExploreMeeting& meeting) {
        using PreparedText = ExploreMeeting::PreparedText;
        PreparedText prepared;
        const std::size_t texts = in_.size();
        // The loop below indexes the utterances with the same i, so more folds than lines would
        // read past their end.
        if (texts > meeting.utterances.size()) {
            in_.fail("the folded texts");
        }
        for (std::size_t i = 0; i < texts; ++i) {
            in_.step();
            const std::string_view text = meeting.utterances[i].text;
            if (text::isAscii(text)) {
                // No bytes were written for an ASCII line, so reading one here would put the rest
                // of the entry out of step.
                prepared.folded.push_back(text);
            } else {
                prepared.folded.push_back(text, in_.text());
            }
        }
        prepared.folded.shrink_to_fit();
        // Counts the texts that have a list of sentences; an entry in it may be an empty list.
        const std::size_t lists = in_.size();
        prepared.sentences.reserve(lists);
        for (std::size_t i = 0; i < lists; ++i) {
            in_.step();
            prepared.sentences.push_back(in_.each([&] {
                text::ByteRange span;
                span.begin = in_.index();
                span.end = in_.index();
                return span;
            }));
        }
        prepared.sentences.shrink_to_fit();
        prepared.decisions = in_.each([&] {
            PreparedText::DecisionSentence decision;
            decision.utterance = in_.u32();
            decision.sentence = in_.text();
            decision.confidence = in_.choice(allExploreDecisionConfidences);
            decision.words = shared(words_);
            decision.moment = shared(moments_);
            // The same rule as for a question: where the moment holds the sentence, the decision's
            // own copy is left empty.
            if (decision.moment && std::string_view(decision.moment->text) == std::string_view(decision.sentence)) {
                decision.sentence = SharedText();
            }
            return decision;
        });
        prepared.summaryDecisions = in_.each([&] {
            PreparedText::SummaryDecision decision;
            decision.words = shared(words_);
            decision.moment = shared(moments_);
            return decision;
        });
        prepared.quotes = in_.optional([&] {
            return in_.each([&] {
                ExploreQuoteSentence quote;
                quote.utterance = in_.index();
                // The text is taken from the bytes in both branches, so reading stays in step even
                // when the quote names a line that does not exist.
                quote.sentence = quote.utterance < meeting.utterances.size()
                                     ? search_.partOrCopy(meeting.utterances[quote.utterance].text, in_.view())
                                     : SharedTextSlice(in_.view());
                quote.score = in_.number();
                return quote;
            });
        });
        // Keeps a list that was not made apart from one that is empty.
        prepared.topics = in_.optional([&] {
            return in_.each([&] {
                ExploreTopicMention topic;
                topic.key = in_.text();
                topic.surface = in_.text();
                topic.count = in_.integer();
                topic.fromSummary = in_.flag();
                topic.sample = in_.optional([&] { return in_.index(); });
                return topic;
            });
        });
        prepared.boards = boards(meeting);
        return prepared;
    }

    // Borrowed, and shared with search_, which sizes its budget by it and watches its stop token.
    In& in_;
    LineSearch search_;
    // Shared by the meeting's moments and lines, as when it was made.
    SharedText defaultID_;
    SharedText defaultTitle_;
    Date defaultStart_;
    // Filled by the moments first and then by the lines, so a source named by both is one text.
    KnownTexts sources_;
    KnownTexts labels_;
    // In the order of the file: the value numbered n is at n - 1. The same holds for moments_.
    std::vector<WordPointer> words_;
    std::vector<MomentPointer> moments_;
    // The way to change moments that others can already see as const; used until the lines are
    // read.
    std::shared_ptr<ExploreMomentBlock> momentBlock_;
    // The texts of momentBlock_'s moments, in the bytes read.
    std::vector<std::string_view> momentTexts_;
};

// --- Files ----------------------------------------------------------------------

void header(Out& out, const Key& key, std::uint64_t entries) {
    // The key stands before the count, and read takes them in this order to decide whether the
    // file is meant for the caller.
    out.text(key.library);
    out.text(key.analysis);
    out.flag(key.analyzesLanguage);
    out.count(entries);
}

// Buffered writes to a descriptor; failures throw PosixError.
class FileOut {
public:
    // The descriptor is borrowed and stays open. What is still in the buffer is not written on
    // destruction, so the owner has to call flush at the end.
    FileOut(int fd, fs::path shown) : fd_(fd), shown_(std::move(shown)) { buffer_.reserve(capacity); }

    void append(std::string_view bytes) {
        // Sends the older bytes first, which keeps the order also when the new ones go past the
        // buffer. The buffer thus stays within its 1 MiB.
        if (buffer_.size() + bytes.size() > capacity) {
            flush();
        }
        if (bytes.size() > capacity) {
            send(bytes);
        } else {
            buffer_.append(bytes);
        }
    }
    // The length must fit 32 bits; write refuses an entry above largestBlock before it comes here.
    // The checksum covers the payload, not the length.
    void block(std::string_view payload) {
        const auto length = static_cast<std::uint32_t>(payload.size());
        const std::uint64_t sum = checksum(payload);
        char head[blockHead];
        std::memcpy(head, &length, 4);
        std::memcpy(head + 4, &sum, 8);
        append(std::string_view(head, blockHead));
        append(payload);
    }
    void flush() {
        send(buffer_);
        buffer_.clear();
    }

private:
    static constexpr std::size_t capacity = 1 << 20;

    void send(std::string_view bytes) {
        // One write may take fewer bytes than asked, so the rest is offered again until none is
        // left. An interrupted call has written nothing and is repeated.
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw PosixError(errno, shown_.string(), "Write the Explore cache");
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    // Belongs to the caller, which synchronises and closes it after the last flush.
    int fd_;
    fs::path shown_;
    std::string buffer_;
};

// Closes the descriptor when the scope is left, also by an exception; not copyable, as two owners
// would close it twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over and keeps -1, which the destructor passes by.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Reads blocks from a file of `size` bytes, buffered; a short block is
// damage.
class FileIn {
public:
    // The size is the one found at opening, and serves to refuse lengths before room is made for
    // them.
    FileIn(int fd, std::uint64_t size, fs::path shown) : fd_(fd), size_(size), shown_(std::move(shown)) {}

    // The next block's payload, checked, in storage kept for the next one.
    std::string_view block() {
        char head[blockHead];
        take(head, blockHead);
        std::uint32_t length = 0;
        std::uint64_t sum = 0;
        std::memcpy(&length, head, 4);
        std::memcpy(&sum, head + 4, 8);
        // offset_ already stands behind the head, so the head's size is taken off to name the
        // block's first byte.
        if (length > largestBlock) {
            throw Damage{fmt::format("a block of {} bytes at byte {}", length, offset_ - blockHead)};
        }
        // A length that the rest of the file cannot hold is found out
        // before room is made for it.
        if (offset_ > size_ || length > size_ - offset_) {
            throw Damage{fmt::format("the file ends at byte {}, inside a block of {} bytes", size_, length)};
        }
        payload_.resize(length);
        // Fills the storage of the block before, so a view returned earlier is no longer good
        // after this call.
        take(payload_.data(), length);
        // Checked before a value is decoded, so the decoder sees the bytes as they were written
        // unless the checksums happen to agree.
        if (checksum(payload_) != sum) {
            throw Damage{fmt::format("the block ending at byte {} does not match its checksum", offset_)};
        }
        return payload_;
    }
    void take(char* into, std::size_t size) {
        while (size > 0) {
            // Refills as often as needed, so a payload may be larger than the buffer: one of 3 MiB
            // is put together from several reads.
            if (at_ == filled_) {
                fill();
                if (filled_ == 0) {
                    throw Damage{fmt::format("the file ends at byte {}, inside a block", offset_)};
                }
            }
            const std::size_t n = std::min(size, filled_ - at_);
            std::memcpy(into, buffer_.data() + at_, n);
            at_ += n;
            into += n;
            size -= n;
            offset_ += n;
        }
    }
    bool atEnd() {
        // Reads ahead only when the buffer is used up, so no bytes are lost by asking.
        if (at_ == filled_) {
            fill();
        }
        return filled_ == 0;
    }

private:
    void fill() {
        at_ = 0;
        filled_ = 0;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                throw PosixError(errno, shown_.string(), "Read the Explore cache");
            }
            // 0 stands for the end of the file, and both callers read it that way.
            filled_ = static_cast<std::size_t>(n);
            return;
        }
    }

    int fd_;
    std::uint64_t size_;
    fs::path shown_;
    std::vector<char> buffer_ = std::vector<char>(1 << 20);
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
    // The position in the file of the next byte to hand out, not of the last byte read from the
    // disk.
    std::size_t offset_ = 0;
    std::string payload_;
};

// Carries no entries, so a failure halfway through the file does not give the caller a part of the
// cache.
Reading failed(Outcome outcome, std::string detail) {
    Reading result;
    result.outcome = outcome;
    result.detail = std::move(detail);
    return result;
}

// Entries are decoded a batch at a time on several threads: decoding (the
// allocation of every string and vector) is what a read spends its time
// on, while the blocks themselves are read in order on the calling thread.
// A batch bounds the payloads held beside the cache.
constexpr std::size_t batchSize = 256;
// Past a few threads, decoding waits on the allocator more than it works:
// each thread's arena grows its heap a page run at a time, and every
// growth takes the process's one lock of its memory map.
constexpr unsigned mostDecodingThreads = 4;

// What a thread leaves for the calling thread: a meeting, or a reason in damage, or stopped when
// the work was given up.
struct Decoded {
    std::string id;
    std::string fingerprint;
    ExploreCorpus::MeetingPointer meeting;
    std::optional<std::string> damage;
    bool stopped = false;
};

// Turns damage, lack of memory and a stop into fields of the result. An exception that left a
// helper thread would end the process, so they have to be caught here.
Decoded decode(std::string_view payload, const std::stop_token& stop) {
    Decoded result;
    try {
        In entry(payload, stop);
        result.id = entry.text();
        result.fingerprint = entry.text();
        result.meeting = std::make_shared<const ExploreMeeting>(MeetingReader(entry).read());
        // A payload that holds more than its meeting is refused even though the meeting itself
        // could be read.
        if (!entry.atEnd()) {
            entry.fail("the entry's end");
        }
        // The id is written twice, as the key of the cache and in the meeting. A cache whose key
        // is not its meeting's id therefore cannot be read back.
        if (result.meeting->id != result.id) {
            result.damage = "another meeting than its id";
        }
    } catch (const Damage& damage) {
        result.damage = damage.what;
    } catch (const std::bad_alloc&) {
        result.damage = "a value too large to hold";
    } catch (const CancellationError&) {
        result.stopped = true;
    }
    return result;
}

void decodeAll(const std::vector<std::string>& payloads, std::vector<Decoded>& decoded, unsigned threads,
               const std::stop_token& stop) {
    decoded.clear();
    decoded.resize(payloads.size());
    // No more threads than payloads: a last batch of 2 uses two even where four are allowed. The
    // calling thread is one of them.
    const unsigned workers = static_cast<unsigned>(std::min<std::size_t>(threads, payloads.size()));
    if (workers <= 1) {
        for (std::size_t k = 0; k < payloads.size(); ++k) {
            decoded[k] = decode(payloads[k], stop);
        }
        return;
    }
    // Each index is handed out once, so no two threads write the same slot and the results need no
    // lock. They stand in payload order whoever makes them.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < payloads.size(); k = next++) {
            decoded[k] = decode(payloads[k], stop);
        }
    };
    // Declared after the counter and the function it uses, so its destructor joins the threads
    // while both still exist. After that the results are complete.
    std::vector<std::jthread> helpers;
    helpers.reserve(workers - 1);
    for (unsigned t = 1; t < workers; ++t) {
        helpers.emplace_back(work);
    }
    work();
}

} // namespace

// Gives back the whole cache or none of it: the outcome tells whether the file is absent, made for
// something else, damaged or not to be opened. A requested stop throws CancellationError. With
// threads at 0 the number is chosen here.
Reading read(const fs::path& file, const Key& key, std::stop_token stop, unsigned threads) {
    // A regular file only, never through a link: a FIFO in its place
    // cannot stall the read.
    std::optional<FileDescriptor> fd;
    struct stat status {};
    try {
        fd = openRegularFile(AT_FDCWD, file, O_RDONLY, file.string(), "Read the Explore cache");
        if (fd && ::fstat(fd->get(), &status) != 0) {
            throw PosixError(errno, file.string(), "Read the Explore cache");
        }
    } catch (const PosixError& error) {
        // No file yet is an ordinary case and gets an outcome of its own, without a detail.
        if (error.code() == ENOENT) {
            return failed(Outcome::missing, {});
        }
        return failed(Outcome::unreadable, error.description());
    }
    if (!fd) {
        return failed(Outcome::unreadable, "a link or not a regular file");
    }
    if (threads == 0) {
        // hardware_concurrency may be 0 when it is not known, which becomes 1; 16 becomes 4. A
        // number given by the caller is used as it is.
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, mostDecodingThreads);
    }
    FileIn in(fd->get(), static_cast<std::uint64_t>(status.st_size), file);
    try {
        char start[12];
        try {
            // Caught on its own, because a file of fewer than 12 bytes has no mark and so counts
            // as foreign, not as damaged.
            in.take(start, sizeof start);
        } catch (const Damage&) {
            return failed(Outcome::foreign, "no format mark");
        }
        std::uint32_t version = 0;
        std::memcpy(&version, start + 8, 4);
        // The mark is judged before the version, as the version's bytes mean nothing in a file of
        // another kind.
        if (std::memcmp(start, magic, sizeof magic) != 0) {
            return failed(Outcome::foreign, "no format mark");
        }
        if (version != formatVersion) {
            return failed(Outcome::foreign, fmt::format("format version {}", version));
        }
        // A view of the file reader's storage, so what is needed of it is copied out before the
        // next block is read.
        In head(in.block());
        Key found;
        found.library = head.text();
        found.analysis = head.text();
        found.analyzesLanguage = head.flag();
        const std::uint64_t entries = head.count();
        if (!head.atEnd()) {
            head.fail("the header's end");
        }
        // The key is compared before the entries are read, so a file made for something else costs
        // no more than its header.
        if (found.library != key.library) {
            return failed(Outcome::foreign, "another library");
        }
        if (found.analysis != key.analysis) {
            return failed(Outcome::foreign, "made under another analysis");
        }
        if (found.analyzesLanguage != key.analyzesLanguage) {
            return failed(Outcome::foreign, "another language setting");
        }
        Reading result;
        std::vector<std::string> batch;
        std::vector<Decoded> decoded;
        for (std::uint64_t first = 0; first < entries;) {
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            // 600 entries make batches of 256, 256 and 88.
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(batchSize, entries - first));
            batch.resize(count);
            for (std::string& payload : batch) {
                if (stop.stop_requested()) {
                    throw CancellationError();
                }
                // Copied, because the next call of block overwrites the storage behind the view.
                payload.assign(in.block());
            }
            decodeAll(batch, decoded, threads, stop);
            // Asked before damage is looked at: entries given up by a stop hold no meeting and
            // must not be put into the cache.
            if (std::any_of(decoded.begin(), decoded.end(), [](const Decoded& entry) { return entry.stopped; })) {
                throw CancellationError();
            }
            for (std::size_t k = 0; k < count; ++k) {
                Decoded& entry = decoded[k];
                if (entry.damage) {
                    throw Damage{fmt::format("entry {}: {}", first + k, *entry.damage)};
                }
                const auto [at, added] = result.cache.emplace(
                    std::move(entry.id), ExploreCorpusLoader::CacheEntry{std::move(entry.fingerprint), std::move(entry.meeting)});
                // The cache holds an id once, so a second entry with it would be lost in silence;
                // the file counts as damaged instead.
                if (!added) {
                    throw Damage{fmt::format("entry {} repeats a meeting", first + k)};
                }
            }
            first += count;
        }
        // The header's count and the file's end have to agree; bytes beyond the last entry are not
        // passed over.
        if (!in.atEnd()) {
            return failed(Outcome::damaged, "bytes after the last entry");
        }
        result.outcome = Outcome::loaded;
        return result;
    } catch (const Damage& damage) {
        return failed(Outcome::damaged, damage.what);
    } catch (const PosixError& error) {
        return failed(Outcome::unreadable, error.description());
    } catch (const std::bad_alloc&) {
        return failed(Outcome::damaged, "a value too large to hold");
    }
}

// Replaces the file in one step: the content goes to a temporary file in the same folder and is
// renamed when it is on the disk. A failure or a stop throws and leaves the old file as it was up
// to the rename.
void write(const fs::path& file, const Key& key, const ExploreCorpusLoader::Cache& cache, std::stop_token stop) {
    // A bare file name has an empty parent, which stands for the current folder.
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code made;
    if (!fs::exists(folder, made)) {
        fs::create_directories(folder, made);
        if (made) {
            throw PosixError(made.value(), folder.string(), "Make the Explore cache folder");
        }
        // Applies to a folder made just now. Its result is not looked at, so the write goes on
        // without it.
        fs::permissions(folder, fs::perms::owner_all, made);
    }
    // In the same folder because rename cannot cross file systems; the random part keeps two
    // writers from using one name.
    const fs::path temporary = folder / ("." + file.filename().string() + "." + Uuid::random().text() + ".tmp");
    // O_EXCL refuses a name that exists, and 0600 lets the owner alone read the file.
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) {
        throw PosixError(errno, temporary.string(), "Write the Explore cache");
    }
    try {
        FileOut out(fd.get(), temporary);
        char start[12];
        std::memcpy(start, magic, sizeof magic);
        std::memcpy(start + 8, &formatVersion, 4);
        out.append(std::string_view(start, sizeof start));
        // Counts what the loop below writes: both leave out entries without a meeting. A different
        // count would make the file damaged on reading.
        const auto entries = static_cast<std::uint64_t>(
            std::count_if(cache.begin(), cache.end(), [](const auto& entry) { return entry.second.meeting; }));
        Out head;
        header(head, key, entries);
        out.block(head.bytes);
        // One buffer for the whole loop, so its storage is used again from entry to entry.
        Out entry;
        for (const auto& [id, cached] : cache) {
            if (!cached.meeting) {
                continue;
            }
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            entry.bytes.clear();
            entry.text(id);
            entry.text(cached.fingerprint);
            // A new writer per meeting, so the numbers in its tables start at 1 again and an entry
            // can be decoded without the others.
            MeetingWriter(*cached.meeting).write(entry);
            // The reader refuses longer blocks, so such a file could not be read back; the write
            // is given up and the old file stays.
            if (entry.bytes.size() > largestBlock) {
                throw Error(fmt::format("A meeting of {} bytes is too large for the Explore cache.", entry.bytes.size()));
            }
            out.block(entry.bytes);
        }
        // The last bytes are still in the buffer, and fsync does not know of them.
        out.flush();
        // Before the rename, so that after a crash the name does not stand for content that had
        // not reached the disk.
        if (::fsync(fd.get()) != 0) {
            throw PosixError(errno, temporary.string(), "Synchronise the Explore cache");
        }
        // Closed by hand because an error can still show up here. The descriptor is released
        // first, so that the destructor does not close it again when this throws.
        if (::close(fd.release()) != 0) {
            throw PosixError(errno, temporary.string(), "Close the Explore cache");
        }
        if (::rename(temporary.c_str(), file.c_str()) != 0) {
            throw PosixError(errno, file.string(), "Replace the Explore cache");
        }
    } catch (...) {
        // An error from the removal is dropped, so that the caller sees the one that stopped the
        // write.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    // Puts the rename itself on the disk. It stands outside the try, as the temporary name is gone
    // by then.
    synchronizeFolder(folder);
}

} // namespace ExploreCorpusCacheFile

std::string_view toString(ExploreCorpusCacheFile::Outcome outcome) {
    using Outcome = ExploreCorpusCacheFile::Outcome;
    // Without a default a compiler can warn when an enumerator is added; the line after the switch
    // answers for a value that is none of them.
    switch (outcome) {
    case Outcome::loaded:
        return "loaded";
    case Outcome::missing:
        return "missing";
    case Outcome::foreign:
        return "foreign";
    case Outcome::damaged:
        return "damaged";
    case Outcome::unreadable:
        return "unreadable";
    }
    return "unknown";
}

} // namespace mirvak
