#pragma once

#include <exception>
#include <functional>
#include <string>

namespace mirvak {

// The system operations of the browser setup: installing the bridge for a
// browser and bringing that browser up where the extension is added. GUI
// thread only.
class BrowserSetupAccess {
public:
    using Completion = std::function<void(std::exception_ptr)>;

    virtual ~BrowserSetupAccess() = default;
    // True when no store page is configured: the user loads the extension
    // from the application's own folder.
    virtual bool usesUnpackedExtension() const = 0;
    // Registers the native-messaging host for the browser; throws with a
    // user-facing description.
    virtual void installBridge(const std::string& browser) = 0;
    // Brings the browser up; `done` runs once on the GUI thread (perhaps
    // inside the call) with the failure, or null.
    virtual void openExtensionPage(const std::string& browser, Completion done) = 0;
};

} // namespace mirvak
