/*
 * Checks the conversion between absolute paths and file URL text in both directions. A table
 * drives the writer and feeds its expected text to the reader, then a second test gives the reader
 * texts it must accept or refuse. The two sides fail differently: the writer throws Error, the
 * reader returns nullopt.
 */
#include "MirvakCore/platform/FileUrl.h"
#include "MirvakCore/platform/Error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

TEST(FileUrl, WritesPercentEncodedAbsolutePaths) {
    struct Case {
        std::string path;
        bool folder;
        std::string text;
        // Differs from path when a folder is given with a trailing slash: the URL keeps one slash,
        // the path read back has none, except for the root.
        std::string readBack;
    };
    const std::vector<Case> cases = {
        {"/home/ana/Videos/Mirvak", true, "file:///home/ana/Videos/Mirvak/", "/home/ana/Videos/Mirvak"},
        {"/home/ana/Videos/Mirvak/", true, "file:///home/ana/Videos/Mirvak/", "/home/ana/Videos/Mirvak"},
        {"/tmp/a b/c.mov", false, "file:///tmp/a%20b/c.mov", "/tmp/a b/c.mov"},
        {"/tmp/R\u00E9union", true, "file:///tmp/R%C3%A9union/", "/tmp/R\u00E9union"},
        {"/tmp/50%?#x", false, "file:///tmp/50%25%3F%23x", "/tmp/50%?#x"},
        {"/tmp/a+b=c;d@e:f~g", false, "file:///tmp/a+b=c;d@e:f~g", "/tmp/a+b=c;d@e:f~g"},
        {"/", true, "file:///", "/"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(fileUrlText(entry.path, entry.folder), entry.text);
        EXPECT_EQ(pathFromFileUrl(entry.text), std::filesystem::path(entry.readBack)) << entry.text;
    }
    EXPECT_THROW(fileUrlText("relative/path", true), Error);
}

TEST(FileUrl, ReadsOnlyLocalFileUrls) {
    // The scheme matches in any case, and localhost counts as no host.
    EXPECT_EQ(pathFromFileUrl("FILE://localhost/tmp/x/"), std::filesystem::path("/tmp/x"));
    EXPECT_EQ(pathFromFileUrl("file:///tmp/%e4%bc%9a"), std::filesystem::path("/tmp/\u4F1A"));
    for (const char* text : {"", "/tmp/x", "file:/tmp/x", "file://host/tmp/x", "file://localhost.example/tmp",
                             "https://example.com/x", "file:///tmp/a b", "file:///tmp/%2", "file:///tmp/%zz",
                             "file:///tmp/%00x", "file:///tmp/x?query", "file:///tmp/x#part", "file://"}) {
        EXPECT_EQ(pathFromFileUrl(text), std::nullopt) << text;
    }
}

} // namespace
} // namespace mirvak
