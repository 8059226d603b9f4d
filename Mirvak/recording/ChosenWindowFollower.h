#pragma once

#include "Mirvak/onboarding/WindowChoice.h"
#include "Mirvak/recording/WindowPickerSource.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class QTimer;

namespace mirvak {

class RecorderStore;
class UserDefaults;

// Keeps the recording setup's chosen window true to the desktop while the
// page shows, by looking at the desktop's windows every few seconds:
//
// - a chosen window that was listed once and is listed no more has closed:
//   it is forgotten, so that its card never shows the title of a window
//   that is gone and a start is not offered for it. Once listed means by
//   this follower or by any listing of its source's kind (the window may
//   have been chosen in the setup's test and closed before this page
//   showed);
// - a chosen window that is still listed takes its current title, and is
//   remembered, however it was chosen;
// - with no window chosen, the window last chosen (the same application
//   and title, remembered in the user's defaults across restarts) is
//   chosen again when it is listed.
//
// Windows no such listing ever showed are left alone: the recorder may
// hold windows of another listing (a verification, a test's own windows)
// that the desktop's list does not show.
//
// GUI thread only. Listings run on the source's own threads; one is in
// flight at a time, and an answer that comes after the follower is gone or
// while a recording runs changes nothing.
class ChosenWindowFollower : public QObject {
    Q_OBJECT

public:
    static constexpr std::string_view rememberedKey = "capture.lastWindow";
    static constexpr int intervalMilliseconds = 3000;

    // What the user chose last, kept by application and title: a window's
    // id does not outlive its application.
    struct Remembered {
        std::string app;
        std::string title;
        bool operator==(const Remembered&) const = default;
    };

    // What one listing changes in the recorder.
    struct Step {
        enum class Kind { keep,
                          // The chosen window closed: choose none.
                          forget,
                          // The chosen window is listed with another title
                          // or application name: `window` is its entry.
                          update,
                          // Choose `window`.
                          choose };
        Kind kind = Kind::keep;
        WindowChoice window;
        bool operator==(const Step&) const = default;
    };

    // The rule above for one listing. `seen` holds the ids earlier listings
    // showed. A remembered window is chosen again only when no window is
    // chosen or the chosen one closed.
    static Step follow(const std::optional<WindowChoice>& chosen, const std::set<std::uint32_t>& seen,
                       const std::optional<Remembered>& remembered, const std::vector<WindowChoice>& listing);

    // The remembered window in `defaults`, if one is stored and readable.
    static std::optional<Remembered> remembered(const UserDefaults& defaults);
    // Remembers `window` as the user's last choice; a failed write is left
    // for the next choice (nothing the user does depends on it now).
    static void remember(UserDefaults& defaults, const WindowChoice& window);

    ChosenWindowFollower(RecorderStore& store, std::shared_ptr<WindowPickerSource> source, QObject* parent = nullptr);
    ~ChosenWindowFollower() override;

    // Starts or stops looking every few seconds; starting looks at once.
    void setActive(bool active);
    // One look now, unless one is in flight or a recording runs.
    void look();

signals:
    // The recorder's chosen window or its entry was changed.
    void followed();

private:
    void apply(const std::vector<WindowChoice>& listing);

    RecorderStore& store_;
    std::shared_ptr<WindowPickerSource> source_;
    QTimer* timer_ = nullptr;
    std::set<std::uint32_t> seen_;
    bool looking_ = false;
    std::stop_source stop_;
};

} // namespace mirvak
