#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace mirvak {

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, unavailable };

// Start at login through the desktop's XDG autostart entry
// `<autostart folder>/local.mirvak.Recorder.desktop`, whose Exec line runs
// this executable with --started-at-login.
//
// Status, read from the folder:
// - no entry → notRegistered;
// - an entry that is not hidden (Hidden=true), not switched off by the
//   desktop's startup-applications tool (X-GNOME-Autostart-enabled=false)
//   and whose Exec names an executable that exists → enabled; any other
//   entry → notRegistered (the user turned it off elsewhere);
// - a folder that exists but cannot be read or written, or a path that is
//   not a folder → unavailable.
// requiresApproval never occurs here: no desktop asks to approve an entry.
//
// Turning on writes the entry atomically (creating the folder); turning off
// removes it. A failure leaves its text in `problem`; the next change
// clears it first.
//
// Threading: main thread only. Observers learn of changes through
// `changed`, called only when a field changed.
class LoginItemController {
public:
    static constexpr const char* entryFileName = "local.mirvak.Recorder.desktop";
    static constexpr const char* startedAtLoginArgument = "--started-at-login";

    struct Options {
        std::filesystem::path autostartFolder; // $XDG_CONFIG_HOME/autostart when empty
        std::filesystem::path executable;      // this process's executable when empty
    };

    LoginItemController() : LoginItemController(Options{}) {}
    explicit LoginItemController(Options options);
    virtual ~LoginItemController() = default;

    LoginItemStatus status() const { return status_; }
    bool isUpdating() const { return isUpdating_; }
    const std::optional<std::string>& problem() const { return problem_; }
    std::filesystem::path entryPath() const { return options_.autostartFolder / entryFileName; }
    const std::filesystem::path& executable() const { return options_.executable; }

    // Reads the status again.
    void refresh();
    // Writes or removes the entry, unless a change is under way or the
    // status already says so.
    void setEnabled(bool enabled);

    // The status an autostart folder gives.
    static LoginItemStatus statusOf(const std::filesystem::path& autostartFolder);
    // The entry's text for an executable.
    static std::string entryText(const std::filesystem::path& executable);

    std::function<void()> changed;

private:
    void setStatus(LoginItemStatus status);
    void setProblem(std::optional<std::string> problem);
    void setUpdating(bool updating);
    void notify();

    Options options_;
    LoginItemStatus status_ = LoginItemStatus::notRegistered;
    bool isUpdating_ = false;
    std::optional<std::string> problem_;
};

} // namespace mirvak
