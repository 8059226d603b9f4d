/*
 * Shows the archive's sections in a list, with an update banner below it, and passes a chosen row
 * on to the recorder. Store changes are gathered into one queued refresh, which computes the rows,
 * writes the differences into the item model, and then sets the highlight and the banner. In the
 * other direction, a keyboard move or a click ends in one method that asks the rules to act. Two
 * flags keep these directions apart: one marks selection changes made by the view itself, the
 * other a pointer press whose click is still to come. The rows held here and the model's items
 * have the same order, so a row number is valid for both.
 */
#include "Mirvak/archive/ArchiveSidebarView.h"

#include "Mirvak/ui/FocusRing.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ItemViewAccessible.h"
#include "Mirvak/ui/SidebarUpdateButton.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// Holds the count as finished text, already formatted for the locale; the delegate only measures
// and draws it.
constexpr int countRole = Qt::UserRole + 1;
constexpr int headerRole = Qt::UserRole + 2;
constexpr int rowHeight = 28;
constexpr int headerHeight = 34;
constexpr int iconSize = 16;
constexpr int padding = 8;
// The least room between a title and its count.
constexpr int countSpacing = 4;

// Headings are items without flags, drawn with the disabled colours: the
// secondary text is taken from the active ones.
QColor secondaryColor(QPalette palette) {
    palette.setCurrentColorGroup(QPalette::Active);
    return roleColor(palette, ColorRole::secondaryText);
}

QFont captionFont(const QFont& base) {
    QFont font = textFont(base, TextStyle::caption);
    return font;
}

// Draws a row: a rounded highlight when selected, the symbol, the title
// cut to one line and the count in the caption size and secondary colour
// at the trailing edge. Group headers are a small secondary title.
class SidebarRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The width is the one the view offers, so a long title never widens the list; paint shortens
    // it instead.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {option.rect.width(), index.data(headerRole).toBool() ? headerHeight : rowHeight};
    }

    // The row is filled from both ends: the symbol moves the left edge inwards, the count moves
    // the right edge, and the title gets what remains. The focus ring comes last, so that the
    // highlight does not cover it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPalette& palette = option.palette;
        const QRect area = option.rect.adjusted(padding, 1, -padding, -1);
        const QString title = index.data(Qt::DisplayRole).toString();
        // A heading needs none of the state handling below and returns early, so it has its own
        // restore to balance the save above.
        if (index.data(headerRole).toBool()) {
            QFont font = captionFont(option.font);
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            painter->setPen(secondaryColor(palette));
            painter->drawText(area.adjusted(padding, 0, 0, -4), Qt::AlignLeft | Qt::AlignBottom, title);
            painter->restore();
            return;
        }
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const bool enabled = option.state.testFlag(QStyle::State_Enabled);
        if (selected) {
            QPainterPath shape;
            shape.addRoundedRect(area, 6, 6);
            // Taken from the active colours, so the selected row looks the same when the window is
            // inactive; only a disabled list fades it.
            QColor fill = palette.color(QPalette::Active, QPalette::Highlight);
            if (!enabled) {
                fill.setAlphaF(0.5);
            }
            painter->fillPath(shape, fill);
        } else if (option.state.testFlag(QStyle::State_MouseOver) && enabled) {
            QPainterPath shape;
            shape.addRoundedRect(area, 6, 6);
            QColor fill = palette.color(QPalette::WindowText);
            fill.setAlphaF(0.06);
            painter->fillPath(shape, fill);
        }
        QColor text = palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::WindowText);
        if (!enabled) {
            text.setAlphaF(0.55);
        }
        int left = area.left() + padding;
        // Without the symbol (a desktop theme that lacks it) the title
        // stands alone.
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull()) {
            // The added pixel centres an even-sized icon. In a row starting at 0 the area spans 1
            // to 26 and its centre rounds down to 13; the icon then covers 6 to 21, with five
            // pixels free above and below.
            const QRect iconArea(left, area.center().y() - iconSize / 2 + 1, iconSize, iconSize);
            icon.paint(painter, iconArea, Qt::AlignCenter,
                       !enabled ? QIcon::Disabled : (selected ? QIcon::Selected : QIcon::Normal),
                       selected ? QIcon::On : QIcon::Off);
            left += iconSize + padding;
        }
        int right = area.right() - padding;
        // The count is placed before the title because its width decides how much room the title
        // has. In a row 200 wide starting at 0, with a symbol and a count 20 wide, left is 40 and
        // right goes from 183 to 159, which leaves the title 119.
        const QString count = index.data(countRole).toString();
        if (!count.isEmpty()) {
            const QFont font = captionFont(option.font);
            painter->setFont(font);
            const int width = QFontMetrics(font).horizontalAdvance(count);
            QColor countColor = selected ? text : secondaryColor(palette);
            painter->setPen(countColor);
            painter->drawText(QRect(right - width, area.top(), width, area.height()), Qt::AlignRight | Qt::AlignVCenter,
                              count);
            right -= width + countSpacing;
        }
        painter->setFont(option.font);
        painter->setPen(text);
        // In a very narrow sidebar the count can pass the left edge; the width then stops at zero
        // instead of going negative.
        const QRect titleArea(left, area.top(), std::max(0, right - left), area.height());
        painter->drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(option.font).elidedText(title, Qt::ElideRight, titleArea.width()));
        if (FocusRing::shows(option)) {
            FocusRing::paint(*painter, palette, QRectF(area), 6, selected);
        }
        painter->restore();
    }
};

} // namespace

// Builds the list, the banner and the update row from top to bottom, then connects the signals.
// The refresh at the end uses all of these widgets, so it has to stay last.
ArchiveSidebarView::ArchiveSidebarView(RecorderStore& store, ArchiveViewMode mode, QWidget* parent)
    : QWidget(parent), store_(store), mode_(mode) {
    setObjectName("archiveSidebar");
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    list_ = new QListView(this);
    list_->setObjectName("sidebar");
    list_->setAccessibleName(QString::fromUtf8(ArchiveSidebarRules::accessibleName.data(),
                                               static_cast<qsizetype>(ArchiveSidebarRules::accessibleName.size())));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMouseTracking(true);
    // Headings are 34 high and other rows 28, so the view has to ask for the size of each item
    // instead of reusing the first.
    list_->setUniformItemSizes(false);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet("QListView { padding: 8px 4px; background: transparent; }");
    model_ = new QStandardItemModel(this);
    // Setting a model gives the view a new selection model, so this has to come before the
    // connection to currentChanged below.
    list_->setModel(model_);
    // The view does not take ownership of a delegate; the list as parent deletes it.
    list_->setItemDelegate(new SidebarRowDelegate(list_));
    // Rows that say what the list is: while it is disabled (recording) they
    // are drawn dimmed and report themselves disabled too; Qt's own
    // description of a list's cells reports every one enabled.
    ItemViewAccessible::install(list_);
    column_->addWidget(list_, 1);

    // Keyboard moves choose at once; a pointer press waits for its click,
    // so that one click chooses once (also on the current row). The focus
    // entering the list makes a row current without selecting it: that
    // chooses nothing, or tabbing through the window would leave a review.
    list_->viewport()->installEventFilter(this);
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Qt applies the selection before it reports the new current index, so a keyboard
                // move already finds its row selected here. Changes made by updateSelection and
                // rebuildRows are kept out by the first flag; otherwise a refresh would choose a
                // section by itself.
                if (!updatingSelection_ && !pointerPressed_ && current.isValid() &&
                    list_->selectionModel()->isSelected(current)) {
                    chooseRow(current.row());
                }
            });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            chooseRow(index.row());
        }
    });

    bannerDivider_ = new QFrame(this);
    static_cast<QFrame*>(bannerDivider_)->setFrameShape(QFrame::HLine);
    static_cast<QFrame*>(bannerDivider_)->setFrameShadow(QFrame::Plain);
    bannerDivider_->setStyleSheet("color: palette(mid);");
    column_->addWidget(bannerDivider_);

    pendingUpdateBanner_ = new QWidget(this);
    pendingUpdateBanner_->setObjectName("pendingUpdateBanner");
    auto* pendingRow = new QHBoxLayout(pendingUpdateBanner_);
    pendingRow->setContentsMargins(14, 10, 14, 12);
    pendingRow->setSpacing(8);
    auto* pendingIcon = new QLabel(pendingUpdateBanner_);
    const QIcon arrow = SymbolIcon::icon("arrow.down.circle");
    SymbolIcon::show(pendingIcon, arrow, 16);
    // Without a symbol the label is hidden, so it leaves no gap before the text.
    pendingIcon->setVisible(!arrow.isNull());
    auto* pendingText = new QLabel(QString::fromUtf8(ArchiveSidebarRules::pendingUpdateText.data(),
                                                     static_cast<qsizetype>(ArchiveSidebarRules::pendingUpdateText.size())),
                                   pendingUpdateBanner_);
    pendingText->setWordWrap(true);
    pendingRow->addWidget(pendingIcon, 0, Qt::AlignTop);
    pendingRow->addWidget(pendingText, 1);
    column_->addWidget(pendingUpdateBanner_);

    updateRow_ = new QWidget(this);
    auto* updateLayout = new QHBoxLayout(updateRow_);
    updateLayout->setContentsMargins(12, 8, 12, 12);
    updateButton_ = new SidebarUpdateButton([this] { store_.updates().checkForUpdates(true); }, updateRow_);
    updateLayout->addWidget(updateButton_);
    updateLayout->addStretch(1);
    column_->addWidget(updateRow_);

    // A store change can affect rows, highlight and banner, so it takes the queued refresh. A
    // change in the updater touches the banner alone and is applied at once.
    connect(&store_, &RecorderStore::changed, this, &ArchiveSidebarView::scheduleRefresh);
    connect(&store_.updates(), &MirvakUpdater::changed, this, &ArchiveSidebarView::updateBanner);
    // Called directly and not queued, so the rows exist as soon as the constructor returns.
    refresh();
}

