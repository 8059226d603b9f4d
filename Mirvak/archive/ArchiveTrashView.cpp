/*
 * Builds the Trash screen and keeps it in step with the store. Store changes and typing in the
 * search field both run one refresh, which picks the page, hands rows and restore state to the
 * list model and starts or stops the spinner timer. A delegate paints each row and turns clicks on
 * its painted button into a restore; the keyboard and the accessibility interface reach the same
 * restore function, which checks the store's state before it acts. The timer and the delegate
 * share the spinner's angle, owned by the view.
 */
#include "Mirvak/archive/ArchiveTrashView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/archive/ArchiveTrashListModel.h"
#include "Mirvak/archive/ArchiveTrashRules.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ItemViewAccessible.h"
#include "Mirvak/ui/ListBodyPages.h"
#include "Mirvak/ui/SkeletonListRows.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/WallpaperBackground.h"
#include "Mirvak/ui/SearchFieldClearButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace mirvak {

namespace {

constexpr int rowPadding = 10;
constexpr int symbolSize = 22;
constexpr int gap = 12;
constexpr int spinnerSize = 14;

QFont headlineFont(const QFont& base) {
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont captionFont(const QFont& base) {
    QFont font = textFont(base, TextStyle::caption);
    return font;
}

// One trashed meeting: the video symbol, the title over its subtitle, and
// at the trailing edge the progress of its restore and "Restore", drawn
// rather than made as widgets so that long lists stay cheap.
class TrashRowDelegate : public QStyledItemDelegate {
public:
    TrashRowDelegate(ArchiveTrashView* view, const int* spinnerPhase)
        : QStyledItemDelegate(view), view_(view), spinnerPhase_(spinnerPhase) {}

    // The one source for the button's place: painting, hit testing, row height and the accessible
    // button use it, so they cannot drift apart. It reads only the option's rect and font. In a
    // row 400 wide starting at 0, right() is 399; with text 52 wide the button is 100 wide and
    // starts at 399 - 8 - 100 = 291.
    static QRect restoreRect(const QStyleOptionViewItem& option) {
        const QFontMetrics metrics(option.font);
        const int width = metrics.horizontalAdvance("Restore") + 16 + 4 + 28;
        const int height = metrics.height() + 10;
        return QRect(option.rect.right() - 8 - width, option.rect.center().y() - height / 2 + 1, width, height);
    }

    // Ignores the index, which uniform item sizes on the list depend on: one row's height serves
    // them all. With a title 18 high, a caption 14 and a button 27, the lines take 18 + 5 + 14 =
    // 37, so the row is 57 high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const int lines = QFontMetrics(headlineFont(option.font)).height() + 5 +
                          QFontMetrics(captionFont(option.font)).height();
        return {320, rowPadding * 2 + std::max(lines, restoreRect(option).height())};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // The style draws just the row's background and selection here; the texts follow by hand
        // below.
        base.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, widget);

        painter->save();
        const QPalette& palette = option.palette;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QColor primary = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // On a selected row both texts take the highlight's text colour, since the placeholder
        // colour is meant for the plain background.
        const QColor secondary = selected ? primary : palette.color(QPalette::PlaceholderText);
        QRect area = option.rect.adjusted(12, rowPadding, -8, -rowPadding);

        const QRect symbol(area.left(), area.center().y() - symbolSize / 2, symbolSize, symbolSize);
        SymbolIcon::icon("video").paint(painter, symbol, Qt::AlignCenter, QIcon::Disabled);
        area.setLeft(symbol.right() + gap);

        const QRect restore = restoreRect(option);
        // The texts end where the trailing controls begin. With the button at 291 that is 279; a
        // running restore puts the spinner at 265 and moves the end to 253, so a long title is
        // elided earlier instead of running under the arc.
        int trailing = restore.left() - gap;
        if (index.data(ArchiveTrashListModel::restoringRole).toBool()) {
            const QRect spinner(trailing - spinnerSize, area.center().y() - spinnerSize / 2, spinnerSize,
                                spinnerSize);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(secondary, 2, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, counterclockwise. The negated phase
            // therefore turns the three-quarter arc clockwise as the phase grows.
            painter->drawArc(spinner, -*spinnerPhase_ * 16, 270 * 16);
            trailing = spinner.left() - gap;
        }
        area.setRight(trailing);

        const QFont headline = headlineFont(option.font);
        const QFont caption = captionFont(option.font);
        const int titleHeight = QFontMetrics(headline).height();
        const int captionHeight = QFontMetrics(caption).height();
        // Centres title, spacing and caption as one block in the row.
        const int top = area.center().y() - (titleHeight + 5 + captionHeight) / 2;
        painter->setFont(headline);
        painter->setPen(primary);
        painter->drawText(QRect(area.left(), top, area.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(headline).elidedText(index.data().toString(), Qt::ElideRight, area.width()));
        painter->setFont(caption);
        painter->setPen(secondary);
        const QString subtitle = index.data(ArchiveTrashListModel::subtitleRole).toString();
        painter->drawText(QRect(area.left(), top + titleHeight + 5, area.width(), captionHeight),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(caption).elidedText(subtitle, Qt::ElideRight, area.width()));
        // Pen, font and antialiasing set for the texts must not reach the style's button drawing
        // below, nor the next row.
        painter->restore();

        QStyleOptionButton button;
        button.rect = restore;
        button.text = "Restore";
        button.icon = SymbolIcon::icon("arrow.uturn.backward");
        button.iconSize = QSize(14, 14);
        button.fontMetrics = option.fontMetrics;
        button.palette = palette;
        const bool enabled = index.data(ArchiveTrashListModel::restoreEnabledRole).toBool();
        // Without State_Enabled the style draws the button greyed, matching the hit test, which
        // ignores presses while restoring is not offered.
        button.state = enabled ? QStyle::State_Enabled | QStyle::State_Raised : QStyle::State_Raised;
        if (enabled && pressed_ == QPersistentModelIndex(index)) {
            button.state |= QStyle::State_Sunken;
        }
        style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) {
            return false;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The enabled state is read again on release, so a restore that became unavailable while
        // the mouse was down is not started.
        const bool onButton = mouse->button() == Qt::LeftButton && restoreRect(option).contains(mouse->pos()) &&
                              index.data(ArchiveTrashListModel::restoreEnabledRole).toBool();
        if (event->type() == QEvent::MouseButtonPress) {
            // A press elsewhere in a row clears the memory, so dragging onto the button and
            // letting go there does not count as a click.
            pressed_ = onButton ? QPersistentModelIndex(index) : QPersistentModelIndex();
            return onButton;
        }
        const bool clicked = onButton && pressed_ == QPersistentModelIndex(index);
        // Cleared before the restore starts, so the button no longer counts as pressed when that
        // call makes the list repaint.
        pressed_ = QPersistentModelIndex();
        if (clicked) {
            view_->restore(index.row());
        }
        return clicked;
    }

private:
    ArchiveTrashView* view_;
    // Points at the view's own angle, so a timer step reaches the next repaint without a call to
    // the delegate.
    const int* spinnerPhase_;
    // Persistent, so it follows its row when rows move and turns invalid on a model reset: a press
    // on row 2, a reset and a release on the new row 2 restore nothing.
    QPersistentModelIndex pressed_;
};

} // namespace

ArchiveTrashView::ArchiveTrashView(RecorderStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName("archiveTrash");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(5);
    auto* title = new QLabel("Trash", this);
    title->setObjectName("trashTitle");
    QFont titleFont = textFont(title->font(), TextStyle::title);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* caption = new QLabel("Recordings, transcripts, and notes stay here until you restore them.", this);
    caption->setObjectName("trashCaption");
    caption->setForegroundRole(QPalette::PlaceholderText);
    caption->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(caption);
    header->addLayout(titles, 1);
    refresh_ = new QPushButton(SymbolIcon::icon("arrow.clockwise"), "Refresh", this);
    refresh_->setObjectName("trashRefresh");
    header->addWidget(refresh_, 0, Qt::AlignTop);
    column->addLayout(header);

    content_ = new ListBodyPages(4, "Loading Trash", this);

    empty_ = new ArchiveEmptyStateView(content_);
    empty_->show("trash", "Trash is empty",
                 "Meetings you move to Trash will appear here. Restore returns them to the archive and their "
                 "collections.",
                 {}, {}, false, {});
    empty_->action()->hide(); // the empty Trash offers no action
    content_->setEmptyPage(empty_);

    listPage_ = new QWidget(content_);
    auto* listColumn = new QVBoxLayout(listPage_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(12);
    search_ = new QLineEdit(listPage_);
    search_->setObjectName("trashSearch");
    search_->setPlaceholderText("Search Trash");
    search_->setAccessibleName("Search Trash");
    enableNamedClearButton(*search_);
    listColumn->addWidget(search_);
    list_ = new QListView(listPage_);
    list_->setObjectName("trashList");
    list_->setAccessibleName("Trash");
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMouseTracking(true);
    model_ = new ArchiveTrashListModel(this);
    list_->setModel(model_);
    list_->setItemDelegate(new TrashRowDelegate(this, &spinnerPhase_));
    // The drawn "Restore" of each row, as a button a screen reader can press.
    ItemViewAccessible::install(list_, [this](const QModelIndex& index) {
        // Only the rect and font are filled in, as restoreRect reads nothing else. The font must
        // be the one the list paints with, or the accessible button would lie beside the drawn
        // one.
        QStyleOptionViewItem option;
        option.rect = list_->visualRect(index);
        option.font = list_->font();
        const int row = index.row();
        return std::vector<ItemViewAccessible::Part>{
            {QAccessible::Button, "Restore", TrashRowDelegate::restoreRect(option),
             index.data(ArchiveTrashListModel::restoreEnabledRole).toBool(), [this, row] { restore(row); }}};
    });
    // The filter sees key presses before the list does, so Space and Return do not also trigger
    // the list's own handling.
    list_->installEventFilter(this);
    WallpaperBackground::applyToScrollArea(list_);
    listColumn->addWidget(list_, 1);
    content_->setListPage(listPage_);
    column->addWidget(content_, 1);

    spinner_ = new QTimer(this);
    spinner_->setInterval(40);
    connect(spinner_, &QTimer::timeout, this, [this] {
        // Twelve degrees every 40 ms makes a full turn in 30 steps, or 1.2 seconds. The remainder
        // keeps the angle below 360.
        spinnerPhase_ = (spinnerPhase_ + 12) % 360;
        list_->viewport()->update();
    });

    connect(refresh_, &QPushButton::clicked, this, [this] { store_.loadOrganization(); });
    // Typing runs the full refresh as well; the model drops unchanged rows and restore state, so
    // little is redone.
    connect(search_, &QLineEdit::textChanged, this, &ArchiveTrashView::follow);
    connect(&store_, &RecorderStore::changed, this, &ArchiveTrashView::follow);
    // Comes last because it uses the button, pages, search field, model and timer created above.
    follow();
}

SkeletonListRows* ArchiveTrashView::loadingRows() const {
    return content_->loadingRows();
}

QWidget* ArchiveTrashView::shownContent() const {
    return content_->shownPage();
}

void ArchiveTrashView::restore(int row) {
    // Callers pass row numbers that may be out of date, and key presses arrive whether or not the
    // button is enabled, so the range and the store's current state are both checked here.
    if (row < 0 || row >= model_->rowCount() ||
        !ArchiveTrashRules::canRestore(store_.restoringMeetingID(), store_.isTrashingMeeting(),
                                       store_.isRecording())) {
        return;
    }
    store_.restoreFromTrash(model_->entry(row));
}

bool ArchiveTrashView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            list_->currentIndex().isValid()) {
            restore(list_->currentIndex().row());
            // The key counts as handled even when restore() declines, so it does not fall through
            // to the list.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ArchiveTrashView::follow() {
    refresh_->setEnabled(!store_.organizationLoading());
    const std::vector<ArchiveEntry>& trash = store_.organization().trash;
    // The whole trash decides the page, not the filtered rows: a search without hits still reports
    // a trash that is not empty, so the user is not told that nothing is there.
    content_->showBody(ArchiveTrashRules::content(trash.empty(), store_.organizationLoaded()));
    model_->setRows(trash, search_->text().toStdString());
    // Set after the rows, so the change signal covers the rows now shown.
    model_->setRestoreState(store_.restoringMeetingID(),
                            ArchiveTrashRules::canRestore(store_.restoringMeetingID(), store_.isTrashingMeeting(),
                                                          store_.isRecording()));
    // The timer runs only during a restore, so an idle screen is not repainted 25 times a second.
    // Starting it again while it runs merely restarts the current interval; the angle is kept.
    if (store_.restoringMeetingID()) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
}

} // namespace mirvak
