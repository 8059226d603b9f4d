#include "MirvakCore/detection/ChatArtifacts.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/detection/DetectionText.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& operation, const fs::path& path) {
    throw PosixError(errno, path.string(), operation);
}

FileDescriptor openComponent(int parent, const std::string& name, const fs::path& shown) {
    const int descriptor = ::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        fail("open directory component " + name, shown);
    }
    return FileDescriptor(descriptor);
}

// Holds a flock (shared or exclusive) for the time of a read or an append;
// released before the descriptor closes.
class Lock {
public:
    Lock(int descriptor, int operation, const fs::path& shown) : descriptor_(descriptor) {
        while (::flock(descriptor_, operation) != 0) {
            if (errno != EINTR) {
                fail("lock chat messages", shown);
            }
        }
    }
    ~Lock() { ::flock(descriptor_, LOCK_UN); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    int descriptor_;
};

std::int64_t checkedSize(int descriptor, const fs::path& shown) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        fail("stat chat sidecar", shown);
    }
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || status.st_size > ChatArtifacts::fileLimit) {
        throw CatalogError::invalid("Chat sidecar must be a bounded regular file with no hard links");
    }
    return status.st_size;
}

std::string readBytes(int descriptor, std::int64_t count, const fs::path& shown) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got == 0) {
                errno = EIO; // the file ended early
            }
            fail("read chat records", shown);
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

struct DecodedRecords {
    std::vector<ChatMessage> messages;
    std::size_t consumed = 0;
};

// Reads a stored line in the one form the writer gives it (members in
// name order, no white space, strings without escapes, a plain offset);
// anything else, damaged lines included, returns nothing and is read by the
// full JSON parser, so that what is accepted or refused stays the parser's
// decision. Only lines the parser reads to the same message are taken here.
class WrittenRecord {
public:
    explicit WrittenRecord(std::string_view line) : line_(line) {}

    std::optional<ChatMessage> read() {
        ChatMessage message;
        if (!literal("{")) {
            return std::nullopt;
        }
        if (literal("\"author\":")) {
            std::string_view author;
            if (!string(author) || !literal(",")) {
                return std::nullopt;
            }
            message.author = std::string(author);
        }
        std::string_view id;
        std::string_view meetingID;
        std::string_view provider;
        std::string_view source;
        std::string_view text;
        if (!literal("\"backfilled\":") || !boolean(message.backfilled) || !literal(",\"id\":") || !string(id) ||
            !literal(",\"meetingID\":") || !string(meetingID) || !literal(",\"offset\":") || !number(message.offset) ||
            !literal(",\"provider\":") || !string(provider) || !literal(",\"schemaVersion\":1,\"source\":") ||
            !string(source) || !literal(",\"text\":") || !string(text) || !literal("}") || at_ != line_.size()) {
            return std::nullopt;
        }
        const auto parsedProvider = parseMeetingProvider(provider);
        const auto parsedSource = parseChatMessageSource(source);
        if (!parsedProvider || !parsedSource) {
            return std::nullopt;
        }
        message.schemaVersion = 1;
        message.id = std::string(id);
        message.meetingID = std::string(meetingID);
        message.provider = *parsedProvider;
        message.source = *parsedSource;
        message.text = std::string(text);
        return message;
    }

private:
    bool literal(std::string_view expected) {
        if (line_.substr(at_, expected.size()) != expected) {
            return false;
        }
        at_ += expected.size();
        return true;
    }

    bool boolean(bool& value) {
        if (literal("true")) {
            value = true;
            return true;
        }
        if (literal("false")) {
            value = false;
            return true;
        }
        return false;
    }

