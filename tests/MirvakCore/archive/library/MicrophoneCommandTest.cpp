/*
 * Checks both directions of a microphone command: line() writes it as one line of JSON, and parse
 * reads it back or throws a DecodingError.
 */
#include "MirvakCore/archive/library/capture/MicrophoneCommand.h"

#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

TEST(MicrophoneCommand, TheLineKeepsKindFirstAndLeavesAnAbsentDeviceOut) {
    // Compares exact text, so key order, the escaped quotes and the closing line feed all count.
    EXPECT_EQ((MicrophoneCommand{"microphone", "alsa_input.usb-\"mic\""}).line(),
              "{\"kind\":\"microphone\",\"deviceID\":\"alsa_input.usb-\\\"mic\\\"\"}\n");
    // An absent device drops the key instead of writing null, though parse below takes either
    // form.
    EXPECT_EQ((MicrophoneCommand{"microphone", std::nullopt}).line(), "{\"kind\":\"microphone\"}\n");
}

// The refused rows lack the kind, give it as a number, or hold an array where an object is needed.
TEST(MicrophoneCommand, ReadingNeedsAKindAndTakesAMissingOrNullDevice) {
    // Columns: the text, and the command read (none: refused).
    const std::vector<std::pair<std::string, std::optional<MicrophoneCommand>>> rows = {
        {R"({"kind":"microphone","deviceID":"test_mic2"})", MicrophoneCommand{"microphone", "test_mic2"}},
        {R"({"deviceID":null,"kind":"microphone"})", MicrophoneCommand{"microphone", std::nullopt}},
        {R"({"kind":"microphone"})", MicrophoneCommand{"microphone", std::nullopt}},
        {R"({"deviceID":"test_mic2"})", std::nullopt},
        {R"({"kind":7})", std::nullopt},
        {R"(["microphone"])", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        if (expected) {
            EXPECT_EQ(MicrophoneCommand::parse(text), *expected);
        } else {
            EXPECT_THROW(MicrophoneCommand::parse(text), json::DecodingError);
        }
    }
}

} // namespace
} // namespace mirvak
