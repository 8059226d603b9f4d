/*
 * Shows the state of a LiveInsightsSource and sends user actions back to it. The constructor
 * builds the fixed widgets once, registers a change handler and calls rebuild, which fetches the
 * state, stops if nothing changed, and otherwise refills the labels and replaces the rows. Row
 * callbacks and the refresh button call the source rather than editing widgets, so the display
 * changes when the source next reports. A timer refreshes only the status line from the stored
 * state, with the time taken from the injected clock.
 */
#include "Mirvak/assistant/LiveInsightsPanel.h"

#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/assistant/LiveInsightRow.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/BusyBar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QLabel* iconLabel(QWidget* parent, const char* iconName, int size) {
    auto* label = new QLabel(parent);
    const QIcon icon = QIcon::fromTheme(iconName);
    if (icon.isNull()) {
        // Without the icon the title starts at the edge, not after a gap.
        label->hide();
    } else {
        SymbolIcon::show(label, icon, size);
    }
    return label;
}

// Empties the layout and retires its widgets. The deletion is deferred because a rebuild may be
// running inside a signal from one of these very rows, whose button must outlive its own click.
// Until the event loop deletes them they are still children of the panel, so they are hidden to
// keep them from showing over the new rows.
void clearLayout(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
            widget->hide();
        }
        delete item;
    }
}

} // namespace

