#pragma once

#include <filesystem>
#include <string>

namespace mirvak {

// The executable's two browser-bridge run modes and the desktop calls the
// native-messaging session makes.
//
// `--native-host <browser> <origin>`: the process the browser starts for
// one connection of the extension. It ignores SIGPIPE (a browser that went
// away surfaces as a write error), serves the session on standard input
// and output against the inbox at its default root, and returns 0 when the
// input ends; after a failure it writes "Mirvak native bridge: " and the
// description to standard error and returns 1. Standard output carries
// nothing but framed replies.
//
// `--install-browser-bridge <browser>`: writes the launcher and manifest
// for the running executable and prints "Installed browser bridge: <path>";
// a failure prints "Bridge installation failed: <description>" on standard
// error and returns 1.
//
// Both allow the product's extension and the ids listed under the user
// default `BrowserIdentity::extraExtensionIDsKey`; a malformed id there is
// ignored with a line on standard error.
int runNativeMessagingHost(const std::string& browser, const std::string& origin);
int installBrowserBridge(const std::string& browser);

// Broadcasts the browser-evidence signal on the session bus (path
// /local/mirvak/Detection, interface local.mirvak, member browserEvidence).
// Without a session bus nothing is sent.
void postBrowserEvidenceNotification();

// Whether the interactive application holds its single-instance name on
// the session bus; false without a bus.
bool isRecorderApplicationRunning();

} // namespace mirvak
