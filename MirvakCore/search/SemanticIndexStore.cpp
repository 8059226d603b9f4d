/*
 * Turns a meeting's passages and vectors into a JSON document and back, and keeps those documents
 * as files in one folder. Writing goes from `encode` to an atomic replacement through an opened
 * folder descriptor. Reading goes the other way: `loadAll` calls `loadEach`, which opens the
 * folder once, lists it and passes index file names to `readFileAt`, where `decode` runs the bytes
 * through `IndexReader`. That parser checks the format as it goes, so a caller gets a complete,
 * validated index or none. The folder path is the store's only state, so its calls need no
 * particular order.
 */
#include "MirvakCore/search/SemanticIndexStore.h"

#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/DocumentLimits.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/FolderBelow.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace fs = std::filesystem;

namespace mirvak {
namespace {

// `encodeFloats` and `decodeFloats` copy float memory as it stands, so the machine's byte order
// and float layout become part of the file format.
static_assert(std::endian::native == std::endian::little,
              "index files store little-endian floats; a big-endian build must swap bytes");
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);

bool isBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Strict standard Base64 of whole 32-bit floats: the length is a multiple of
// 4, only the alphabet is used, "=" appears only as one or two final
// characters, and the decoded bytes form at least one whole float. The
// floats are appended to `into`. OpenSSL alone would accept white space
// around the text and "=" in its middle.
bool decodeFloats(std::string_view text, std::vector<float>& into) {
    // This test must come first: the padding check below reads the second-last character, which
    // exists only once the text is known to hold at least four.
    if (text.empty() || text.size() % 4 != 0) {
        return false;
    }
    std::size_t padding = 0;
    if (text.back() == '=') {
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    // Everything before the padding must be in the alphabet, which also rejects a third "=". For
    // "A===" the padding is 2, and the "=" at position 1 fails here.
    for (std::size_t i = 0; i + padding < text.size(); ++i) {
        if (!isBase64Character(text[i])) {
            return false;
        }
    }
    std::vector<unsigned char> bytes(text.size() / 4 * 3);
    // EVP_DecodeBlock counts padding as zero bytes, so a successful decode fills the whole buffer;
    // the padding is taken off afterwards.
    const int decoded = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (decoded < 0 || static_cast<std::size_t>(decoded) != bytes.size()) {
        return false;
    }
    // One float is 4 bytes, written as 8 characters ending in "==": 6 decoded bytes less 2 leaves
    // 4. Two floats take 12 characters with one "=": 9 less 1 leaves 8. A text of 4 characters
    // gives at most 3 bytes and is refused.
    const std::size_t length = bytes.size() - padding;
    if (length == 0 || length % sizeof(float) != 0) {
        return false;
    }
    // `into` is first touched here, after every check, so a refused text leaves it as it was. The
    // bytes are copied rather than read in place because the byte buffer does not hold float
    // objects.
    const std::size_t first = into.size();
    into.resize(first + length / sizeof(float));
    std::memcpy(into.data() + first, bytes.data(), length);
    return true;
}

// The inverse of `decodeFloats`. Base64 turns each started group of 3 bytes into 4 characters, so
// 2 floats (8 bytes) need 4 * ((8 + 2) / 3) = 12.
std::string encodeFloats(const std::vector<float>& vector) {
    const std::size_t bytes = vector.size() * sizeof(float);
    std::string text(4 * ((bytes + 2) / 3), '\0');
    // EVP_EncodeBlock also writes a final NUL that its return value does not count. It lands on
    // the string's own terminator, so no extra room is reserved.
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                        reinterpret_cast<const unsigned char*>(vector.data()), static_cast<int>(bytes));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

// Reads one index document through nlohmann's SAX interface, so that no
// document tree is built and each vector is decoded straight into its chunk.
// Any deviation from the format (missing key, wrong type, failed check)
// aborts the parse.
class IndexReader {
public:
    using number_integer_t = nlohmann::json::number_integer_t;
    using number_unsigned_t = nlohmann::json::number_unsigned_t;
    using number_float_t = nlohmann::json::number_float_t;
    using string_t = nlohmann::json::string_t;
    using binary_t = nlohmann::json::binary_t;

    // Gives an index only after the root object closed with all its checks passed. The index is
    // moved out, so call this once per reader.
    std::optional<SemanticMeetingIndex> result() {
        if (!finished_) {
            return std::nullopt;
        }
        return std::move(index_);
    }

    // A null or boolean becomes a value of kind `other`, which no known key accepts but an unknown
    // key ignores.
    bool null() { return scalar(Value{}); }
    bool boolean(bool) { return scalar(Value{}); }
    bool number_integer(number_integer_t value) { return scalar(Value{Kind::integer, static_cast<double>(value), value}); }
    bool number_unsigned(number_unsigned_t value) {
        // A value above the signed 64-bit range cannot be held in `integer`, so it is passed on as
        // a plain number: good enough for `start` or `end`, refused for `wordCount` and
        // `formatVersion`.
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            return scalar(Value{Kind::number, static_cast<double>(value)});
        }
        return scalar(Value{Kind::integer, static_cast<double>(value), static_cast<std::int64_t>(value)});
    }
    bool number_float(number_float_t value, const string_t&) {
        Value v{Kind::number, value};
        // An integral number written with a fraction still reads as an
        // integer, as everywhere else in the stored documents.
        if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18) {
            v.integer = static_cast<std::int64_t>(value);
            v.integral = true;
        }
        return scalar(v);
    }
    bool string(string_t& value) { return scalar(Value{Kind::string, 0, 0, false, &value}); }
    bool binary(binary_t&) { return false; }

