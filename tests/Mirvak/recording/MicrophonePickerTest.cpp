/*
 * Checks the microphone picker in two layers: its rules as functions of plain inputs, then the
 * widget over the fixture's recorder store. The rule cases compare whole lists, so the order of
 * the entries and the place of the separator count as much as the words. The widget case changes
 * the store, calls redraw() and reads whether the box is enabled.
 */
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/MicrophonePicker.h"
#include "tests/Mirvak/recording/RecordingStoreFixture.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

using Entry = MicrophonePicker::Entry;

// Writes a separator as dashes, so its position can be compared along with the texts.
std::vector<std::string> texts(const std::vector<Entry>& entries) {
    std::vector<std::string> result;
    for (const Entry& entry : entries) {
        result.push_back(entry.separator ? "---" : entry.text);
    }
    return result;
}

TEST(MicrophonePickerRulesTest, TheEntriesNameTheDefaultTheDevicesAndAChosenDeviceThatIsGone) {
    const std::vector<MicrophoneChoice> two{{"desk", "Desk Mic"}, {"usb", "USB Mic"}};
    // Name, inputs, entry texts.
    struct Row {
        const char* name;
        MicrophonePicker::Inputs inputs;
        std::vector<std::string> texts;
    };
    // The default is named only if its id is among the connected devices: "elsewhere" is not, so
    // it reads as unavailable beside two working microphones. A chosen device that is gone keeps
    // an entry, under its remembered name if there is one.
    const Row rows[] = {
        {"two devices, the default known", {two, "desk", MicrophoneSelection::systemDefault(), {}}, {"System Default — Desk Mic", "Desk Mic", "USB Mic", "---", "No Microphone"}},
        {"no devices", {{}, std::nullopt, MicrophoneSelection::systemDefault(), {}}, {"System Default — Unavailable", "---", "No Microphone"}},
        {"an unplugged device with its remembered name",
         {{}, std::nullopt, MicrophoneSelection::device("usb"), {{"usb", "USB Mic"}}},
         {"System Default — Unavailable", "USB Mic — Unavailable", "---", "No Microphone"}},
        {"a device never named", {two, "desk", MicrophoneSelection::device("gone"), {}}, {"System Default — Desk Mic", "Desk Mic", "USB Mic", "Selected microphone — Unavailable", "---", "No Microphone"}},
        {"the default is not connected", {two, "elsewhere", MicrophoneSelection::off(), {}}, {"System Default — Unavailable", "Desk Mic", "USB Mic", "---", "No Microphone"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<Entry> entries = MicrophonePicker::entries(row.inputs);
        EXPECT_EQ(texts(entries), row.texts);
        // Whatever devices come between, the system default stays first and "off" last.
        EXPECT_EQ(entries.front().selection, MicrophoneSelection::systemDefault());
        EXPECT_EQ(entries.back().selection, MicrophoneSelection::off());
    }
}

TEST(MicrophonePickerRulesTest, DuringARecordingTheDefaultIsTheInputResolvedAtTheStart) {
    // Recording, chosen-device mode, selected ids, system default, device named.
    struct Row {
        bool recording;
        bool selectedDeviceMode;
        std::set<std::string> selected;
        std::optional<std::string> system;
        std::optional<std::string> named;
    };
    // While recording in default mode the answer is the input in use, "usb", even though the
    // system default is now "desk"; with no input in use there is none. In chosen-device mode the
    // input in use says nothing about the default, so the system's is named.
    const Row rows[] = {
        {false, false, {"usb"}, "desk", "desk"},
        {true, false, {"usb"}, "desk", "usb"},
        {true, false, {}, "desk", std::nullopt},
        {true, true, {"usb"}, "desk", "desk"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(MicrophonePicker::systemDefaultDevice(row.recording, row.selectedDeviceMode, row.selected, row.system),
                  row.named);
    }
}

class MicrophonePickerViewTest : public test::RecordingStoreFixture {};

TEST_F(MicrophonePickerViewTest, ThePickerIsDisabledWhileTheMicrophoneCannotChange) {
    MicrophonePicker picker(store());
    EXPECT_TRUE(picker.box()->isEnabled());
    // Name, what the recorder is doing.
    const std::pair<const char*, std::function<void(RecorderStore&)>> rows[] = {
        {"quitting", [](RecorderStore& s) { s.setIsQuitting(true); }},
        {"a start reserved", [](RecorderStore& s) { s.reserveStart(); }},
    };
    for (const auto& [name, change] : rows) {
        SCOPED_TRACE(name);
        change(store());
        picker.redraw();
        EXPECT_FALSE(picker.box()->isEnabled());
        // Both states are undone after each row, so the next row starts from an enabled box.
        store().setIsQuitting(false);
        store().releaseStartReservation(store().startReservation());
        picker.redraw();
        EXPECT_TRUE(picker.box()->isEnabled());
    }
}

} // namespace
} // namespace mirvak
