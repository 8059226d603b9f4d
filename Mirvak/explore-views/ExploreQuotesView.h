#pragma once

#include "Mirvak/explore-views/ExploreQuotesRules.h"
#include "Mirvak/ui/SpringEasing.h"
#include "Mirvak/ui/Theme.h"

#include <QRect>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QUndoStack;

namespace mirvak {

class AnimationTimeline;
class ExploreEmptyState;
class ExploreMasonryLayout;
class ExploreQuoteCard;
class ExploreSearchField;
class RecorderStore;
struct ExploreSnapshot;
struct ExploreUserState;

// The Quotes page of Explore: the snapshot's quotes as a board of cards in
// columns, narrowed by the filter and the search. The user stars quotes
// (the card springs to or from the top), hides them and shows the hidden
// ones again, each an undoable step of the window's undo stack (a
// QUndoStack that is a direct child of the page's window); copies a quote
// with its citation or as an image, drags it out as text, plays it and
// opens the meeting there.
//
// The filter is a setting; the search and the quote last copied through a
// share menu live as long as the page, also across `setSnapshot`. Cards are
// made once per quote and snapshot and only rearranged by the search, the
// filter and the stars. On the GUI thread.
class ExploreQuotesView : public QWidget {
    Q_OBJECT

public:
    using Filter = ExploreQuotesRules::Filter;
    // How the starred card moves.
    static constexpr SpringEasing spring{0.5, 0.85};
    static constexpr double minimumColumnWidth = 300;
    static constexpr double cardSpacing = 14;
    static constexpr int boardPadding = 24;

    ExploreQuotesView(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                      QWidget* parent = nullptr);
    ~ExploreQuotesView() override;

    // A newer snapshot: the search, the filter and the copied mark stay.
    void setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot);
    // Reads the stars and hidden quotes again (after an undo or another
    // writer).
    void refresh();
    // Draws the board in `theme`; the search and the filter stay.
    void setTheme(const Theme& theme);

    const std::vector<const ExploreQuote*>& visibleQuotes() const { return visible_; }
    Filter filter() const { return filter_; }
    const std::string& search() const { return search_; }
    const std::optional<std::string>& copiedID() const { return copiedID_; }

    void setSearch(const std::string& text);
    void setFilter(Filter filter);
    void toggleStar(const ExploreQuote& quote);
    void hide(const ExploreQuote& quote);
    void showHiddenQuotes();
    // Copies through a card's share menu mark the quote as copied; the
    // context menu's copies (`markCopied` off) do not.
    void copyCitation(const ExploreQuote& quote, bool markCopied = false);
    void copyImage(const ExploreQuote& quote, bool markCopied = false);
    void open(const ExploreQuote& quote);
    // A card's context menu; none when the snapshot has no such quote.
    std::unique_ptr<QMenu> menuFor(const std::string& id);
    // The share image of `quote` with this page's accent.
    QImage shareImage(const ExploreQuote& quote) const;

    // The parts, for tests and the host; the header's and the board's are
    // null while the whole page is the empty state, and the empty state
    // while not.
    ExploreEmptyState* emptyState() const { return empty_; }
    ExploreSearchField* searchField() const { return searchField_; }
    QButtonGroup* filterButtons() const { return filters_; }
    QLabel* countLabel() const { return count_; }
    QPushButton* showHiddenButton() const { return showHidden_; }
    QScrollArea* board() const { return scroll_; }
    ExploreEmptyState* boardPlaceholder() const { return placeholder_; }
    ExploreMasonryLayout* boardLayout() const { return masonry_; }
    // The card of a quote on the board; null for one that is not.
    ExploreQuoteCard* card(const std::string& id) const;
    // Whether a starred card is still on its way.
    bool isAnimating() const { return animation_ != nullptr; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Ticker;
    struct Move {
        std::string id;
        QRect from;
        QRect to;
        double start = 0;
    };

    void build();
    void recompute();
    void arrange();
    void startMove(const std::string& id, const QRect& from);
    void frame();
    void finishMove();
    void watchUndoStack();
    QUndoStack* undoStack() const;
    const ExploreUserState& userState() const;
    const ExploreQuote* find(const std::string& id) const;
    ExploreQuoteCard* makeCard(const ExploreQuote& quote);

    Theme theme_;
    RecorderStore& store_;
    std::shared_ptr<const ExploreSnapshot> snapshot_;
    std::string search_;
    Filter filter_;
    std::optional<std::string> copiedID_;
    std::vector<const ExploreQuote*> visible_;
    std::map<std::string, ExploreQuoteCard*> cards_;
    std::vector<ExploreQuoteCard*> arranged_;

    ExploreEmptyState* empty_ = nullptr;
    QWidget* content_ = nullptr;
    ExploreSearchField* searchField_ = nullptr;
    QButtonGroup* filters_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* showHidden_ = nullptr;
    QStackedWidget* boardStack_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* canvas_ = nullptr;
    ExploreMasonryLayout* masonry_ = nullptr;
    ExploreEmptyState* placeholder_ = nullptr;
    Ticker* ticker_ = nullptr;
    AnimationTimeline* animation_ = nullptr;
    std::optional<Move> move_;
};

} // namespace mirvak