    // A string with no escape, its bytes well-formed UTF-8 as the parser
    // requires (no overlong form, no surrogate, nothing past U+10FFFF).
    bool string(std::string_view& value) {
        if (!literal("\"")) {
            return false;
        }
        const std::size_t start = at_;
        const auto byte = [&](std::size_t index) {
            return index < line_.size() ? static_cast<unsigned char>(line_[index]) : 0u;
        };
        const auto within = [](unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; };
        while (at_ < line_.size()) {
            const unsigned char c = byte(at_);
            if (c == '"') {
                value = line_.substr(start, at_ - start);
                ++at_;
                return true;
            }
            if (c < 0x20 || c == '\\') {
                return false;
            }
            if (c < 0x80) {
                ++at_;
                continue;
            }
            unsigned char low = 0x80;
            unsigned char high = 0xBF;
            std::size_t following = 0;
            if (within(c, 0xC2, 0xDF)) {
                following = 1;
            } else if (within(c, 0xE0, 0xEF)) {
                following = 2;
                low = c == 0xE0 ? 0xA0 : 0x80;
                high = c == 0xED ? 0x9F : 0xBF;
            } else if (within(c, 0xF0, 0xF4)) {
                following = 3;
                low = c == 0xF0 ? 0x90 : 0x80;
                high = c == 0xF4 ? 0x8F : 0xBF;
            } else {
                return false;
            }
            if (!within(byte(at_ + 1), low, high)) {
                return false;
            }
            for (std::size_t next = 2; next <= following; ++next) {
                if (!within(byte(at_ + next), 0x80, 0xBF)) {
                    return false;
                }
            }
            at_ += following + 1;
        }
        return false;
    }

    // A number without a sign, as JSON writes it: an integer part with no
    // leading zero, then an optional fraction and exponent.
    bool number(double& value) {
        const std::size_t start = at_;
        const auto digits = [&] {
            const std::size_t first = at_;
            while (at_ < line_.size() && line_[at_] >= '0' && line_[at_] <= '9') {
                ++at_;
            }
            return at_ - first;
        };
        const std::size_t integer = digits();
        if (integer == 0 || (integer > 1 && line_[start] == '0')) {
            return false;
        }
        if (literal(".") && digits() == 0) {
            return false;
        }
        if (literal("e") || literal("E")) {
            if (!literal("+")) {
                literal("-");
            }
            if (digits() == 0) {
                return false;
            }
        }
        const char* first = line_.data() + start;
        const char* last = line_.data() + at_;
        const auto [end, error] = std::from_chars(first, last, value);
        return error == std::errc() && end == last && std::isfinite(value);
    }

    std::string_view line_;
    std::size_t at_ = 0;
};

ChatMessage decodeRecord(std::string_view line) {
    if (std::optional<ChatMessage> written = WrittenRecord(line).read()) {
        return std::move(*written);
    }
    return ChatMessage::fromJSON(json::parse(line));
}

DecodedRecords decodeRecords(const std::string& bytes) {
    DecodedRecords result;
    std::size_t start = 0;
    for (std::size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', start)) {
        if (static_cast<std::int64_t>(result.messages.size()) == ChatArtifacts::maximumMessages) {
            throw CatalogError::invalid("Too many chat messages");
        }
        const std::size_t length = end - start;
        if (length == 0 || static_cast<std::int64_t>(length) >= ChatArtifacts::recordLimit) {
            throw CatalogError::invalid("Invalid chat record size");
        }
        ChatMessage message = decodeRecord(std::string_view(bytes).substr(start, length));
        message.validate();
        result.messages.push_back(std::move(message));
        start = end + 1;
    }
    result.consumed = start;
    return result;
}

std::string encodeRecord(const ChatMessage& message) {
    message.validate();
    std::string record = json::compact(message.toJSON(), json::SlashStyle::unescaped);
    if (static_cast<std::int64_t>(record.size()) >= ChatArtifacts::recordLimit) {
        throw CatalogError::invalid("Oversized chat record");
    }
    record += '\n';
    return record;
}

