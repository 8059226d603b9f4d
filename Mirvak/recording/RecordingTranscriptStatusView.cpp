/*
 * Keeps a card in step with the recorder's live transcript: a scrolling list once there are rows,
 * a placeholder before that. Change signals from the store and from its live assistant both end in
 * redraw(), which hands rows and translations to the model, picks what is visible and scrolls. A
 * delegate wraps, measures and paints the rows. The followsLatest_ flag ties the scrolling
 * together: redraw() and the scroll range handler go to the bottom only while it is set, wheel and
 * scroll bar actions clear it, and followLatest() sets it again.
 */
#include "Mirvak/recording/RecordingTranscriptStatusView.h"

#include "Mirvak/assistant/LiveAssistantSession.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/LiveTranscriptListModel.h"
#include "Mirvak/recording/RecordingOptionsView.h"
#include "Mirvak/recording/RecordingStyle.h"
#include "Mirvak/ui/TextStyle.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// The gap under a row belongs to the row's own height: sizeHint() adds it and paint() takes it off
// again, so the two must use the same constant.
constexpr int rowSpacing = 14;
constexpr int lineSpacing = 4;
// redraw() compares the store's status with this exact text to recognise a recording that started
// no recogniser, so it has to match the store's wording letter for letter.
constexpr const char* liveOffStatus = "Live transcription is off";

// One live line: its caption, its text wrapped to the width, and its
// translation in italics.
class LiveLineDelegate : public QStyledItemDelegate {
public:
    explicit LiveLineDelegate(QWidget* view) : QStyledItemDelegate(view), view_(view) {}

    // Lays the text out just as sizeHint() measured it, with the same fonts, wrap flag and
    // spacing. A change to one needs the same change in the other, or lines are cut off or leave
    // holes.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect area = option.rect.adjusted(0, 0, 0, -rowSpacing);
        if (option.state & QStyle::State_Selected) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(roleColor(view_->palette(), ColorRole::accent, 0.12));
            // The highlight reaches 3 pixels above and below the text area, well inside the
            // 14-pixel gap between rows, so it does not touch the neighbouring text.
            painter->drawRoundedRect(QRectF(area).adjusted(-4, -3, 4, 3), 6, 6);
        }
        int top = area.top();
        // Draws one part at `top` and moves `top` below it. An empty part takes no room, not even
        // the line spacing, so a line without a translation ends right after its text. The height
        // of 100000 only gives the wrapped text room to be measured in full.
        const auto draw = [&](const QString& text, const QFont& font, const QColor& color) {
            if (text.isEmpty()) {
                return;
            }
            painter->setFont(font);
            painter->setPen(color);
            const QRect bounds = QFontMetrics(font).boundingRect(QRect(area.left(), top, area.width(), 100000),
                                                                 Qt::TextWordWrap, text);
            painter->drawText(QRect(area.left(), top, area.width(), bounds.height()), Qt::TextWordWrap, text);
            top += bounds.height() + lineSpacing;
        };
        draw(index.data(LiveTranscriptListModel::captionRole).toString(), captionFont(),
             roleColor(view_->palette(), ColorRole::secondaryText));
        draw(index.data(LiveTranscriptListModel::textRole).toString(), view_->font(), roleColor(view_->palette(), ColorRole::primaryText));
        QFont italic = view_->font();
        italic.setItalic(true);
        draw(index.data(LiveTranscriptListModel::translationRole).toString(), italic,
             roleColor(view_->palette(), ColorRole::secondaryText));
        painter->restore();
    }

    // The cache key joins the three texts with a null character, so that "ab" with "c" and "a"
    // with "bc" stay different rows. The width is kept at 100 or more, so a list that has no real
    // size yet still gets a usable wrap width.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        // The row takes the viewport's width, whatever rectangle the list
        // asks about (its first pass asks with none).
        const int width = std::max(100, static_cast<QAbstractScrollArea*>(view_)->viewport()->width());
        // The list lays out every row again when one is added; measuring
        // wrapped text is what costs, so each row's height is kept for its
        // text and the width it was measured at.
        const QString key = index.data(LiveTranscriptListModel::captionRole).toString() + QChar(0) +
                            index.data(LiveTranscriptListModel::textRole).toString() + QChar(0) +
                            index.data(LiveTranscriptListModel::translationRole).toString();
        // Kept per width too: the workspace's two layouts give the list two
        // widths, and a switch must not measure every row again.
        if (!heights_.contains(width) && heights_.size() >= 4) {
            // A fifth width drops the heights of the other four. Dragging a window edge passes
            // through many widths, and without this limit each would leave a full set of heights
            // behind.
            heights_.clear();
        }
        // The lookup creates an empty set for a new width. The reference stays good to the end of
        // the method because heights_ itself is not changed again.
        QHash<QString, int>& heights = heights_[width];
        if (const auto cached = heights.constFind(key); cached != heights.constEnd()) {
            return QSize(width, *cached);
        }
        // A live line that is revised leaves the height of its earlier wording behind, so the set
        // outgrows the number of rows. Only this width's set is emptied; rows are measured again
        // when next asked for.
        if (heights.size() > 2000) {
            heights.clear();
        }
        int height = 0;
        // Follows the same rule as the draw step in paint(): an empty text adds neither height nor
        // spacing.
        const auto measure = [&](const QString& text, const QFont& font) {
            if (!text.isEmpty()) {
                height += QFontMetrics(font).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height() +
                          lineSpacing;
            }
        };
        measure(index.data(LiveTranscriptListModel::captionRole).toString(), captionFont());
        measure(index.data(LiveTranscriptListModel::textRole).toString(), view_->font());
        QFont italic = view_->font();
        italic.setItalic(true);
        measure(index.data(LiveTranscriptListModel::translationRole).toString(), italic);
        // The last part's line spacing gives way to the row gap. With a caption of 15, a text of
        // 36 and no translation, the sum is 19 + 40 = 59 and the row 59 - 4 + 14 = 69; paint()
        // takes off 14 and has 55 left, which is 15 + 4 + 36.
        heights.insert(key, height - lineSpacing + rowSpacing);
        return QSize(width, height - lineSpacing + rowSpacing);
    }

