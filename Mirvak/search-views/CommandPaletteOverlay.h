#pragma once

#include "Mirvak/search-views/CommandPalettePresenter.h"
#include "Mirvak/search-views/PaletteAction.h"
#include "Mirvak/ui/Theme.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

namespace mirvak {

class CommandPaletteModel;
class CommandPaletteView;
class RecorderStore;

// The palette over one window's content: the content dimmed (black at
// 14 %), and the panel 56 px from the top, 24 px from the sides, at most
// 640 px wide, centred. A click on the dimmed area closes the palette; a
// click on the panel outside its rows does nothing. It makes the palette's
// model for its request and starts loading the meetings once shown.
//
// A child of the content it covers, so it dims only its own window, moves
// with it and follows its size. Threading: GUI thread only.
class CommandPaletteOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr int topSpace = 56;
    static constexpr int sideSpace = 24;

    CommandPaletteOverlay(RecorderStore& store, const CommandPalettePresenter::Request& request,
                          std::function<void()> dismiss, PaletteAction::Services services,
                          QWidget* content);
    ~CommandPaletteOverlay() override;

    const Uuid& requestID() const { return requestID_; }
    CommandPaletteModel& model() const { return *model_; }
    CommandPaletteView* panel() const { return panel_; }
    // The panel's frame for a content of that size and the panel's height.
    static QRect panelFrame(QSize content, int panelHeight);
    // The panel's drop shadow for a panel of that size: its rounded shape in
    // black at 25 %, blurred over `shadowBlur` px, as an image that extends
    // `shadowBlur` past the panel on every side (drawn `shadowDrop` lower).
    static QImage shadowImage(QSize panel, qreal devicePixelRatio);
    static constexpr int shadowBlur = 24;
    static constexpr int shadowDrop = 12;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    Uuid requestID_;
    std::function<void()> dismiss_;
    CommandPaletteModel* model_ = nullptr;
    CommandPaletteView* panel_ = nullptr;
    QImage shadow_;
};

} // namespace mirvak