std::string foldedCase(std::string_view value) {
    std::string lower(value);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool isAscii(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Lower case with white space folded. ASCII text, the common case of a
// full sidecar read on every append, takes a path of its own that gives
// the same result without ICU: ASCII letters lower-case to ASCII, and
// ASCII's white space is tab to carriage return and space.
std::string foldedForComparison(std::string_view value) {
    if (!isAscii(value)) {
        return text::collapsedWhitespace(detectionText::lowercased(value));
    }
    std::string folded;
    folded.reserve(value.size());
    bool pendingSpace = false;
    for (const char c : value) {
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            pendingSpace = !folded.empty();
            continue;
        }
        if (pendingSpace) {
            folded += ' ';
            pendingSpace = false;
        }
        folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return folded;
}

std::string foldedAuthor(const ChatMessage& message) {
    const std::string& author = message.author.value_or("");
    return isAscii(author) ? foldedCase(author) : detectionText::lowercased(author);
}

// Author and text as two observers of one chat line would both see them:
// lower case, white space folded (the author is only lower-cased).
std::string duplicateKey(const ChatMessage& message) {
    return foldedAuthor(message) + "\x1F" + foldedForComparison(message.text);
}

// Whether `raw` folds to `folded` as foldedForComparison folds it; ASCII
// is compared while it is folded, so that most texts differ within their
// first few characters without being folded whole.
bool foldsTo(std::string_view raw, std::string_view folded) {
    if (!isAscii(raw)) {
        return foldedForComparison(raw) == folded;
    }
    std::size_t at = 0;
    bool pendingSpace = false;
    for (const char c : raw) {
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            pendingSpace = at > 0;
            continue;
        }
        if (pendingSpace) {
            if (at >= folded.size() || folded[at] != ' ') {
                return false;
            }
            ++at;
            pendingSpace = false;
        }
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (at >= folded.size() || folded[at] != lower) {
            return false;
        }
        ++at;
    }
    return at == folded.size();
}

// A line being appended, as stored lines are compared with it.
struct AppendedLine {
    std::string author; // folded
    std::string text;   // folded
    std::vector<double> storedOffsets;
};

// The folder is locked only while the sidecar is opened or created, so
// that two first appends cannot both create it; the sidecar's own lock is
// taken after this one is released.
FileDescriptor openForAppend(int directory, const fs::path& shown) {
    const Lock folderLock(directory, LOCK_EX, shown.parent_path());
    const int descriptor = ::openat(directory, std::string(ChatArtifacts::filename).c_str(),
                                    O_RDWR | O_NONBLOCK | O_APPEND | O_NOFOLLOW | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        fail("open chat sidecar for append", shown);
    }
    return FileDescriptor(descriptor);
}

void writeAll(int descriptor, const std::string& bytes, const fs::path& shown) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            if (result == 0) {
                errno = EIO;
            }
            fail("write chat record", shown);
        }
        written += static_cast<std::size_t>(result);
    }
}

} // namespace

FileDescriptor ChatArtifacts::openDirectory(const fs::path& folder) {
    const std::string& text = folder.native();
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos) {
        throw CatalogError::invalid("Chat messages need a local archive directory");
    }
    std::vector<std::string> components;
    for (const fs::path& component : folder) {
        if (component == "/" || component.empty()) {
            continue;
        }
        if (component == "." || component == "..") {
            throw CatalogError::invalid("Invalid archive directory component");
        }
        components.push_back(component.string());
    }

    if (components.empty()) {
        const int root = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) {
            fail("open filesystem root", "/");
        }
        return FileDescriptor(root);
    }

    // Only the folder's parent may pass through links the user set up (a
    // linked home or videos folder, /tmp on systems where it is a link): it
    // is resolved once and opened as one path, for traversal only, so that
    // folders above it need no read permission; the meeting folder is then
    // opened below it without following a link.
    const std::string name = components.back();
    components.pop_back();
    std::string parent;
    for (const std::string& component : components) {
        parent += "/" + component;
    }
    if (parent.empty()) {
        parent = "/";
    }
    const std::string parentName = components.empty() ? std::string("/") : components.back();
    char resolved[PATH_MAX];
    if (::realpath(parent.c_str(), resolved) == nullptr) {
        fail("open directory component " + parentName, parent);
    }
    const int parentDescriptor = ::open(resolved, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parentDescriptor < 0) {
        fail("open directory component " + parentName, parent);
    }
    const FileDescriptor parentFolder(parentDescriptor);
    return openComponent(parentFolder.get(), name, folder);
}

std::vector<ChatMessage> ChatArtifacts::load(const fs::path& folder) {
    const FileDescriptor directory = openDirectory(folder);
    const fs::path shown = folder / filename;
    const int descriptor =
        ::openat(directory.get(), std::string(filename).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) {
            return {};
        }
        fail("open chat sidecar for read", shown);
    }
    const FileDescriptor sidecar(descriptor);
    DecodedRecords decoded;
    std::int64_t size = 0;
    {
        const Lock lock(sidecar.get(), LOCK_SH, shown);
        size = checkedSize(sidecar.get(), shown);
        decoded = decodeRecords(readBytes(sidecar.get(), size, shown));
    }
    if (size - static_cast<std::int64_t>(decoded.consumed) > recordLimit) {
        throw CatalogError::invalid("Oversized partial chat record");
    }
    std::vector<std::size_t> order(decoded.messages.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return decoded.messages[a].offset < decoded.messages[b].offset;
    });
    std::vector<ChatMessage> messages;
    messages.reserve(order.size());
    for (std::size_t index : order) {
        messages.push_back(std::move(decoded.messages[index]));
    }
    return messages;
}