private:
    // Shared by paint() and sizeHint(), so the caption is measured in the font it is drawn in.
    QFont captionFont() const {
        QFont font = textFont(view_->font(), TextStyle::caption);
        font.setStyleHint(QFont::Monospace);
        return font;
    }

    // The list is also the delegate's parent and so outlives it. It must be a scroll area, since
    // sizeHint() casts it to one to reach the viewport.
    QWidget* view_;
    // Row heights by viewport width, then by the row's joined texts. Mutable because sizeHint() is
    // const and fills it.
    mutable QHash<int, QHash<QString, int>> heights_;
};

} // namespace

// Builds the widgets first and connects the store last, because redraw() touches nearly all of
// them.
RecordingTranscriptStatusView::RecordingTranscriptStatusView(RecorderStore& store, QWidget* parent)
    : QFrame(parent), store_(store), model_(new LiveTranscriptListModel(this)) {
    setObjectName("live-transcript");
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel("Live transcript", this);
    QFont titleFont = textFont(font(), TextStyle::title2);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    auto* provisional = new QLabel("Provisional", this);
    provisional->setFont(textFont(font(), TextStyle::caption));
    setTextColor(provisional, ColorRole::secondaryText);
    header->addWidget(provisional);
    column->addLayout(header);
    const QFont callout = textFont(font(), TextStyle::callout);
    status_ = new QLabel(this);
    status_->setObjectName("live-transcript-status");
    status_->setFont(callout);
    status_->setWordWrap(true);
    // The status text comes from the store; as plain text, characters such as "<" are shown and
    // not read as markup.
    status_->setTextFormat(Qt::PlainText);
    setTextColor(status_, ColorRole::secondaryText);
    column->addWidget(status_);
    placeholder_ = new QLabel(this);
    placeholder_->setObjectName("live-transcript-placeholder");
    placeholder_->setFont(callout);
    placeholder_->setWordWrap(true);
    placeholder_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    placeholder_->setMinimumHeight(145);
    setTextColor(placeholder_, ColorRole::secondaryText);
    column->addWidget(placeholder_);
    processingSettings_ = new QPushButton(RecordingOptionsView::processingSettingsTitle, this);
    processingSettings_->setObjectName("live-transcript-processing-settings");
    // The settings callback is optional; without one the click does nothing.
    connect(processingSettings_, &QPushButton::clicked, this, [this] {
        if (store_.openSettings) {
            store_.openSettings("Processing");
        }
    });
    column->addWidget(processingSettings_, 0, Qt::AlignLeft);

    // Holds the list, the follow button and the note, so redraw() shows or hides them with one
    // call.
    listArea_ = new QWidget(this);
    auto* listColumn = new QVBoxLayout(listArea_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(12);
    list_ = new QListView(listArea_);
    list_->setObjectName("live-transcript-list");
    list_->setModel(model_);
    list_->setItemDelegate(new LiveLineDelegate(list_));
    // With a fixed height, new lines scroll inside the list and do not push the panels below it
    // down the page.
    list_->setFixedHeight(300);
    list_->setFrameShape(QFrame::NoFrame);
    // A line's text can be taken along: a row is selected by a click and
    // copied with Ctrl+C or "Copy" in its context menu.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = list_->indexAt(point);
        // A click below the last row hits no line, so no menu opens.
        if (!index.isValid()) {
            return;
        }
        QMenu menu(list_);
        menu.addAction("Copy", this, [this, index] { copy(index); });
        menu.exec(list_->viewport()->mapToGlobal(point));
    });
    // The shortcut acts only while the list or a child of it has the focus, which leaves Ctrl+C in
    // other fields alone.
    auto* copyShortcut = new QShortcut(QKeySequence::Copy, list_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(copyShortcut, &QShortcut::activated, this, [this] { copy(list_->currentIndex()); });
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A scroll bar that is always there keeps the viewport's width, and with it the wrapping and
    // the cached heights, from changing once the rows outgrow the list.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setWordWrap(true);
    // Rows wrap to different heights, so the list must ask for each row's size and not reuse the
    // first one's.
    list_->setUniformItemSizes(false);
    // A resize lays the rows out again, which asks sizeHint() for heights at the new width.
    list_->setResizeMode(QListView::Adjust);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet("QListView { background: transparent; }");
    // Only the user's own scrolling stops following: the wheel and the
    // scroll bar's own actions, never the list's scrolling to the bottom.
    list_->viewport()->installEventFilter(this);
    connect(list_->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { stopFollowing(); });
    // The list lays its rows out after the model changed (and a revised
    // row, which wraps to more lines, not at all by itself): the bottom is
    // known only once the scroll range moves, so following goes there.
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (followsLatest_) {
            list_->verticalScrollBar()->setValue(maximum);
        }
    });
    // A new layout may move the scroll range, and the handler above then keeps the bottom in view.
    connect(model_, &QAbstractItemModel::dataChanged, list_, &QListView::doItemsLayout);
    listColumn->addWidget(list_);
    follow_ = new QPushButton(RecordingStyle::symbolIcon("arrow.down", roleColor(palette(), ColorRole::accent)), "Follow Latest",
                              listArea_);
    follow_->setObjectName("live-transcript-follow");
    follow_->setFlat(true);
    // Hidden at first because following starts switched on.
    follow_->setVisible(false);
    connect(follow_, &QPushButton::clicked, this, &RecordingTranscriptStatusView::followLatest);
    listColumn->addWidget(follow_, 0, Qt::AlignLeft);
    auto* note = new QLabel(
        "Live text may change in the final transcript. Speaker identification runs after recording.", listArea_);
    note->setFont(textFont(font(), TextStyle::caption));
    note->setWordWrap(true);
    setTextColor(note, ColorRole::secondaryText);
    listColumn->addWidget(note);
    column->addWidget(listArea_);

    connect(&store_, &RecorderStore::changed, this, &RecordingTranscriptStatusView::redraw);
    connect(&store_.liveAssistant(), &LiveAssistantPanelModel::changed, this, &RecordingTranscriptStatusView::redraw);
    // The signals report only later changes, so the first state has to be fetched here.
    redraw();
}

