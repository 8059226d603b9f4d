/*
 * Runs one table of command lines through SingleInstance::links and MirvakApp::isDefaultLaunch, so
 * that both readings of the same arguments are checked together. Each row becomes a test of its
 * own, named after the row's first column.
 */
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/SingleInstance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

// Columns: name, arguments after the program, the links handed to the
// running copy, whether the launch is a default one.
struct LinkCase {
    const char* name;
    std::vector<std::string> arguments;
    QStringList links;
    bool defaultLaunch;
};

class LaunchArgumentsTest : public testing::TestWithParam<LinkCase> {};

TEST_P(LaunchArgumentsTest, LinksAndDefaultLaunch) {
    // The program's own path goes first, as in argv. It holds slashes, so the rows that expect no
    // links also show that it is not taken for one.
    std::vector<std::string> arguments{"/usr/bin/Mirvak"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    EXPECT_EQ(SingleInstance::links(arguments), GetParam().links);
    EXPECT_EQ(MirvakApp::isDefaultLaunch(arguments), GetParam().defaultLaunch);
}

// The two results are independent: atLogin and launcherAction hand over no link, yet are not
// default launches.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchArgumentsTest,
    testing::Values(LinkCase{"plain", {}, {}, true},
                    LinkCase{"browserGuide", {"--show-browser-guide"}, {}, true},
                    LinkCase{"link", {"mirvak://meeting/A"}, {"mirvak://meeting/A"}, false},
                    LinkCase{"twoLinks", {"mirvak://search?q=x", "mirvak://new"}, {"mirvak://search?q=x", "mirvak://new"}, false},
                    LinkCase{"atLogin", {"--started-at-login"}, {}, false},
                    LinkCase{"launcherAction", {"--dock-action", "new-recording"}, {}, false},
                    LinkCase{"optionWithColonIsNoLink", {"--x:y"}, {}, true},
                    LinkCase{"relativePathIsNoLink", {"notes/today.txt"}, {}, true}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak
