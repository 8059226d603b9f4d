#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreQuote.h"

#include <QFrame>
#include <QPoint>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QLabel;
class QMenu;
class QToolButton;

namespace mirvak {

class ExplorePlayButton;
class RecorderStore;

// One card of the Quotes board: the opening mark, "Marked" for a line at a
// marked moment, the star button, the quote in serif type, the note, then
// the speaker over the meeting's caption beside the play button and the
// share menu. The whole card is one accessible element ("Quote by Ana: …")
// and takes the page's gestures: a double click opens the meeting there, a
// drag carries the citation as plain text, a right click asks the page for
// its context menu. What the buttons do is the page's, through `Actions`.
class ExploreQuoteCard : public QFrame {
    Q_OBJECT

public:
    static constexpr int padding = 16;
    static constexpr int rowSpacing = 10;
    static constexpr double corner = 12;

    struct Actions {
        std::function<void()> toggleStar;
        // From the share menu, which marks the quote as copied.
        std::function<void()> copyCitation;
        std::function<void()> copyImage;
        std::function<void()> open;
        std::function<void()> hide;
        std::function<void(const QPoint& global)> contextMenu;
    };

    ExploreQuoteCard(const Theme& theme, RecorderStore& store, ExploreQuote quote, Actions actions,
                     QWidget* parent = nullptr);

    const ExploreQuote& quote() const { return quote_; }
    const std::string& id() const { return id_; }
    bool starred() const { return starred_; }
    bool copied() const { return copied_; }
    // The star's look and outline; the share icon's checkmark.
    void setStarred(bool starred);
    void setCopied(bool copied);

    QToolButton* starButton() const { return star_; }
    QToolButton* shareButton() const { return share_; }
    QMenu* shareMenu() const { return shareMenu_; }
    QLabel* textLabel() const { return text_; }
    QLabel* noteLabel() const { return note_; }
    QLabel* captionLabel() const { return caption_; }
    ExplorePlayButton* playButton() const { return play_; }

    // The outline: yellow at 70 % and 1.5 wide when starred, else the
    // separator at 60 % and 0.5 wide.
    static QColor outlineColor(const Theme& theme, bool starred);
    static double outlineWidth(bool starred);
    static QColor yellow(const Theme& theme);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refreshStar();
    void refreshShare();

    Theme theme_;
    ExploreQuote quote_;
    std::string id_;
    Actions actions_;
    bool starred_ = false;
    bool copied_ = false;
    std::optional<QPoint> pressedAt_;
    // Heights by width and the size hint, kept until the fonts or the style
    // change (the texts never do).
    mutable std::map<int, int> heights_;
    mutable std::optional<QSize> hint_;

    QWidget* body_ = nullptr;
    QToolButton* star_ = nullptr;
    QToolButton* share_ = nullptr;
    QMenu* shareMenu_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* caption_ = nullptr;
    ExplorePlayButton* play_ = nullptr;
};

} // namespace mirvak