// Runs on every change of the store or the live assistant, so it must cope with being called when
// nothing it shows has changed.
void RecordingTranscriptStatusView::redraw() {
    status_->setText(QString::fromStdString(store_.isPaused() ? std::string("Paused") : store_.liveTranscriptStatus()));
    const std::vector<LiveTranscriptUpdate>& rows = store_.liveTranscript().rows;
    // Must be read before the model is updated, or the first rows would not be noticed as the
    // first.
    const bool wasEmpty = model_->rows().empty();
    model_->update(rows, store_.liveAssistant().translations());
    placeholder_->setVisible(rows.empty());
    listArea_->setVisible(!rows.empty());
    if (!rows.empty()) {
        processingSettings_->setVisible(false);
    }
    if (rows.empty()) {
        // Without options the recording counts as permitting transcription, and processing is not
        // reported as off, so the general placeholder is shown.
        const auto& options = store_.activeRecordingOptions();
        const bool permitted = !options || options->transcription;
        // A recording that permits transcription starts no recogniser while
        // processing is off, and its status then stays the one it started
        // with: the box must not promise the words.
        const bool processingOff = permitted && options && store_.liveTranscriptStatus() == liveOffStatus;
        placeholder_->setText(!permitted      ? offPlaceholder
                              : processingOff ? processingOffPlaceholder
                                              : processingPlaceholder);
        processingSettings_->setVisible(processingOff);
        lastEnd_ = -1;
        return;
    }
    const double end = rows.back().end;
    // Scrolls when the last line's end moves or the first rows arrive. A translation alone leaves
    // the end as it was, so nothing happens here; if it makes the row taller, the scroll range
    // handler follows instead.
    if ((end != lastEnd_ || wasEmpty) && followsLatest_) {
        list_->scrollToBottom();
    }
    lastEnd_ = end;
}

// Serves the context menu and the shortcut. The shortcut passes the current index, which is
// invalid while no row is current; the clipboard then keeps its content.
void RecordingTranscriptStatusView::copy(const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    QString text = index.data(LiveTranscriptListModel::textRole).toString();
    const QString translation = index.data(LiveTranscriptListModel::translationRole).toString();
    if (!translation.isEmpty()) {
        text += "\n" + translation;
    }
    QGuiApplication::clipboard()->setText(text);
}

void RecordingTranscriptStatusView::followLatest() {
    // Set before scrolling, so that a layout still to come, which moves the range, is followed
    // too.
    followsLatest_ = true;
    follow_->setVisible(false);
    list_->scrollToBottom();
}

void RecordingTranscriptStatusView::stopFollowing() {
    // Called for every wheel event and scroll bar action; only the first one after following has
    // an effect.
    if (followsLatest_) {
        followsLatest_ = false;
        follow_->setVisible(true);
    }
}

// Only watches the wheel and passes the event on, so the list still scrolls. A turn in either
// direction ends following, even at the bottom.
bool RecordingTranscriptStatusView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::Wheel) {
        stopFollowing();
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace mirvak