    bool start_object(std::size_t) {
        // Inside an ignored value only the nesting is counted. For an unknown key holding
        // [{"a":1}], the array sets the depth to 1, the object raises it to 2, and the two closing
        // events bring it back to 0, where normal reading resumes.
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return true;
        }
        switch (place_) {
        case Place::document:
            place_ = Place::root;
            return true;
        case Place::chunks:
            place_ = Place::chunk;
            // Both the chunk and its key record start afresh, so a key missing from this chunk
            // cannot be covered by the one before it.
            chunk_ = SemanticChunk{};
            chunkKeys_ = 0;
            return true;
        case Place::root:
        case Place::chunk:
            return startSkippingOrFail();
        }
        return false;
    }

    bool end_object() {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return true;
        }
        if (place_ == Place::chunk) {
            // Unknown keys never set a bit, so plain equality with the full mask means that every
            // required key was seen. The chunk joins the index only after its own checks.
            if (chunkKeys_ != allChunkKeys() || !validChunk()) {
                return false;
            }
            index_.chunks.push_back(std::move(chunk_));
            place_ = Place::chunks;
            return true;
        }
        if (place_ == Place::root) {
            // Only the meeting id must be non-empty; an empty `revision`, `modelIdentity` or list
            // of chunks is accepted. The version is compared here, at the end, because keys may
            // come in any order.
            if (rootKeys_ != allRootKeys() || formatVersion_ != SemanticIndexStore::formatVersion ||
                index_.meetingID.empty()) {
                return false;
            }
            finished_ = true;
            place_ = Place::document;
            return true;
        }
        return false;
    }

    bool start_array(std::size_t) {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return true;
        }
        // The only array the format knows. If the key is repeated, the later array replaces the
        // chunks gathered from the earlier one. An array as a direct element of `chunks` falls
        // through to the failure below.
        if (place_ == Place::root && key_ == Key::chunks) {
            rootKeys_ |= bit(Key::chunks);
            index_.chunks.clear();
            place_ = Place::chunks;
            return true;
        }
        if (place_ == Place::root || place_ == Place::chunk) {
            return startSkippingOrFail();
        }
        return false;
    }

    bool end_array() {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return true;
        }
        if (place_ == Place::chunks) {
            place_ = Place::root;
            return true;
        }
        return false;
    }

    // Names are looked up per level, so a chunk's key such as "text" found at the root counts as
    // unknown and is ignored. Keys inside a skipped value leave `key_` alone.
    bool key(string_t& name) {
        if (skipDepth_ > 0) {
            return true;
        }
        if (place_ == Place::root) {
            key_ = name == "formatVersion"   ? Key::formatVersion
                   : name == "meetingID"     ? Key::meetingID
                   : name == "revision"      ? Key::revision
                   : name == "modelIdentity" ? Key::modelIdentity
                   : name == "chunks"        ? Key::chunks
                                             : Key::other;
        } else {
            key_ = name == "sourceID"       ? Key::sourceID
                   : name == "transcriptID" ? Key::transcriptID
                   : name == "start"        ? Key::start
                   : name == "end"          ? Key::end
                   : name == "text"         ? Key::text
                   : name == "wordCount"    ? Key::wordCount
                   : name == "language"     ? Key::language
                   : name == "vector"       ? Key::vector
                                            : Key::other;
        }
        return true;
    }

    // Returning false makes `sax_parse` report malformed JSON as a false result, which `decode`
    // turns into no value.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Where the parser stands between events: before or after the root object, directly in it, in
    // the `chunks` array, or in one of that array's objects. Ignored values do not change it;
    // `skipDepth_` tracks those.
    enum class Place { document,
                       root,
                       chunks,
                       chunk };
    enum class Key {
        other,
        formatVersion,
        meetingID,
        revision,
        modelIdentity,
        chunks,
        sourceID,
        transcriptID,
        start,
        end,
        text,
        wordCount,
        language,
        vector,
    };
    enum class Kind { other,
                      integer,
                      number,
                      string };
    // One scalar in the form the key handlers check. `integer` may be used only when `integral` is
    // set. `text` points at the parser's own string, so it must be moved or read before the
    // callback returns.
    struct Value {
        Kind kind = Kind::other;
        double number = 0;
        std::int64_t integer = 0;
        bool integral = false;
        string_t* text = nullptr;
        Value() = default;
        // `integral` can be true here only for kind `integer`; `number_float` sets it afterwards
        // for whole numbers written with a fraction.
        Value(Kind kind, double number, std::int64_t integer = 0, bool integral = true, string_t* text = nullptr)
            : kind(kind), number(number), integer(integer), integral(kind == Kind::integer && integral), text(text) {}
    };

    // Gives each key its own bit, so `Key` must not grow beyond the bits of an unsigned int. A key
    // added to the masks below becomes mandatory, and files without it are then refused.
    static constexpr unsigned bit(Key key) { return 1u << static_cast<unsigned>(key); }
    static constexpr unsigned allRootKeys() {
        return bit(Key::formatVersion) | bit(Key::meetingID) | bit(Key::revision) | bit(Key::modelIdentity) |
               bit(Key::chunks);
    }
    static constexpr unsigned allChunkKeys() {
        return bit(Key::sourceID) | bit(Key::transcriptID) | bit(Key::start) | bit(Key::end) | bit(Key::text) |
               bit(Key::wordCount) | bit(Key::language) | bit(Key::vector);
    }

    bool startSkippingOrFail() {
        if (key_ != Key::other) {
            return false; // a known key holding an object or array
        }
        skipDepth_ = 1;
        return true;
    }

    bool scalar(const Value& value) {
        if (skipDepth_ > 0) {
            return true;
        }
        // `key_` always belongs to the current place here, because a scalar directly in an object
        // follows its key.
        if (place_ == Place::root) {
            return rootScalar(value);
        }
        if (place_ == Place::chunk) {
            return chunkScalar(value);
        }
        return false; // a bare value where the document or a chunk belongs
    }

    bool rootScalar(const Value& value) {
        switch (key_) {
        case Key::other:
            return true;
        case Key::formatVersion:
            if (!value.integral) {
                return false;
            }
            formatVersion_ = value.integer;
            break;
        case Key::meetingID:
        case Key::revision:
        case Key::modelIdentity:
            if (value.kind != Kind::string) {
                return false;
            }
            (key_ == Key::meetingID  ? index_.meetingID
             : key_ == Key::revision ? index_.revision
                                     : index_.modelIdentity) = std::move(*value.text);
            break;
        // Reached for `chunks` holding a scalar, such as null: the key is known but must hold an
        // array.
        default:
            return false;
        }
        // Set only after the value was accepted. A repeated key sets the same bit again, and its
        // last value wins.
        rootKeys_ |= bit(key_);
        return true;
    }

    bool chunkScalar(const Value& value) {
        SemanticPassage& passage = chunk_.passage;
        switch (key_) {
        case Key::other:
            return true;
        case Key::sourceID:
        case Key::transcriptID:
        case Key::text:
            if (value.kind != Kind::string) {
                return false;
            }
            (key_ == Key::sourceID ? passage.sourceID : key_ == Key::transcriptID ? passage.transcriptID
                                                                                  : passage.text) =
                std::move(*value.text);
            break;
        case Key::start:
        case Key::end:
            if (value.kind != Kind::integer && value.kind != Kind::number) {
                return false;
            }
            (key_ == Key::start ? passage.start : passage.end) = value.number;
            break;
        case Key::wordCount:
            if (!value.integral) {
                return false;
            }
            passage.wordCount = value.integer;
            break;
        case Key::language: {
            if (value.kind != Kind::string) {
                return false;
            }
            // A language that `parseSemanticLanguage` does not know makes the whole file unusable,
            // not just this chunk.
            const auto language = parseSemanticLanguage(*value.text);
            if (!language) {
                return false;
            }
            chunk_.language = *language;
            break;
        }
        case Key::vector:
            if (value.kind != Kind::string) {
                return false;
            }
            // Needed because `decodeFloats` appends: a repeated `vector` key would otherwise join
            // two vectors into one.
            chunk_.vector.clear();
            if (!decodeFloats(*value.text, chunk_.vector)) {
                return false;
            }
            break;
        default:
            return false;
        }
        chunkKeys_ |= bit(key_);
        return true;
    }

    // Vector components come from raw bits, which can spell NaN or infinity even though JSON
    // numbers cannot. Times must satisfy 0 <= start <= end, so a passage of zero length is
    // allowed.
    bool validChunk() const {
        for (float component : chunk_.vector) {
            if (!std::isfinite(component)) {
                return false;
            }
        }
        const auto& passage = chunk_.passage;
        return std::isfinite(passage.start) && std::isfinite(passage.end) && passage.start >= 0 &&
               passage.start <= passage.end;
    }

    Place place_ = Place::document;
    Key key_ = Key::other;
    int skipDepth_ = 0;
    unsigned rootKeys_ = 0;
    unsigned chunkKeys_ = 0;
    std::int64_t formatVersion_ = 0;
    SemanticMeetingIndex index_;
    SemanticChunk chunk_;
    bool finished_ = false;
};

