/*
 * Builds the palette's panel and keeps it in step with the model. Input goes one way: typing,
 * arrow steps, submit, cancel and row clicks are passed to the model. The answer comes back
 * through the model's changed signal, which runs update(); it reads query, sections, selection and
 * hints afresh and sets the widgets from them. Within update() the rows are settled first, then
 * the selection, then the height, because the later steps look up and measure lines of the list
 * model.
 */
#include "Mirvak/search-views/CommandPaletteView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/search-views/CommandPaletteModel.h"
#include "Mirvak/search-views/PaletteListModel.h"
#include "Mirvak/search-views/PaletteRowView.h"
#include "Mirvak/search-views/PaletteSearchField.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

// Gap between the list's edges and its rows: the viewport margin supplies 5 of the 6 pixels and
// the list's spacing of 1 the last.
constexpr int listInset = 6;

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    setTextColor(line, QPalette::Mid);
    return line;
}

// A list view whose rows sit `inset` pixels inside its edges; the margins
// belong to the scroll area, so the list's height includes them.
class InsetListView : public QListView {
public:
    // A subclass is needed because setViewportMargins() is protected in QAbstractScrollArea.
    InsetListView(int inset, QWidget* parent) : QListView(parent) { setViewportMargins(inset, inset, inset, inset); }
};

QFont captionFont(const QFont& base) {
    QFont font = textFont(base, TextStyle::caption);
    return font;
}

} // namespace

// The recording notice wins over a date range: with both present, the range is not shown and the
// calendar stays off.
CommandPaletteView::Hint CommandPaletteView::footerHint(bool recording,
                                                        const std::optional<std::string>& dateRangeLabel) {
    if (recording) {
        return {"Meetings open after the current recording ends.", false};
    }
    if (dateRangeLabel) {
        return {"Meetings from " + *dateRangeLabel, true};
    }
    return {"Try “yesterday”, “last week”, “sep 12” or “ontem”", false};
}

// No value means the list is shown, also while preparing with no sections yet. update() relies on
// this to show either the list or the label, not both.
std::optional<std::string> CommandPaletteView::emptyText(bool hasSections, bool preparing, const std::string& query) {
    if (hasSections || preparing) {
        return std::nullopt;
    }
    if (!query.empty()) {
        return "No matches for “" + query + "”";
    }
    return "Nothing to show yet";
}

// Heights of 20, 138 and 900 give 60, 138 and 440.
int CommandPaletteView::listHeight(int contentHeight) {
    return std::clamp(contentHeight, minimumListHeight, maximumListHeight);
}

CommandPaletteView::CommandPaletteView(CommandPaletteModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("commandPalette");
    setAccessibleName("Command palette");
    setAttribute(Qt::WA_TranslucentBackground);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Search row.
    auto* search = new QWidget(this);
    auto* searchLayout = new QHBoxLayout(search);
    searchLayout->setContentsMargins(16, 12, 16, 12);
    searchLayout->setSpacing(10);
    glass_ = new QLabel(search);
    glass_->setAccessibleName(QString());
    auto* glass = glass_;
    searchLayout->addWidget(glass);
    field_ = new PaletteSearchField("Search meetings and commands", search);
    field_->setFixedHeight(28 + 8);
    searchLayout->addWidget(field_, 1);
    progress_ = new QProgressBar(search);
    // Equal bounds of 0 turn the bar into a busy indicator without a percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(40, 6);
    progress_->setAccessibleName("Loading meetings");
    searchLayout->addWidget(progress_);
    layout->addWidget(search);
    layout->addWidget(divider(this));

    // Result list.
    listModel_ = new PaletteListModel(this);
    rows_ = new PaletteRowView(this);
    // Each row's spacing adds one pixel to the margin around it.
    list_ = new InsetListView(listInset - 1, this);
    list_->setObjectName("paletteList");
    list_->setAccessibleName("Results");
    list_->setModel(listModel_);
    list_->setItemDelegate(rows_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Clicking a row must not take the keyboard from the search field, whose callbacks below move
    // and submit the selection.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setSpacing(1);
    list_->setMouseTracking(true);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet("QListView { background: transparent; }");
    layout->addWidget(list_);

    empty_ = new QLabel(this);
    empty_->setObjectName("paletteEmpty");
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setContentsMargins(0, 24, 0, 24);
    empty_->setWordWrap(true);
    layout->addWidget(empty_);
    layout->addWidget(divider(this));

    // Footer.
    auto* footer = new QWidget(this);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(14, 8, 14, 8);
    footerLayout->setSpacing(14);
    auto* hintBox = new QHBoxLayout;
    hintBox->setSpacing(4);
    hintIcon_ = new QLabel(footer);
    hint_ = new QLabel(footer);
    hint_->setObjectName("paletteHint");
    hint_->setFont(captionFont(font()));
    // The role follows the scheme when the desktop changes it.
    setTextColor(hint_, ColorRole::secondaryText);
    hintBox->addWidget(hintIcon_);
    hintBox->addWidget(hint_);
    footerLayout->addLayout(hintBox);
    footerLayout->addStretch(1);
    auto* keys = new QLabel(footerKeys, footer);
    keys->setObjectName("paletteKeys");
    keys->setFont(captionFont(font()));
    setTextColor(keys, ColorRole::secondaryText);
    footerLayout->addWidget(keys);
    layout->addWidget(footer);

    field_->edited = [this](const std::string& text) { model_.setQuery(text); };
    field_->move = [this](int offset) { model_.move(offset); };
    field_->submit = [this] { model_.performSelection(); };
    field_->cancel = [this] { model_.dismiss(); };

    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid()) {
            return;
        }
        // Headers and rows share one numbering, so the view's row number indexes lines() directly.
        // A header line holds no row, and a click on it does nothing.
        const PaletteListModel::Line& line = listModel_->lines()[static_cast<std::size_t>(index.row())];
        if (line.row) {
            // Copied because performing it may change the model, and update() can then replace the
            // lines that `line` refers to.
            const PaletteRow row = *line.row;
            model_.perform(row);
        }
    });
    connect(&model_, &CommandPaletteModel::changed, this, &CommandPaletteView::update);
    // The model is the receiver, so this link lasts as long as the model and store do, even after
    // the view is gone.
    connect(&model_.store(), &RecorderStore::changed, &model_, &CommandPaletteModel::followStore);
    tintSymbols();
    update();
}