// An empty clock falls back to the system's current time; passing another one makes the relative
// times in the status line predictable.
LiveInsightsPanel::LiveInsightsPanel(LiveInsightsSource& source, bool showsHeader, QWidget* parent, Clock clock)
    : QWidget(parent), source_(source), showsHeader_(showsHeader),
      clock_(clock ? std::move(clock) : Clock([] { return Date::now(); })) {
    setObjectName("live-insights");
    auto* layout = new QVBoxLayout(this);
    const int padding = showsHeader ? 20 : 14;
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(14);

    if (showsHeader) {
        auto* header = new QHBoxLayout;
        header->setSpacing(6);
        header->addWidget(iconLabel(this, "starred", 20));
        auto* title = new QLabel(QCoreApplication::translate("LiveInsightsPanel", "Live insights"), this);
        title->setFont(textFont(font(), TextStyle::title2, QFont::Bold));
        header->addWidget(title);
        header->addStretch(1);
        layout->addLayout(header);
    }

    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    progress_ = busyBar(QSize(36, 8), QString(), this);
    status->addWidget(progress_);
    state_ = new QLabel(this);
    state_->setFont(textFont(font(), TextStyle::caption));
    setTextColor(state_, QPalette::PlaceholderText);
    status->addWidget(state_);
    status->addStretch(1);
    status->addSpacing(4);
    engine_ = new QLabel(this);
    engine_->setFont(textFont(font(), TextStyle::caption));
    setTextColor(engine_, QPalette::PlaceholderText);
    status->addWidget(engine_);
    refresh_ = new QToolButton(this);
    refresh_->setIcon(QIcon::fromTheme("view-refresh"));
    if (refresh_->icon().isNull()) {
        refresh_->setText(QCoreApplication::translate("LiveInsightsPanel", "Refresh"));
    }
    refresh_->setAccessibleName(QCoreApplication::translate("LiveInsightsPanel", "Refresh"));
    refresh_->setAutoRaise(true);
    refresh_->setToolTip(QCoreApplication::translate("LiveInsightsPanel", "Look at the newest transcript now"));
    connect(refresh_, &QToolButton::clicked, this, [this] { source_.refresh(true, true); });
    status->addWidget(refresh_);
    layout->addLayout(status);

    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    problem_->setFont(textFont(font(), TextStyle::caption));
    setTextColor(problem_, ColorRole::concern);
    layout->addWidget(problem_);

    // The position in this loop is the section number used by rebuild and the accessors, so it
    // must match the order in which the presentation returns its sections. Index 2, the
    // follow-ups, is the one that gets the Copy All button.
    for (int index = 0; index < 3; ++index) {
        SectionWidgets widgets;
        auto* section = new QVBoxLayout;
        section->setSpacing(8);
        auto* header = new QHBoxLayout;
        widgets.title = new QLabel(this);
        widgets.title->setFont(textFont(font(), TextStyle::body, QFont::Bold));
        header->addWidget(widgets.title);
        header->addStretch(1);
        if (index == 2) {
            copyAll_ = new QToolButton(this);
            copyAll_->setText(QCoreApplication::translate("LiveInsightsPanel", "Copy All"));
            copyAll_->setIcon(QIcon::fromTheme("edit-copy"));
            copyAll_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            copyAll_->setAutoRaise(true);
            copyAll_->setFont(textFont(font(), TextStyle::caption));
            copyAll_->setToolTip(
                QCoreApplication::translate("LiveInsightsPanel", "Copy the follow-ups as a Markdown checklist"));
            // The document is read at the click, not captured here, so the checklist reflects the
            // source's state at that moment.
            connect(copyAll_, &QToolButton::clicked, this,
                    [this] { copyText(LiveInsightsPresentation::followUpsMarkdown(source_.panelState().document)); });
            header->addWidget(copyAll_);
        }
        section->addLayout(header);
        widgets.empty = new QLabel(this);
        widgets.empty->setWordWrap(true);
        setTextColor(widgets.empty, QPalette::PlaceholderText);
        section->addWidget(widgets.empty);
        widgets.rows = new QVBoxLayout;
        widgets.rows->setSpacing(8);
        section->addLayout(widgets.rows);
        layout->addLayout(section);
        sections_.push_back(widgets);
    }
    layout->addStretch(1);

    relativeTimer_ = new QTimer(this);
    relativeTimer_->setInterval(15'000);
    // The elapsed time grows even when the source reports nothing, so the line needs its own
    // trigger.
    connect(relativeTimer_, &QTimer::timeout, this, &LiveInsightsPanel::updateStateLine);
    relativeTimer_->start();

    // The source may outlive the panel (the window's panel lives until
    // quit, a workspace's panel does not).
    source_.setChangeHandler([panel = QPointer<LiveInsightsPanel>(this)] {
        // QPointer turns null once the panel is destroyed, so a late call from the source does
        // nothing.
        if (panel) {
            panel->rebuild();
        }
    });
    // Fills the widgets at once, since the handler runs only on later changes.
    rebuild();
}

// Static, so the row callbacks that use it don't need to capture the panel.
void LiveInsightsPanel::copyText(const std::string& text) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

// Works from the state stored by the last rebuild and doesn't ask the source again. In rebuild it
// must therefore run after current_ is assigned.
void LiveInsightsPanel::updateStateLine() {
    const auto line = LiveInsightsPresentation::stateLine(current_, clock_());
    progress_->setVisible(line.showsProgress);
    state_->setText(QString::fromStdString(line.text));
}

void LiveInsightsPanel::rebuild() {
    LiveInsightsPanelState state = source_.panelState();
    // The recorder tells of every change of its own; most leave the panel
    // as it is.
    if (built_ && state == current_) {
        return;
    }
    built_ = true;
    current_ = std::move(state);
    updateStateLine();
    const auto engine = LiveInsightsPresentation::engineLabel(current_);
    engine_->setVisible(engine.has_value());
    engine_->setText(QString::fromStdString(engine.value_or("")));
    refresh_->setEnabled(LiveInsightsPresentation::refreshEnabled(current_));
    const auto problem = LiveInsightsPresentation::problemLine(current_);
    problem_->setVisible(problem.has_value());
    problem_->setText(problem ? QString::fromUtf8("\u26A0 ") + QString::fromStdString(*problem) : QString());

    const auto sections = LiveInsightsPresentation::sections(current_);
    // Pairs each section with the widgets made at the same index in the constructor. The lookup is
    // unchecked, so the presentation must not return more than the three sections built there.
    for (std::size_t index = 0; index < sections.size(); ++index) {
        const auto& section = sections[index];
        SectionWidgets& widgets = sections_[index];
        widgets.title->setText(QCoreApplication::translate("LiveInsightsPanel", section.title.c_str()));
        setTextColor(widgets.title, section.titleIsOrange ? ColorRole::concern : ColorRole::primaryText);
        widgets.empty->setText(QString::fromStdString(section.emptyText));
        widgets.empty->setVisible(section.items.empty());
        clearLayout(widgets.rows);
        for (const LiveInsight& item : section.items) {
            // The callbacks keep their own copies of the item and its text because the sections
            // list is local and gone by the time a button is clicked.
            auto* row = new LiveInsightRow(
                item, [this, item](LiveInsight::Status status) { source_.setStatus(status, item); },
                [text = item.text] { copyText(text); }, this);
            widgets.rows->addWidget(row);
        }
        if (section.kind == LiveInsightKind::followUp) {
            copyAll_->setVisible(section.showsCopyAll);
        }
    }
}

// Reads the rows from the layout, so they come in display order and without retired rows that
// still await deletion. The section must be 0 to 2, as the index isn't checked. The pointers hold
// only until the next rebuild that finds a change.
std::vector<LiveInsightRow*> LiveInsightsPanel::rows(int section) const {
    std::vector<LiveInsightRow*> result;
    QVBoxLayout* layout = sections_[static_cast<std::size_t>(section)].rows;
    for (int index = 0; index < layout->count(); ++index) {
        if (auto* row = dynamic_cast<LiveInsightRow*>(layout->itemAt(index)->widget())) {
            result.push_back(row);
        }
    }
    return result;
}

// Asks the source to sync each time the panel is shown, not just when it is created.
void LiveInsightsPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    source_.sync();
}

void LiveInsightsPanel::paintEvent(QPaintEvent* event) {
    if (showsHeader_) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Mid);
        // Gives an opacity of 0.2, so the palette colour only tints what lies behind the panel.
        fill.setAlphaF(0.4 * 0.5);
        QPainterPath path;
        // The half pixel inset on each side keeps the antialiased edge inside the widget, where it
        // isn't clipped.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(path, fill);
    }
    QWidget::paintEvent(event);
}

} // namespace mirvak