// Atomic replacement normally changes the inode, and the modification time keeps its nanoseconds,
// so two versions of equal size written within one second can still be told apart.
SemanticIndexStore::FileStamp stampOf(const struct stat& status) {
    return {status.st_dev, status.st_ino, status.st_size, static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

// The folder's own two levels (SemanticIndex and v1 below the support
// folder) are the ones the store opens without following links, from the
// folder above them, which the caller trusts: a link planted at either level
// would carry transcript passages outside the library, or bring foreign
// files in.
std::pair<fs::path, fs::path> anchoredLevels(const fs::path& directory) {
    fs::path base = directory;
    fs::path levels;
    // Takes up to two names off the end: /data/SemanticIndex/v1 gives the base /data and the
    // levels SemanticIndex/v1. The first name is used alone because joining it to an empty path
    // would add a trailing slash.
    for (int level = 0; level < 2 && base.has_relative_path() && base.has_filename(); ++level) {
        levels = levels.empty() ? base.filename() : base.filename() / levels;
        base = base.parent_path();
    }
    // A relative directory of one or two names leaves no base, so the current folder stands in for
    // it.
    return {base.empty() ? fs::path(".") : base, levels};
}

} // namespace

SemanticIndexStore::SemanticIndexStore(fs::path directory) : directory_(std::move(directory)) {}

fs::path SemanticIndexStore::defaultDirectory(const fs::path& archiveRoot) {
    // The version is part of the folder name, so raising `formatVersion` starts a separate folder
    // and leaves files of the earlier format where they are.
    return Archive::supportRoot(archiveRoot) / "SemanticIndex" / ("v" + std::to_string(formatVersion));
}

// Hashing gives any id, even one with slashes, a single path component of fixed length.
// `readFileAt` repeats the calculation to check that a file belongs under its name.
fs::path SemanticIndexStore::fileURL(std::string_view meetingID) const {
    return directory_ / (sha256Hex(meetingID) + ".json");
}

bool SemanticIndexStore::isIndexFileName(std::string_view name) {
    constexpr std::string_view extension = ".json";
    // The length, 64 + 5 = 69, is tested first, so the scan of the first 64 characters stays
    // within the name.
    if (name.size() != 64 + extension.size() || !name.ends_with(extension)) {
        return false;
    }
    return std::all_of(name.begin(), name.begin() + 64,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<FileDescriptor> SemanticIndexStore::openFolder() const {
    try {
        const auto [base, levels] = anchoredLevels(directory_);
        return openFolderBelow(base, levels, false, "Open the meaning index folder");
    } catch (const std::exception&) {
        return std::nullopt; // a link or no folder at some level
    }
}

// The ordered JSON type keeps keys in the order they are assigned, so the assignments below fix
// the order in the file. Each key written here must match a name in `IndexReader::key`.
std::string SemanticIndexStore::encode(const SemanticMeetingIndex& index) {
    nlohmann::ordered_json chunks = nlohmann::ordered_json::array();
    for (const SemanticChunk& chunk : index.chunks) {
        nlohmann::ordered_json object;
        object["sourceID"] = chunk.passage.sourceID;
        object["transcriptID"] = chunk.passage.transcriptID;
        object["start"] = chunk.passage.start;
        object["end"] = chunk.passage.end;
        object["text"] = chunk.passage.text;
        object["wordCount"] = chunk.passage.wordCount;
        object["language"] = toString(chunk.language);
        object["vector"] = encodeFloats(chunk.vector);
        chunks.push_back(std::move(object));
    }
    nlohmann::ordered_json document;
    document["formatVersion"] = formatVersion;
    document["meetingID"] = index.meetingID;
    document["revision"] = index.revision;
    document["modelIdentity"] = index.modelIdentity;
    document["chunks"] = std::move(chunks);
    return json::compactOrdered(document, json::SlashStyle::unescaped);
}

std::optional<SemanticMeetingIndex> SemanticIndexStore::decode(std::string_view bytes) {
    // The parser would take a NUL byte for the end of the text.
    if (bytes.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    IndexReader reader;
    // Malformed text gives a false result; the catch covers what is thrown during parsing, such as
    // a failed allocation.
    try {
        if (!nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &reader)) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return reader.result();
}

void SemanticIndexStore::save(const SemanticMeetingIndex& index) const {
    const auto [base, levels] = anchoredLevels(directory_);
    std::error_code error;
    fs::create_directories(base, error);
    if (error) {
        throw PosixError(error.value(), base.string(), "Create the meaning index folder");
    }
    // Encoding comes before the two folder levels are created and the file is replaced, so an
    // index that cannot be encoded leaves the old file untouched.
    const std::string bytes = encode(index);
    const std::optional<FileDescriptor> folder =
        openFolderBelow(base, levels, true, "Create the meaning index folder");
    const fs::path file = fileURL(index.meetingID);
    writeFileAtomicallyAt(folder->get(), file.filename(), file, bytes);
}

void SemanticIndexStore::remove(std::string_view meetingID) const {
    const fs::path file = fileURL(meetingID);
    const auto [base, levels] = anchoredLevels(directory_);
    // Opened directly rather than through `openFolder`, which would turn a link or another failure
    // into no value and so into apparent success.
    const std::optional<FileDescriptor> folder = openFolderBelow(base, levels, false, "Delete the meaning index");
    if (!folder) {
        return; // no folder, so no file
    }
    // ENOENT means that the file is already gone, which is the state the caller asked for.
    if (::unlinkat(folder->get(), file.filename().c_str(), 0) != 0 && errno != ENOENT) {
        throw PosixError(errno, file.string(), "Delete the meaning index");
    }
}

std::optional<SemanticIndexStore::ReadFile> SemanticIndexStore::readFile(const std::string& fileName) const {
    const std::optional<FileDescriptor> folder = openFolder();
    if (!folder) {
        return std::nullopt;
    }
    return readFileAt(folder->get(), fileName);
}

// Three outcomes: no value when the file is gone, a stamp with an index when it is usable, and a
// result without an index otherwise. If opening, `fstat` or reading fails, the stamp keeps its
// default values.
std::optional<SemanticIndexStore::ReadFile> SemanticIndexStore::readFileAt(int folder,
                                                                           const std::string& fileName) const {
    const fs::path path = directory_ / fileName;
    try {
        const std::optional<FileDescriptor> file =
            openRegularFile(folder, fileName, O_RDONLY | O_CLOEXEC, path.string(), "Read the meaning index");
        if (!file) {
            return ReadFile{}; // a link or not a regular file: present but unusable
        }
        struct stat status {};
        // The stamp comes from the descriptor the bytes are read from, not from the name, so a
        // replacement renamed into place meanwhile cannot pair the new stamp with the old
        // contents.
        if (::fstat(file->get(), &status) != 0) {
            return ReadFile{};
        }
        ReadFile result{stampOf(status), std::nullopt};
        auto index = decode(
            readDocumentFromDescriptor(file->get(), documentLimits::document, path.string(), "Read the meaning index"));
        // A valid index copied under another name is refused, so one meeting cannot be loaded
        // twice from two files. The stamp is kept all the same.
        if (index && fileURL(index->meetingID).filename() == fileName) {
            result.index = std::move(index);
        }
        return result;
    } catch (const PosixError& error) {
        if (error.code() == ENOENT) {
            return std::nullopt;
        }
        return ReadFile{};
    } catch (const std::exception&) {
        return ReadFile{};
    }
}

std::int64_t SemanticIndexStore::loadEach(
    bool discardingUnusable,
    const std::function<void(const std::string&, const FileStamp&, SemanticMeetingIndex&&)>& usable) const {
    std::vector<std::string> names;
    // The same descriptor serves the listing, the reads and the deletions, so all of them act on
    // one folder even if its path is replaced during the walk.
    const std::optional<FileDescriptor> folder = openFolder();
    if (!folder) {
        return 0;
    }
    try {
        names = folderEntryNames(folder->get(), directory_.string(), "List the meaning index");
    } catch (const std::exception&) {
        return 0;
    }
    std::int64_t discarded = 0;
    for (const std::string& name : names) {
        // Other entries are neither counted nor deleted, even when `discardingUnusable` is set.
        if (!isIndexFileName(name)) {
            continue;
        }
        std::optional<ReadFile> file = readFileAt(folder->get(), name);
        if (!file) {
            continue; // gone since the listing
        }
        if (!file->index) {
            ++discarded;
            if (discardingUnusable) {
                ::unlinkat(folder->get(), name.c_str(), 0);
            }
            continue;
        }
        // Called outside any try block, so an exception from the callback ends the walk and
        // reaches the caller. The name and stamp are references that last only for the call; copy
        // them to keep them.
        usable(name, file->stamp, std::move(*file->index));
    }
    return discarded;
}

SemanticIndexStore::LoadResult SemanticIndexStore::loadAll(bool discardingUnusable) const {
    LoadResult result;
    result.discarded = loadEach(discardingUnusable, [&](const std::string&, const FileStamp&, SemanticMeetingIndex&& index) {
        result.meetings.push_back(std::move(index));
    });
    // The folder listing has no promised order, so sorting makes the result repeatable. Ids cannot
    // tie, since each usable file's name is derived from its id.
    std::sort(result.meetings.begin(), result.meetings.end(),
              [](const auto& a, const auto& b) { return a.meetingID < b.meetingID; });
    return result;
}

} // namespace mirvak
