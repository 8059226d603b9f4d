/*
 * Stores each summary as a folder holding a JSON document and Markdown notes rendered from it, and
 * reads the summaries back. Saving checks the identity, opens the summaries folder and lets
 * RevisionFolderPublisher run the callback that writes both files. Loading applies the same
 * identity check and reads only the JSON, so edits to the notes have no effect on what is loaded.
 */
#include "MirvakCore/llm/SummaryArtifacts.h"

#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/archive/library/RevisionFolderPublisher.h"
#include "MirvakCore/archive/library/TextValidators.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/FolderBelow.h"
#include "MirvakCore/platform/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view documentName = "summary.json";
constexpr std::string_view notesName = "summary.md";

// Shared by saving and loading, so both accept the same identities. The id doubles as a folder
// name, which is why its characters are restricted; its length is counted in characters, not
// bytes.
bool validIdentity(const SummaryDocument& document) {
    return document.schemaVersion == 1 && !document.id.empty() &&
           text::characterCount(document.id) <= SummaryDocument::maximumIDCharacters &&
           !containsNonIdentifierCharacter(document.id);
}

// Going byte by byte works for UTF-8, because the bytes of a multi-byte character are all outside
// the ASCII range and cannot match a case. The text a_b becomes a\_b.
std::string escaped(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char byte : text) {
        switch (byte) {
        case '\\':
        case '[':
        case ']':
        case '<':
        case '>':
        case '*':
        case '_':
        case '#':
        case '`':
            result += '\\';
            break;
        default:
            break;
        }
        result += byte;
    }
    return result;
}

// Returns the claim without a leading bullet or a final newline, so it can serve both as the
// overview paragraph and as a list item. Evidence lines are indented by two spaces to nest under a
// "- " item. Times get three decimals: 1.5 to 2 is printed as 1.500–2.000 s.
std::string renderedClaim(const SummaryClaim& claim) {
    std::string result = escaped(claim.text);
    if (claim.owner) {
        result += " \u2014 Owner: " + escaped(*claim.owner);
    }
    if (claim.deadline) {
        result += " \u2014 Deadline: " + escaped(*claim.deadline);
    }
    for (const SummaryCitation& citation : claim.evidence) {
        result += fmt::format("\n  - Evidence: {} / {}, {:.3f}\u2013{:.3f} s, {}: \u201c{}\u201d",
                              escaped(citation.transcriptID), escaped(citation.utteranceID), citation.start,
                              citation.end, escaped(citation.sourceID), escaped(citation.quote));
    }
    return result;
}

// An empty section keeps its heading and gets a fixed sentence, so a reader can tell "nothing
// found" from a section left out. Newlines go between claims and once after the last, which keeps
// the list tight.
void appendSection(std::string& notes, std::string_view heading, const std::vector<SummaryClaim>& claims) {
    notes += "\n## ";
    notes += heading;
    notes += "\n\n";
    if (claims.empty()) {
        notes += "None identified in the cited transcript.\n";
        return;
    }
    for (std::size_t index = 0; index < claims.size(); ++index) {
        if (index > 0) {
            notes += '\n';
        }
        notes += "- " + renderedClaim(claims[index]);
    }
    notes += '\n';
}

} // namespace

