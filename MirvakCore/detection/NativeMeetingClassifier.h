#pragma once

#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/detection/NativeMeetingSnapshot.h"
#include "MirvakCore/platform/Date.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mirvak {

// Turns one accessibility scan of a meeting application's or browser's
// window into meeting evidence, and reads meeting keys from meeting URLs
// and titles (the services' hosts are MeetingLink's). Pure functions (the
// observation time is the caller's).
struct NativeMeetingClassifier {
    // The scanner version in every adapter name made here ("zoom-ax/2.2.0").
    static constexpr std::string_view version = "2.2.0";

    // Desktop meeting applications by stored identity (exact).
    static const std::map<std::string, MeetingProvider, std::less<>>& providers();

    // Whether the identity is one of the browsers (`meetingBrowserBundleIDs`).
    static bool isBrowser(std::string_view bundleID);

    // The desktop application's provider; for a browser the provider of the
    // Meet page it shows; nothing otherwise.
    static std::optional<MeetingProvider> provider(const NativeMeetingSnapshot& snapshot);

    // The evidence of a meeting window, or nothing when the window is none.
    // The signal goes by the first rule that holds: a reconnecting text;
    // enabled leave and media controls (joined); an ended text (left); an
    // incomplete or failed scan (unavailable); a join control (candidate in
    // the lobby); otherwise candidate.
    static std::optional<MeetingEvidence> classify(const NativeMeetingSnapshot& snapshot,
                                                   std::optional<bool> inputActive,
                                                   std::optional<bool> outputActive, Date observedAt = Date::now());

    // A joined Meet tab seen by this classifier that the user moved to the
    // background while the browser keeps its microphone: the same evidence,
    // observed now, no longer the active tab. Nothing unless the browser's
    // input is known to be active.
    static std::optional<MeetingEvidence> backgroundBrowserTab(const MeetingEvidence& evidence,
                                                               std::optional<bool> inputActive, Date observedAt);

    // The Google Meet meeting of an https page on the Meet host: its
    // meeting code ("abc-defg-hij") or lookup name, lower case.
    static std::optional<std::pair<MeetingProvider, std::string>>
    browserMeeting(const std::optional<std::string>& documentURL);

    // The key of a desktop application's meeting: the Zoom meeting number
    // from a Zoom link or the window title's "Meeting ID", or the Teams
    // thread id ("19:meeting_…") from a Teams link.
    static std::optional<std::string> canonicalID(MeetingProvider provider,
                                                  const std::optional<std::string>& documentURL,
                                                  std::string_view title);
};

} // namespace mirvak
