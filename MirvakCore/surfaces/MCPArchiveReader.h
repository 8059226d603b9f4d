#pragma once

#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/explore/ExploreMeeting.h"
#include "MirvakCore/surfaces/MCPLibraryView.h"
#include "MirvakCore/surfaces/MCPMeetingEntry.h"
#include "MirvakCore/surfaces/MCPSettings.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mirvak {

// A meeting as Explore analyses it, with what the tools compare folded
// once, so that a scan of the library folds nothing per call.
struct MCPAnalysedMeeting {
    ExploreMeeting meeting;
    std::vector<std::string> foldedLines; // one per utterance, same order
    // The people of the meeting: the linked event's organizer and attendees
    // other than the user (a name, its different e-mail address after it,
    // else the e-mail address, else "Attendee"), then the speaker labels
    // other than "You" and "Others"; names equal once folded kept once, the
    // first spelling winning.
    std::vector<std::string> participants;
    std::vector<std::string> foldedParticipants; // same order
};

// The MCP server's read-only view of one library folder. It never writes
// to the library: action items that were never saved are extracted in
// memory and dropped after the request.
//
// Not safe for concurrent use (its caches are unguarded); the server
// handles one request at a time.
class MCPArchiveReader {
public:
    explicit MCPArchiveReader(std::filesystem::path root);

    const std::filesystem::path& root() const { return view_.root(); }
    MCPLibraryView& view() { return view_; }

    // The meetings the client may see, newest start first: finished
    // (finalized or incomplete) meetings whose id is in no excluded
    // collection, each with the collections that list it, sorted by name in
    // code-point order after canonical normalisation (equal names in file
    // order). A `collections.json` that cannot be read means no collections
    // while nothing is excluded, and fails the call while something is.
    // Throws when the root cannot be walked.
    std::vector<MCPMeetingEntry> entries(const MCPSettings& settings);

    // The meeting's Explore view, built with language analysis off and kept
    // until its fingerprint changes (which names the linked event, so the
    // participants are kept with it). Never throws: unreadable documents are
    // in its problems.
    std::shared_ptr<const MCPAnalysedMeeting> exploreMeeting(const MCPMeetingEntry& entry);

    struct ActionItems {
        std::vector<ActionItem> items;
        bool isSaved = false;
    };
    // The saved list's items that are not dismissed when `action-items.json`
    // exists; otherwise items extracted from the latest revision of each
    // source, due dates counted from the meeting's start and `now` only
    // stamping them, nothing written. Read and decoding errors are thrown.
    static ActionItems actionItems(const MCPMeetingEntry& entry, Date now);

    // The entries of a folder, one level, names beginning with "." left out,
    // sorted in code-point order after canonical normalisation; empty when
    // the folder is missing or cannot be listed.
    static std::vector<std::string> visibleNames(const std::filesystem::path& folder);

    // The folded words and double-quoted phrases of the first 500
    // characters of a search text, in order, duplicates kept; tokens
    // without a letter or digit are dropped.
    static std::vector<std::string> queryTokens(std::string_view text);

    // How many Explore views have been built, for tests and benchmarks.
    std::int64_t exploreLoadCount() const { return exploreLoads_; }

    // Whether a transcript line of the meeting may hold every one of the
    // folded `tokens` (as the keyword search compares them), judged without
    // analysing the meeting: from its lines when it was analysed, else from
    // the stored text of its revisions, every `"text"` member of which is
    // folded as a line's text is (a line is the trimmed text of one). False
    // only when none holds them all, so that the meeting holds no keyword
    // hit. The folded texts are kept until the meeting's fingerprint
    // changes. True when a revision cannot be read that way (its analysis
    // then says why) or a token holds the NUL that separates the kept
    // texts.
    bool mayHoldAll(const MCPMeetingEntry& entry, const std::vector<std::string>& tokens);
    // `mayHoldAll` for the entries in [first, last) that `toScan` keeps,
    // clearing those that cannot hold the tokens; the meetings not read yet
    // are read side by side on up to eight threads.
    void narrowByText(const std::vector<MCPMeetingEntry>& entries, const std::vector<std::string>& tokens,
                      std::vector<bool>& toScan, std::size_t first, std::size_t last);
    // How many meetings' stored texts have been read, for tests and
    // benchmarks.
    std::int64_t textReadCount() const { return textReads_; }

    // Appends the folded text of every `"text"` member of a JSON document,
    // each followed by a NUL; false (with `folded` as it may have grown) when
    // the document is text the scan cannot follow: a string that does not
    // end, an escape that is no JSON escape, an unpaired surrogate.
    static bool appendFoldedTexts(std::string_view document, std::string& folded);
    // Appends `mcp::folded(text)` and answers true for a text of ASCII and
    // the characters of Latin scripts (Latin-1, Latin Extended-A, -B and
    // Additional) and General Punctuation, folded character by character
    // from a table; false, appending nothing, for any other text.
    static bool appendLatinFolded(std::string_view text, std::string& out);

private:
    // The folded texts of the meeting's revisions, or null when they cannot
    // be read that way. Safe on any thread: touches only `stored`.
    std::shared_ptr<const std::string> readFoldedTexts(const MCPStoredMeeting& stored);
    const MCPAnalysedMeeting* analysed(const MCPMeetingEntry& entry);

    MCPLibraryView view_;
    std::unordered_map<std::string, std::pair<std::string, std::shared_ptr<const MCPAnalysedMeeting>>> cache_;
    std::int64_t exploreLoads_ = 0;
    // By meeting id: the fingerprint they were read at, the folded texts.
    struct Texts {
        std::string fingerprint;
        std::shared_ptr<const std::string> folded;
    };
    std::unordered_map<std::string, Texts> texts_;
    std::int64_t textReads_ = 0;
};

} // namespace mirvak
