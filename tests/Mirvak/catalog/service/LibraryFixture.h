#pragma once

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "tests/support/TemporaryFolder.h"

#include <filesystem>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mirvak::test {

// A real library folder `<temp>/Library`, whose support folder (and so the
// catalog file) is `<temp>`, and helpers to fill it with meetings.
class LibraryFixture : public ::testing::Test {
protected:
    std::filesystem::path root() const { return folder_.path() / "Library"; }
    std::filesystem::path base() const { return folder_.path(); }
    Archive archive() const { return Archive(root()); }

    // A finished meeting with a video, an application-audio and a
    // microphone source; returns its folder.
    std::filesystem::path addMeeting(const std::string& title = "Weekly sync",
                                     SessionState state = SessionState::finalized) const;
    Meeting meetingAt(const std::filesystem::path& folder) const { return Archive::read(folder); }

    // Saves a machine revision of the microphone source with the given
    // passages' texts (0.5 s apart) and returns it as stored.
    TranscriptDocument addRevision(const std::filesystem::path& folder, const std::string& id,
                                   const std::vector<std::string>& texts) const;
    // Rows of the meeting in the catalog file `catalog` (table meetings,
    // transcripts or utterances), read through a connection of the test's
    // own.
    static std::int64_t catalogRows(const std::filesystem::path& catalog, const std::string& table,
                                    const std::string& meetingID);

    // The whole text of a file, or an empty text when it cannot be read.
    static std::string readFile(const std::filesystem::path& file);
    static void writeFile(const std::filesystem::path& file, const std::string& bytes);

    // The description of the `CatalogError` that `body` throws; fails the
    // test when it throws something else or nothing.
    static std::string catalogMessage(const std::function<void()>& body);

private:
    TemporaryFolder folder_;
};

} // namespace mirvak::test
