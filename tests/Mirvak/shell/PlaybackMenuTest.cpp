// The Playback menu: its items' titles and enabling from the focused
// review's commands, and what the speed items ask for.
#include "Mirvak/shell/ApplicationCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace mirvak {
namespace {

struct PlaybackMenuCase {
    const char* name;
    bool hasPlayback;
    bool playing;
    // Separate from hasPlayback, since the speed items can work without playback: InError has
    // speed 1.25 and no playback, and still expects Faster, Slower and Normal Speed enabled while
    // Play and both skips are not.
    bool hasSpeed;
    float speed;
    bool canSkipSilence;
    // expected: first title, then enabled of play, skips, faster, slower,
    // normal, skip silence
    const char* playTitle;
    bool play;
    bool skips;
    // False at the top speed: the Fastest row sits at 2.5 and the Slowest row at 0.75, where
    // slower is false instead.
    bool faster;
    bool slower;
    bool normal;
    bool skipSilence;
};

// name, playback command, playing, speed command, speed, can skip silence;
// first title, Play/Pause, both skips, Faster, Slower, Normal Speed, Skip Silence
const PlaybackMenuCase cases[] = {
    {"NoReview", false, false, false, 1, false, "Play", false, false, false, false, false, false},
    {"Fastest", true, true, true, 2.5F, true, "Pause", true, true, false, true, true, true},
    {"Slowest", true, false, true, 0.75F, true, "Play", true, true, true, false, true, true},
    {"Normal", true, false, true, 1, false, "Play", true, true, true, true, false, false},
    {"InError", false, false, true, 1.25F, true, "Play", false, false, true, true, true, true},
};

class PlaybackMenuTest : public testing::TestWithParam<PlaybackMenuCase> {};

TEST_P(PlaybackMenuTest, Enabling) {
    const PlaybackMenuCase& row = GetParam();
    ApplicationCommands::Facts facts;
    facts.hasPlayback = row.hasPlayback;
    facts.playing = row.playing;
    facts.hasSpeed = row.hasSpeed;
    facts.speed = row.speed;
    facts.canSkipSilence = row.canSkipSilence;
    // The actions are left empty, so titles and enabling have to follow from the facts alone.
    const auto entries = ApplicationCommands::playbackMenu(facts, {});
    // Holds pointers into entries, which therefore has to outlive the map and stay unchanged. A
    // missing item makes at() throw, which fails the row.
    std::map<std::string, const MenuEntry*> byName;
    for (const MenuEntry& entry : entries) {
        byName[entry.name] = &entry;
    }
    EXPECT_EQ(entries.front().title, row.playTitle);
    EXPECT_EQ(byName.at("playPause")->enabled, row.play);
    EXPECT_EQ(byName.at("skipBack")->enabled, row.skips);
    EXPECT_EQ(byName.at("skipForward")->enabled, row.skips);
    EXPECT_EQ(byName.at("faster")->enabled, row.faster);
    EXPECT_EQ(byName.at("slower")->enabled, row.slower);
    EXPECT_EQ(byName.at("normalSpeed")->enabled, row.normal);
    EXPECT_EQ(byName.at("skipSilence")->enabled, row.skipSilence);
}

INSTANTIATE_TEST_SUITE_P(States, PlaybackMenuTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<PlaybackMenuCase>& info) { return info.param.name; });

// Runs the menu's actions in menu order against recording callbacks, so the recorded vectors check
// both the values and the order of the items.
TEST(PlaybackMenuActionsTest, ItemsAskTheFocusedReview) {
    ApplicationCommands::Facts facts;
    facts.hasPlayback = true;
    facts.hasSpeed = true;
    facts.speed = 1.25F;
    facts.canSkipSilence = true;
    facts.skipsSilence = false;
    std::vector<float> speeds;
    std::vector<double> skips;
    std::vector<bool> silences;
    ApplicationCommands::Actions actions;
    actions.setSpeed = [&](float speed) { speeds.push_back(speed); };
    actions.skip = [&](double seconds) { skips.push_back(seconds); };
    actions.setSkipsSilence = [&](bool on) { silences.push_back(on); };
    for (const MenuEntry& entry : ApplicationCommands::playbackMenu(facts, actions)) {
        // Entries of another kind, or without a callback, are passed over, because calling an
        // empty std::function throws.
        if (entry.kind == MenuEntry::Kind::action && entry.action) {
            entry.action();
        }
        if (entry.name == "skipSilence") {
            EXPECT_EQ(entry.checked, false);
        }
        if (entry.name == "skipBack") {
            EXPECT_EQ(entry.shortcut, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left));
        }
        if (entry.name == "faster") {
            EXPECT_EQ(entry.shortcut, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Period));
        }
    }
    // The facts stay at 1.25 throughout, so each item starts from there: Faster asks for 1.5,
    // Slower for 1.0 and Normal Speed for 1.0. Quarter steps are exact in a float, so comparing
    // with == holds.
    EXPECT_EQ(speeds, (std::vector<float>{1.5F, 1.0F, 1.0F}));
    EXPECT_EQ(skips, (std::vector<double>{-15, 15}));
    // skipsSilence was false, so the item asks for the opposite.
    EXPECT_EQ(silences, std::vector<bool>{true});
}

} // namespace
} // namespace mirvak
