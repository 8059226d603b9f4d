#pragma once

#include "Mirvak/search-views/PaletteReviewContext.h"
#include "MirvakCore/platform/Uuid.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace mirvak {

// The application's one palette request and the window that shows it.
// Main windows report in (`registerWindow`) once their content is up;
// "Quick Open…" (`present`) opens the palette in the key window, or in the
// most recently reported window that is visible or minimised (restoring
// it), or, without one, opens a main window and waits for it to report in.
// Choosing it again while the palette shows in a visible window closes it.
//
// A request names its window by identity only: the pointer is compared with
// live windows and never used to reach one. Windows are held weakly.
//
// Threading: GUI thread only.
class CommandPalettePresenter : public QObject {
    Q_OBJECT

public:
    struct Request {
        Uuid id = Uuid::random();
        PaletteReviewContext review;
        const QWidget* window = nullptr; // none: waiting for a window
    };

    // How windows are asked and moved; Qt's top-level windows when empty.
    struct Windowing {
        std::function<QWidget*()> keyWindow;
        std::function<bool(QWidget*)> isVisible; // shown and not minimised
        std::function<bool(QWidget*)> isMinimized;
        std::function<void(QWidget*)> bringForward; // restore, raise, activate
        std::function<void()> activateApplication;
    };

    explicit CommandPalettePresenter(Windowing windowing = {}, QObject* parent = nullptr);

    const std::optional<Request>& request() const { return request_; }
    // The live reported windows, oldest report first.
    std::vector<QWidget*> windows() const;

    // Opens a palette or closes the one showing.
    void present(PaletteReviewContext review, const std::function<void()>& openMainWindow);
    // Records `window` as live (moved to the end) and hands it a request
    // that waits for a window.
    void registerWindow(QWidget* window);
    bool isPresented(const QWidget* window) const;
    void dismiss();

signals:
    void changed();

private:
    void dropClosedWindows();

    Windowing windowing_;
    std::optional<Request> request_;
    std::vector<QPointer<QWidget>> windows_;
};

} // namespace mirvak
