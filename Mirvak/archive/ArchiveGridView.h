#pragma once

#include "Mirvak/archive/ArchiveGridCard.h"
#include "Mirvak/archive/ArchiveGridRules.h"
#include "Mirvak/archive/ArchivePresentation.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>

#include <cstdint>
#include <map>
#include <set>
#include <stop_token>
#include <optional>
#include <string>
#include <vector>

class QAccessibleInterface;
class QLabel;
class QPushButton;

namespace mirvak {

class ArchivePreviewLoader;
class ArchiveWorkspaceModel;
class CloudUploadCoordinator;

// The archive as a grid of cards, newest first, a page of 30 at a time.
//
// Columns follow the width (at least 220 px a card, 18 px apart); a row of
// cards is as tall as its tallest card, cards at its top. Cards are drawn
// only for the rows on screen, and only they ask the shared preview loader
// for their poster frames; their heights below the poster tile are
// measured once per page and column count, so that resizing within one
// column count only moves them. The footer below the cards either offers
// "Load More Recordings" with "30 of 31", or says "31 recordings · You’re
// all caught up"; each time a footer comes into view the page grows once.
//
// The grid takes keyboard focus by click or Tab and draws no focus ring.
// Arrow keys move the selection (growing the page when it moves past it),
// Return and Space open the selected meeting; without a selection they are
// passed on to the window. A click on a card selects and opens it; a right
// click shows its meeting menu. The page, selection and column count are
// the grid's own and survive new rows and revisions. GUI thread only.
class ArchiveGridView : public ArchivePresentation {
    Q_OBJECT

public:
    // `loader`: the previews' loader; none, the one each update brings.
    explicit ArchiveGridView(QWidget* parent = nullptr, ArchivePreviewLoader* loader = nullptr);
    ~ArchiveGridView() override;
    void update(const ArchivePresentationContext& context) override;

    const SharedArchiveEntries& sortedEntries() const { return sorted_; }
    const ArchiveTimelinePagination& pagination() const { return pagination_; }
    const std::optional<std::string>& selection() const { return selection_; }
    std::int64_t columnCount() const { return columns_; }
    std::size_t shownCount() const;
    // The scroll area that holds the cards and takes focus.
    QAbstractScrollArea* scrollArea() const { return area_; }
    QWidget* footer() const { return footer_; }
    QPushButton* loadMoreButton() const { return loadMore_; }
    QLabel* footerText() const { return footerText_; }
    // A shown card's rectangle in the viewport's coordinates.
    QRectF cardRect(std::size_t index) const;
    std::optional<std::size_t> cardAt(const QPointF& viewportPosition) const;
    std::optional<std::size_t> hoveredIndex() const { return hovered_; }
    // The card at `index` of the page to assistive technologies (made on
    // first use, kept by meeting id while the grid lives).
    QAccessibleInterface* accessibleCard(std::size_t index) const;
    // Whether the card of this meeting holds its poster frame now.
    bool showsFrame(const std::string& meetingID) const;
    // Whether the load of its frame has ended, with or without a frame.
    bool previewLoaded(const std::string& meetingID) const;
    // How often the cards were measured (for the benchmark).
    int layoutPasses() const { return layoutPasses_; }

    // The grid's keys, as the scroll area receives them: true when used.
    bool handleKey(int key);
    // The load-more step, as the footer's button runs it.
    void loadMore();

private:
    friend class ArchiveGridArea;
    void relayout();
    void measureRows();
    // The number of upload lines of a card.
    std::size_t uploadLines(const ArchiveEntry& entry) const;
    // After a change of cloud backup: measures again only when a card
    // gains or loses a line, else repaints.
    void uploadsChanged();
    void placeFooter();
    void checkFooter();
    void updateFooter();
    void scrollToCard(std::size_t index);
    void openCard(std::size_t index);
    void setHovered(std::optional<std::size_t> index);
    void paintCards(QPainter& painter, const QRect& exposed);
    struct Thumbnail {
        std::string key; // ArchiveThumbnailView::loadKey
        std::optional<QImage> image;
        bool loaded = false;
        std::optional<std::stop_source> request;
    };
    const Thumbnail& thumbnailOf(const ArchiveEntry& entry);
    void releaseThumbnails(const std::set<std::string>& visible);
    double contentWidth() const;
    double cardWidth() const;
    double rowTop(std::size_t row) const;
    double rowHeight(std::size_t row) const;
    double gridHeight() const;
    std::size_t rowCount() const;

    ArchivePresentationContext context_;
    SharedArchiveEntries sorted_;
    ArchiveTimelinePagination pagination_;
    std::optional<std::string> selection_;
    std::int64_t columns_ = 1;
    std::optional<std::size_t> hovered_;
    ArchiveGridCard::Fonts fonts_;
    ArchivePreviewLoader* loader_ = nullptr;
    QPointer<ArchiveWorkspaceModel> workspace_;
    // The cloud backup whose jobs the cards show.
    QPointer<CloudUploadCoordinator> cloud_;
    mutable std::map<std::string, unsigned> accessibleCards_; // QAccessible::Id by meeting id
    std::map<std::string, Thumbnail> thumbnails_;             // cards on screen, by meeting id

    // Per card of the page its height below the tile; per row the tallest,
    // and the sum of those of the rows above.
    std::vector<double> cardDetails_;
    std::vector<double> rowDetails_;
    std::vector<double> rowDetailsAbove_;
    std::int64_t measuredColumns_ = 0;
    std::size_t measuredShown_ = 0;
    int layoutPasses_ = 0;
    std::int64_t footerShownAtLimit_ = -1;
    bool footerCheckScheduled_ = false;

    QAbstractScrollArea* area_ = nullptr;
    QWidget* footer_ = nullptr;
    QPushButton* loadMore_ = nullptr;
    QLabel* footerText_ = nullptr;
};

} // namespace mirvak
