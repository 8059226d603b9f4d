#pragma once

#include "Mirvak/archive/ArchivePresentation.h"
#include "Mirvak/archive/ArchiveTimelineCard.h"
#include "Mirvak/archive/ArchiveTimelineDayHeading.h"
#include "Mirvak/archive/ArchiveTimelinePagination.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QImage>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

class QLabel;
class QListView;
class QMenu;
class QPushButton;

namespace mirvak {

class ArchivePreviewLoader;
class ArchiveTimelineDelegate;
class ArchiveTimelineModel;
class CloudUploadCoordinator;

// The archive as one column of cards, newest first, each day opened by a
// heading on a rail down the leading side. Only the first page (30 rows,
// growing by 30) is listed; the footer below the last row says how many
// are shown and grows the page when it comes into view or its button is
// pressed. A click on a card opens that meeting with the whole ordered
// list as its neighbours; a right click offers the meeting's menu.
//
// The page is a list model and a delegate paints headings and cards from a
// layout kept per row (remade when the row, its description, the
// organisation marks or the width change), so a page of thousands scrolls
// without a widget per row. Poster frames and descriptions are asked of the
// preview loader only for rows near the visible area; rows that leave it
// drop their frame, and every answer carries the generation of its request,
// so a late answer for a row that scrolled away or whose revision changed
// is dropped. A description stays shown until its replacement arrives.
//
// GUI thread only. The page counter starts afresh with each view (the
// browser makes a new one when the mode is chosen) and survives new rows
// and revisions.
class ArchiveTimelineView : public ArchivePresentation {
    Q_OBJECT

public:
    explicit ArchiveTimelineView(QWidget* parent = nullptr, ArchivePreviewLoader* loader = nullptr);
    ~ArchiveTimelineView() override;

    void update(const ArchivePresentationContext& context) override;

    QListView* list() const { return list_; }
    const ArchiveTimelinePagination& pagination() const { return pagination_; }
    std::int64_t total() const { return static_cast<std::int64_t>(order_.size()); }
    std::int64_t shownRows() const { return pagination_.shown(total()); }
    // The row at `position` of the newest-first order.
    const ArchiveEntry& entryAt(std::int64_t position) const {
        return *context_.entries[order_[std::size_t(position)]];
    }
    // The whole newest-first list, as opening a meeting hands it on.
    SharedArchiveEntries ordered() const;
    QPushButton* loadMoreButton() const { return loadMore_; }
    QLabel* footerText() const { return footerText_; }
    // Whether row `row` of the page opens a day.
    bool hasHeading(int row) const;
    // The card of a page row in the list's viewport coordinates.
    QRect cardRect(int row) const;
    // What a page row holds now (tests and the window checks read it).
    bool holdsThumbnail(const std::string& meetingID) const;
    bool thumbnailLoaded(const std::string& meetingID) const;
    std::optional<std::string> description(const std::string& meetingID) const;
    QString accessibleText(int row) const;

    // One growth step, as the button and the footer's appearance run it.
    void loadMore();
    // Opens the page row with the whole ordered list.
    void openRow(int row);
    // The meeting menu of a page row (the caller shows and deletes it).
    QMenu* makeContextMenu(int row, QWidget* parent);

    // Paints and measures rows for the delegate.
    int rowHeight(int row, int width) const;
    void paintRow(QPainter& painter, const QRect& rect, int row, bool focused) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RowState {
        // The card's layout and what it was made from.
        std::optional<ArchiveTimelineCard> card;
        std::optional<Meeting> cardMeeting;
        std::optional<std::string> cardDescription;
        double cardDuration = -1;
        std::optional<ArchiveTimelineDayHeading> heading;
        // The poster frame of `thumbnailKey`.
        std::string thumbnailKey;
        std::optional<QImage> thumbnail;
        bool thumbnailLoaded = false;
        std::uint64_t thumbnailGeneration = 0;
        std::optional<std::stop_source> thumbnailRequest;
        // The description, the revision it was asked for, and the request.
        std::optional<std::string> description;
        std::int64_t descriptionRevision = -1;
        std::uint64_t descriptionGeneration = 0;
        std::optional<std::stop_source> descriptionRequest;
    };
    struct Geometry {
        int columnLeft = 0;
        int columnWidth = 0;
        int headingTop = 0; // in the row
        int cardTop = 0;    // in the row
    };

    Geometry geometry(int row, int width) const;
    RowState& state(int row) const;
    const ArchiveTimelineCard& card(int row, int width) const;
    void rebuildFooter();
    void updateFooter();
    void scheduleVisibleCheck();
    void checkVisible();
    void requestThumbnail(const ArchiveEntry& entry, RowState& state);
    void requestDescription(const ArchiveEntry& entry, RowState& state);
    void release(RowState& state);
    int cardRowAt(const QPoint& viewportPoint) const;
    void setHoveredRow(int row);
    // The card under the pointer, wherever the pointer is now.
    void followPointer();
    void rowChanged(const std::string& meetingID, bool sizeChanged);

    ArchivePreviewLoader* loader_ = nullptr;
    QListView* list_ = nullptr;
    ArchiveTimelineModel* model_ = nullptr;
    ArchiveTimelineDelegate* delegate_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* footerSymbol_ = nullptr;
    QPushButton* loadMore_ = nullptr;
    QLabel* footerText_ = nullptr;

    ArchivePresentationContext context_;
    std::vector<std::size_t> order_; // newest first, into context_.entries
    std::vector<bool> headings_;     // per page row
    std::unordered_map<std::string, int> pageRowOf_;
    ZonedCalendar calendar_;
    ArchiveTimelinePagination pagination_;
    std::int64_t footerAppearedAt_ = -1; // the limit of the footer in view; -1 while none is
    mutable std::unordered_map<std::string, RowState> rows_;
    ArchiveTimelineCard::Fonts fonts_;
    std::uint64_t generation_ = 0;
    int hoveredRow_ = -1;
    int pressedRow_ = -1;
    bool visibleCheckScheduled_ = false;
    // The current card is tinted only while the keyboard moves through them.
    bool keyboardFocus_ = false;
    QMetaObject::Connection workspaceChanges_;
    // The cloud backup whose jobs the cards show.
    QPointer<CloudUploadCoordinator> cloud_;
    QMetaObject::Connection cloudChanges_;
};

} // namespace mirvak