// The colour is baked into the pixmaps, unlike the labels' colour roles, so a palette change has
// to render them again.
void CommandPaletteView::tintSymbols() {
    const QColor secondary = roleColor(palette(), ColorRole::secondaryText);
    glass_->setPixmap(SymbolIcon::tinted("magnifyingglass", 20, devicePixelRatioF(), secondary));
    hintIcon_->setPixmap(SymbolIcon::tinted("calendar", 12, devicePixelRatioF(), secondary));
}

void CommandPaletteView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && glass_) {
        tintSymbols();
    }
}

QString CommandPaletteView::hintText() const { return hint_->text(); }

// The extra 2 counts one pixel of list spacing above and below each line, headers included. Three
// lines of 40 px give 12 + 3 × 42 = 138.
int CommandPaletteView::contentHeight() const {
    int height = 2 * listInset;
    const int count = listModel_->rowCount();
    for (int row = 0; row < count; ++row) {
        height += list_->sizeHintForRow(row) + 2;
    }
    return height;
}

// Hides QWidget::update(): inside this class the name refreshes the widgets from the model and
// does not just schedule a repaint. To repaint, call QWidget::update() explicitly.
void CommandPaletteView::update() {
    field_->setBoundText(model_.query());
    progress_->setVisible(model_.isPreparing());
    const std::vector<PaletteSection>& sections = model_.sections();
    if (listModel_->lines().size() != 0 || !sections.empty()) {
        // Rebuilt only when the sections differ from what is shown.
        std::vector<PaletteSection> shown;
        bool same = true;
        std::size_t line = 0;
        for (const PaletteSection& section : sections) {
            if (line >= listModel_->lines().size() || listModel_->lines()[line].header != section.title) {
                same = false;
                break;
            }
            ++line;
            for (const PaletteRow& row : section.rows) {
                if (line >= listModel_->lines().size() || listModel_->lines()[line].row != row) {
                    same = false;
                    break;
                }
                ++line;
            }
            if (!same) {
                break;
            }
        }
        // A full match can still leave old lines at the end: with 5 lines matched out of 6 shown,
        // the list is rebuilt. No sections at all match 0 lines, which clears a filled list.
        if (!same || line != listModel_->lines().size()) {
            listModel_->setSections(sections);
            // Forgets the last selection shown, so updateSelection() scrolls to it again in the
            // rebuilt list even when its ID is unchanged.
            shownSelection_.reset();
        }
    }
    const std::optional<std::string> empty = emptyText(!sections.empty(), model_.isPreparing(), model_.query());
    empty_->setVisible(empty.has_value());
    empty_->setText(QString::fromStdString(empty.value_or("")));
    list_->setVisible(!empty);

    const Hint hint = footerHint(model_.store().isRecording(), model_.dateRangeLabel());
    hint_->setText(QString::fromStdString(hint.text));
    hintIcon_->setVisible(hint.calendar);
    updateSelection();
    updateListHeight();
}

void CommandPaletteView::updateSelection() {
    const std::optional<PaletteRow> selected = model_.selectedRow();
    listModel_->setSelectedID(selected ? std::optional(selected->id()) : std::nullopt);
    const int line = selected ? listModel_->lineOf(selected->id()) : -1;
    if (line >= 0) {
        // The selection model mirrors the highlight for assistive technology.
        list_->selectionModel()->setCurrentIndex(listModel_->index(line), QItemSelectionModel::ClearAndSelect);
    }
    // A changed selection scrolls its row into view, with the least
    // scrolling; no selection does not scroll.
    if (model_.selectedID() && model_.selectedID() != shownSelection_ && line >= 0) {
        list_->scrollTo(listModel_->index(line), QAbstractItemView::EnsureVisible);
    }
    // Remembered so that a refresh with the same selection leaves the scroll position alone,
    // including one the user has set by hand.
    shownSelection_ = model_.selectedID();
}

void CommandPaletteView::updateListHeight() {
    // Measuring asks the delegate for every row: once per update is enough.
    const int content = contentHeight();
    const int height = model_.isPreparing() && model_.sections().empty() ? minimumListHeight : listHeight(content);
    // Skipped when nothing changes. The second test catches a list that merely happens to have
    // this height and is not fixed to it yet.
    if (list_->height() != height || list_->minimumHeight() != height) {
        list_->setFixedHeight(height);
        list_->setVerticalScrollBarPolicy(content > maximumListHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        adjustSize();
    }
}

// Left to QWidget, the press would be ignored and passed on to the parent.
void CommandPaletteView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CommandPaletteView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 0.5 px pen, so the border, drawn centred on the path, is not clipped at
    // the widget's edge.
    const QRectF frame = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(frame, 14, 14);
    // Opaque, as a popup is: the page behind must not show through the
    // rows and hints.
    painter.fillPath(shape, palette().color(QPalette::Window));
    QPen border(palette().color(QPalette::Mid));
    border.setWidthF(0.5);
    painter.setPen(border);
    painter.drawPath(shape);
}

} // namespace mirvak
