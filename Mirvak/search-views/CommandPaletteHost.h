#pragma once

#include "Mirvak/search-views/PaletteAction.h"
#include "Mirvak/ui/Theme.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace mirvak {

class CommandPaletteOverlay;
class CommandPalettePresenter;
class RecorderStore;

// What every main window carries for the palette: it learns the window its
// content lives in (one event-loop turn after the content appears, and again
// after the content moves), reports that window to the presenter, and shows
// the palette's overlay over the content while the presenter's request names
// that window. A new request gets a new overlay, model and search field.
//
// Threading: GUI thread only.
class CommandPaletteHost : public QObject {
    Q_OBJECT

public:
    CommandPaletteHost(RecorderStore& store, CommandPalettePresenter& presenter, PaletteAction::Services services,
                       QWidget* content);
    ~CommandPaletteHost() override;

    // The window the host learnt; none until it did.
    QWidget* window() const { return window_; }
    CommandPaletteOverlay* overlay() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void learnWindowLater();
    void setWindow(QWidget* window);
    void sync();
    void close();

    RecorderStore& store_;
    QPointer<CommandPalettePresenter> presenter_;
    PaletteAction::Services services_;
    QPointer<QWidget> content_;
    QPointer<QWidget> window_;
    QPointer<CommandPaletteOverlay> overlay_;
    QPointer<QWidget> focusBefore_;
};

} // namespace mirvak
