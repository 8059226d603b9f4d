#pragma once

#include "MirvakCore/archive/Archive.h"
#include "MirvakCore/archive/Meeting.h"
#include "tests/support/TemporaryFolder.h"

#include <filesystem>
#include <functional>
#include <string>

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
