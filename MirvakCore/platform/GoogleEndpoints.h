#pragma once

#include <string_view>

namespace mirvak::google {

// Google's published addresses and names for apps that sign in with OAuth
// and use Drive or Calendar. The one place they are written: the Drive
// sign-in and the calendar's OAuth client take their endpoints from here,
// and the Drive uploader builds its requests and checks the session
// addresses Drive hands out against the same API host.

// The browser page of the OAuth 2.0 sign-in.
inline constexpr std::string_view authorizationEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
// Where authorization codes and refresh tokens are exchanged.
inline constexpr std::string_view tokenEndpoint = "https://oauth2.googleapis.com/token";
// Where a refresh token is revoked when an account is disconnected.
inline constexpr std::string_view revokeEndpoint = "https://oauth2.googleapis.com/revoke";
// The host of the Drive and Calendar APIs and of Drive's uploads; it also
// prefixes Google's scope names.
inline constexpr std::string_view apiHost = "www.googleapis.com";
// Access to the files the app creates, and nothing else.
inline constexpr std::string_view driveFileScope = "https://www.googleapis.com/auth/drive.file";
// How the client IDs of installed ("Desktop app") clients end.
inline constexpr std::string_view installedClientIDSuffix = ".apps.googleusercontent.com";
// Google's guide to registering a desktop client.
inline constexpr std::string_view desktopClientSetupPage =
    "https://developers.google.com/identity/protocols/oauth2/native-app";

} // namespace mirvak::google