std::vector<ChatMessage> ChatArtifacts::append(const std::vector<ChatMessage>& messages, const fs::path& folder) {
    if (messages.empty()) {
        return {};
    }
    std::vector<std::string> records;
    records.reserve(messages.size());
    for (const ChatMessage& message : messages) {
        records.push_back(encodeRecord(message));
    }
    const std::string& meetingID = messages.front().meetingID;

    const FileDescriptor directory = openDirectory(folder);
    const fs::path shown = folder / filename;
    const FileDescriptor sidecar = openForAppend(directory.get(), shown);
    const Lock lock(sidecar.get(), LOCK_EX, shown);

    const std::int64_t size = checkedSize(sidecar.get(), shown);
    const DecodedRecords stored = decodeRecords(readBytes(sidecar.get(), size, shown));
    const auto consumed = static_cast<std::int64_t>(stored.consumed);
    if (size - consumed > recordLimit) {
        throw CatalogError::invalid("Oversized partial chat record");
    }

    // Of the stored messages only what the new ones are compared with is
    // kept: the ids among theirs and the offsets of lines with their keys,
    // rather than a set of every stored id and key.
    // A stored line is compared with each distinct new line as it is
    // folded; a large batch (a backfill) looks stored lines up by key.
    constexpr std::size_t comparedLines = 8;
    std::unordered_set<std::string> ids;
    std::unordered_set<std::string> newIDs;
    std::unordered_map<std::string, AppendedLine> lines; // by key
    for (const ChatMessage& message : messages) {
        newIDs.insert(message.id);
        lines.try_emplace(duplicateKey(message), AppendedLine{foldedAuthor(message),
                                                              foldedForComparison(message.text),
                                                              {}});
    }
    for (const ChatMessage& message : stored.messages) {
        if (message.meetingID != meetingID) {
            throw CatalogError::invalid("Chat messages belong to another meeting");
        }
        if (newIDs.contains(message.id)) {
            ids.insert(message.id);
        }
        if (lines.size() > comparedLines) {
            if (auto known = lines.find(duplicateKey(message)); known != lines.end()) {
                known->second.storedOffsets.push_back(message.offset);
            }
            continue;
        }
        std::optional<std::string> author;
        for (auto& [key, line] : lines) {
            if (!author) {
                author = foldedAuthor(message);
            }
            if (*author == line.author && foldsTo(message.text, line.text)) {
                line.storedOffsets.push_back(message.offset);
            }
        }
    }

    std::vector<ChatMessage> accepted;
    std::string output;
    for (std::size_t index = 0; index < messages.size(); ++index) {
        const ChatMessage& message = messages[index];
        if (message.meetingID != meetingID) {
            throw CatalogError::invalid("Chat messages belong to another meeting");
        }
        if (ids.contains(message.id)) {
            continue;
        }
        const std::vector<double>& sameLine = lines.at(duplicateKey(message)).storedOffsets;
        if (!sameLine.empty()) {
            if (message.backfilled) {
                continue;
            }
            const bool near = std::any_of(sameLine.begin(), sameLine.end(), [&](double offset) {
                return std::abs(offset - message.offset) <= duplicateWindow;
            });
            if (near) {
                continue;
            }
        }
        ids.insert(message.id);
        output += records[index];
        accepted.push_back(message);
    }
    if (accepted.empty()) {
        return {};
    }
    if (static_cast<std::int64_t>(stored.messages.size() + accepted.size()) > maximumMessages ||
        consumed + static_cast<std::int64_t>(output.size()) > maximumBytes) {
        throw CatalogError::invalid("Chat message size limit reached");
    }
    if (size != consumed && ::ftruncate(sidecar.get(), static_cast<off_t>(consumed)) != 0) {
        fail("truncate partial chat record", shown);
    }
    writeAll(sidecar.get(), output, shown);
    return accepted;
}

} // namespace mirvak