ArchiveSidebarView::~ArchiveSidebarView() = default;

// Only takes note of pointer events and lets them through, so the list still handles each press
// and release itself.
bool ArchiveSidebarView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport()) {
        // The filter runs before the view moves its current row, so the flag is already set when
        // currentChanged arrives. The second press of a double click comes as its own event type
        // and has to be covered too.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            pointerPressed_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // The view handles the release (and its click) after this filter.
            QMetaObject::invokeMethod(
                this, [this] { pointerPressed_ = false; }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The mode reaches the rows only as the symbol of "Browse Meetings", so the refresh rewrites that
// one item and leaves the others alone.
void ArchiveSidebarView::setMode(ArchiveViewMode mode) {
    if (mode_ == mode) {
        return;
    }
    mode_ = mode;
    refresh();
}

// Takes ownership of the widget and deletes the one before it; null just removes the old one.
// Position 1 in the column lies directly below the list and above the banner's divider.
void ArchiveSidebarView::setAccessory(QWidget* accessory) {
    delete accessory_;
    accessory_ = accessory;
    if (accessory_) {
        accessory_->setParent(this);
        column_->insertWidget(1, accessory_);
    }
}

int ArchiveSidebarView::rowOf(const ArchiveSection& section) const {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        // Headings are passed over because they carry a default section, which must not be taken
        // for a real one.
        if (!rows_[row].isHeader && rows_[row].section == section) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

void ArchiveSidebarView::scheduleRefresh() {
    // Several changes before the event loop runs again lead to a single refresh.
    if (refreshScheduled_) {
        return;
    }
    refreshScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the refresh, so that a change reported while it runs queues another
            // one instead of being lost.
            refreshScheduled_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

// The rows come before the selection, because updateSelection looks its section up in them. The
// highlight, the enabled state and the banner are set even when the rows are equal, since they
// depend on other state, such as whether a recording runs.
void ArchiveSidebarView::refresh() {
    std::vector<ArchiveSidebarRow> rows = ArchiveSidebarRules::rows(store_.entries(), store_.organization(), mode_);
    if (rows != rows_) {
        rebuildRows(std::move(rows));
    }
    list_->setEnabled(!store_.isRecording());
    updateSelection();
    updateBanner();
}

void ArchiveSidebarView::rebuildRows(std::vector<ArchiveSidebarRow> rows) {
    // The shape is the sequence of headings and sections, without titles, symbols or counts. A
    // count going from 41 to 42 keeps it and the items are reused; an added or removed collection
    // changes it and the model is filled anew.
    const bool sameShape = rows.size() == rows_.size() && std::equal(rows.begin(), rows.end(), rows_.begin(),
                                                                     [](const ArchiveSidebarRow& a, const ArchiveSidebarRow& b) {
                                                                         return a.isHeader == b.isHeader && a.section == b.section;
                                                                     });
    // The old rows stay at hand for the comparison by index below. That index is valid only when
    // the shape is the same, which is why each use tests sameShape first.
    std::vector<ArchiveSidebarRow> previous = std::move(rows_);
    rows_ = std::move(rows);
    // While this is set, a current row moved by the changes to the model is not taken for the
    // user's choice.
    updatingSelection_ = true;
    if (!sameShape) {
        model_->clear();
    }
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        const ArchiveSidebarRow& row = rows_[index];
        // A count that changed (a recording adds a meeting) is written into
        // the row that shows it, and only there: the row objects, the
        // selection and the focus stay, and a screen reader is told just
        // that row's new name. Every row written again would be told as
        // changed, and a new list would be read out whole.
        if (sameShape && row == previous[index]) {
            continue;
        }
        QStandardItem* item = sameShape ? model_->item(static_cast<int>(index)) : new QStandardItem;
        const QString title = QString::fromStdString(row.title);
        item->setText(title);
        item->setData(row.isHeader, headerRole);
        if (row.isHeader) {
            // Without flags a heading can be neither selected nor reached with the arrow keys.
            item->setFlags(Qt::NoItemFlags);
            item->setData(title, Qt::AccessibleTextRole);
        } else {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // Icons do not compare: set again, the row would be told
            // changed although it looks the same.
            if (!sameShape || row.symbol != previous[index].symbol) {
                item->setIcon(SymbolIcon::icon(row.symbol));
            }
            // A row without a count stores an empty text, which paint leaves out. A count of zero
            // is a value and is still formatted, so an empty trash is not treated like a row
            // without a count.
            item->setData(row.count ? QString::fromStdString(ArchiveSidebarRules::countText(*row.count)) : QString(),
                          countRole);
            item->setData(QString::fromStdString(ArchiveSidebarRules::accessibleLabel(row.title, row.count)),
                          Qt::AccessibleTextRole);
            // Gives the full title where paint had to shorten it.
            item->setData(title, Qt::ToolTipRole);
        }
        if (!sameShape) {
            // The model owns the item from here on. It is added only when its data is complete, so
            // the view is never told of a half-filled row.
            model_->appendRow(item);
        }
    }
    // After a rebuild from scratch no row is selected; refresh calls updateSelection next to bring
    // the highlight back.
    updatingSelection_ = false;
}

void ArchiveSidebarView::updateSelection() {
    const std::optional<ArchiveSection> selected = ArchiveSidebarRules::selection(
        store_.archivePresented(), store_.archiveSection(), store_.selection(), store_.entries());
    const int row = selected ? rowOf(*selected) : -1;
    updatingSelection_ = true;
    QItemSelectionModel* selection = list_->selectionModel();
    if (row < 0) {
        // Clearing the selection leaves the current index in place, so that is reset as well.
        // Otherwise the old row would remain the starting point for the arrow keys.
        selection->clearSelection();
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else if (selection->currentIndex().row() != row || !selection->isRowSelected(row, QModelIndex())) {
        // Reached only if the row is not both current and selected already. Both are tested
        // because focus entering the list can make a row current without selecting it.
        selection->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
    updatingSelection_ = false;
}

void ArchiveSidebarView::updateBanner() {
    const MirvakUpdater& updates = store_.updates();
    const bool recording = store_.isRecording();
    const auto banner = ArchiveSidebarRules::banner(updates.installationPending(), recording,
                                                    updates.availableVersion().has_value());
    bannerDivider_->setVisible(banner != ArchiveSidebarRules::Banner::none);
    pendingUpdateBanner_->setVisible(banner == ArchiveSidebarRules::Banner::information);
    updateRow_->setVisible(banner == ArchiveSidebarRules::Banner::update);
    // The row can be visible while its button is disabled: with a version available, no
    // installation pending and a recording running, the banner is still the update one. The
    // tooltip set below then tells the user to wait.
    updateButton_->setEnabled(!recording && updates.canCheckForUpdates());
    const std::string_view help = ArchiveSidebarRules::updateHelp(recording);
    updateButton_->setToolTip(QString::fromUtf8(help.data(), static_cast<qsizetype>(help.size())));
}

// Both the keyboard and the click end here. A row outside the list or a heading is ignored, so
// callers need not test for them.
void ArchiveSidebarView::chooseRow(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[static_cast<std::size_t>(row)].isHeader) {
        return;
    }
    if (!ArchiveSidebarRules::choose(store_, rows_[static_cast<std::size_t>(row)].section)) {
        updateSelection(); // while recording the highlight stays where it was
    }
}

} // namespace mirvak