void detail::saveSummaryRevision(const SummaryDocument& document, const fs::path& meetingFolder,
                                 const SummaryPublishStep& publish) {
    // This check comes before any file-system call, so a refused document leaves no folders behind
    // and its id is never used in a path.
    if (!validIdentity(document)) {
        throw CatalogError::invalid("Invalid summary identity");
    }
    const fs::path folder = meetingFolder / "summaries";
    std::error_code error;
    // Creates the meeting folder and its missing parents only; summaries itself is left to
    // openFolderBelow.
    fs::create_directories(meetingFolder, error);
    if (error) {
        throw PosixError(error.value(), folder.string(), "Create the summaries folder");
    }
    // A linked `summaries` would publish the revision outside the library.
    const std::optional<FileDescriptor> summaries =
        openFolderBelow(meetingFolder, "summaries", true, "Create the summaries folder");
    // The publisher receives the bare descriptor number, so summaries must stay open until publish
    // has returned.
    const RevisionFolderPublisher publisher(summaries->get(), folder,
                                            {"Summary revision already exists", "Check the summary revision",
                                             "Create the summary staging folder", "Publish the summary revision"});
    publisher.publish(
        document.id,
        [&](const fs::path& staging) {
            // Both files are written to staging, not to the final place. An exception from either
            // write leaves the callback, so a revision with only one of them is not published.
            Archive::encode(document, staging / documentName);
            RevisionFolderPublisher::writeNewFile(staging / notesName, SummaryArtifacts::markdown(document),
                                                  "Write the summary notes");
        },
        publish);
}

void SummaryArtifacts::save(const SummaryDocument& document, const fs::path& meetingFolder) {
    detail::saveSummaryRevision(document, meetingFolder, {});
}

std::vector<SummaryDocument> SummaryArtifacts::loadAll(const fs::path& meetingFolder) {
    const fs::path folder = meetingFolder / "summaries";
    // Nothing below the meeting folder is followed: a linked `summaries`
    // is refused rather than read from outside the library.
    const std::optional<FileDescriptor> summaries =
        openFolderBelow(meetingFolder, "summaries", false, "List the summary revisions");
    if (!summaries) {
        return {};
    }
    std::vector<SummaryDocument> documents;
    for (const std::string& name :
         folderEntryNames(summaries->get(), folder.string(), "List the summary revisions")) {
        struct stat status {};
        // The dot test passes over staging folders left by an interrupted save.
        // AT_SYMLINK_NOFOLLOW makes fstatat describe the link itself; without it a link would be
        // reported as its target and S_ISLNK would not match. If the status cannot be read, the
        // entry is kept and decoding decides.
        if (name.starts_with('.') ||
            (::fstatat(summaries->get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))) {
            continue;
        }
        SummaryDocument document = Archive::decode<SummaryDocument>(folder / name / documentName);
        // Comparing the id with the folder name catches a revision folder that was copied or
        // renamed, which would otherwise put the same id in the list twice.
        if (document.id != name || !validIdentity(document)) {
            throw CatalogError::invalid("Summary revision is invalid");
        }
        documents.push_back(std::move(document));
    }
    // Ids differ between entries, so the id settles equal times and the result does not depend on
    // the order in which the folder lists its names.
    std::stable_sort(documents.begin(), documents.end(), [](const SummaryDocument& a, const SummaryDocument& b) {
        if (a.createdAt != b.createdAt) {
            return a.createdAt < b.createdAt;
        }
        return a.id < b.id;
    });
    return documents;
}

std::string SummaryArtifacts::markdown(const SummaryDocument& document) {
    std::string notes = "# " + escaped(document.title) + "\n\nGenerated notes; verify against original media.\n\n";
    notes += renderedClaim(document.overview) + "\n";
    if (document.speakerProfileID) {
        notes += "\nSpeaker profile: " + escaped(*document.speakerProfileID) +
                 ". These notes cover only attributed passages; identity and attribution are unverified.\n";
    }
    appendSection(notes, "Topics", document.topics);
    appendSection(notes, "Decisions", document.decisions);
    appendSection(notes, "Action items", document.actions);
    appendSection(notes, "Open questions", document.questions);
    // Separators go only between ids: t1 and t2 give "t1, t2", and an empty list leaves nothing
    // after the label.
    std::string transcripts;
    for (std::size_t index = 0; index < document.transcriptIDs.size(); ++index) {
        if (index > 0) {
            transcripts += ", ";
        }
        transcripts += escaped(document.transcriptIDs[index]);
    }
    notes += "\nModel: " + escaped(document.model) + "\nPrompt: " + escaped(document.promptVersion) +
             "\nTranscripts: " + transcripts + "\n";
    return notes;
}

} // namespace mirvak
