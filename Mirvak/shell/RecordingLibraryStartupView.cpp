/*
 * Shows the start-up model as one centred column and passes the user's clicks back to it. The
 * constructor builds all the widgets once; refresh() then only switches their visibility, texts
 * and colours according to the model's problem and preparing flag. It runs on each changed() and
 * on each theme change. The first show and the two start buttons all lead to the model's
 * prepare(), called from the event loop, and its signals come back here as the next refresh.
 */
#include "Mirvak/shell/RecordingLibraryStartupView.h"

#include "Mirvak/ui/ThemeFollower.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "MirvakCore/archive/library/store/Archive.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// The folder symbol drawn in the accent colour, with a question mark when
// the library needs attention and a gear-like dot ring while preparing, so
// that it shows the same on every desktop whatever its icon theme.
QPixmap folderSymbol(const QColor& color, bool question, qreal scale) {
    // Logical size: at a scale of 1.5 the pixmap has 96 by 96 pixels, but with its device pixel
    // ratio set the coordinates below still run from 0 to 64.
    const int size = 64;
    QPixmap pixmap(static_cast<int>(size * scale), static_cast<int>(size * scale));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    QPainterPath folder;
    folder.addRoundedRect(QRectF(6, 14, 24, 10), 3, 3);
    folder.addRoundedRect(QRectF(6, 18, 52, 36), 5, 5);
    // The tab and the body overlap between y 18 and 24. simplified() merges them into one outline;
    // under the path's default odd-even rule the overlap would otherwise stay unfilled.
    painter.drawPath(folder.simplified());
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(Qt::NoBrush);
    if (question) {
        QFont font;
        font.setPixelSize(26);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(6, 20, 52, 34), Qt::AlignCenter, "?");
    } else {
        painter.drawEllipse(QPointF(32, 36), 8, 8);
        // Eight strokes, 45 degrees apart, around (32, 36), the centre of the folder's body. Each
        // is drawn pointing up and turned into place, so i = 2 points right. Without save and
        // restore the shifts and turns would add up from one stroke to the next.
        for (int i = 0; i < 8; ++i) {
            painter.save();
            painter.translate(32, 36);
            painter.rotate(i * 45);
            painter.drawLine(QPointF(0, -10), QPointF(0, -13));
            painter.restore();
        }
    }
    return pixmap;
}

QIcon themedIcon(const char* name, const char* fallback) {
    // A theme may lack the first name; if it lacks both, the icon is null and the button shows its
    // text alone.
    QIcon icon = QIcon::fromTheme(name);
    return icon.isNull() ? QIcon::fromTheme(fallback) : icon;
}

} // namespace

RecordingLibraryStartupView::RecordingLibraryStartupView(RecordingLibraryStartup& startup, Theme theme,
                                                         QWidget* parent, OpenFolder openFolder)
    : QWidget(parent), startup_(startup), theme_(theme), openFolder_(std::move(openFolder)) {
    setObjectName("recordingLibraryStartup");
    if (!openFolder_) {
        openFolder_ = [](const std::filesystem::path& folder) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
        };
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    auto* column = new QWidget(this);
    column->setFixedWidth(460);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(18);
    layout->setContentsMargins(0, 0, 0, 0);

    symbol_ = new QLabel(column);
    symbol_->setAlignment(Qt::AlignCenter);
    // The symbol is a glyph, drawn well above the title's size.
    symbol_->setFont(scaledFont(font(), 2.6));
    title_ = new QLabel(column);
    title_->setObjectName("startupTitle");
    title_->setAlignment(Qt::AlignCenter);
    QFont titleFont = textFont(font(), TextStyle::title, QFont::DemiBold);
    title_->setFont(titleFont);
    title_->setWordWrap(true);
    body_ = new QLabel(column);
    body_->setObjectName("startupBody");
    body_->setAlignment(Qt::AlignCenter);
    body_->setWordWrap(true);
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    progress_ = new QProgressBar(column);
    // An empty range makes Qt show a busy indicator, as the model reports no amount of progress.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(240);

    openLibrary_ = new QPushButton(themedIcon("folder", "folder-open"), "Open Library", column);
    openLibrary_->setObjectName("openLibrary");
    tryAgain_ = new QPushButton(themedIcon("view-refresh", "reload"), "Try Again", column);
    tryAgain_->setObjectName("tryAgain");
    tryAgain_->setDefault(true);

    folderButtons_ = new QWidget(column);
    auto* row = new QHBoxLayout(folderButtons_);
    row->setContentsMargins(0, 0, 0, 0);
    auto* openVideos = new QPushButton(themedIcon("folder", "folder-open"), "Open Videos", folderButtons_);
    auto* openPrevious =
        new QPushButton(themedIcon("folder", "folder-open"), "Open Previous Location", folderButtons_);
    row->addStretch(1);
    row->addWidget(openVideos);
    row->addWidget(openPrevious);
    row->addStretch(1);

    layout->addWidget(symbol_);
    layout->addWidget(title_);
    layout->addWidget(progress_, 0, Qt::AlignHCenter);
    layout->addWidget(body_);
    layout->addWidget(openLibrary_, 0, Qt::AlignHCenter);
    layout->addWidget(tryAgain_, 0, Qt::AlignHCenter);
    layout->addWidget(folderButtons_);

    outer->addStretch(1);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    RecordingLibraryStartup* model = &startup_;
    // prepare() emits changed() before it returns, and refresh() then hides the clicked button, so
    // the call waits until the click has been handled. The model, not this view, is captured and
    // is the timer's context: the call still happens if the view is deleted first, and is dropped
    // if the model goes.
    auto prepare = [model] { QTimer::singleShot(0, model, [model] { model->prepare(); }); };
    connect(openLibrary_, &QPushButton::clicked, this, prepare);
    connect(tryAgain_, &QPushButton::clicked, this, prepare);
    connect(openVideos, &QPushButton::clicked, this,
            [this] { openFolder_(Archive::defaultRoot().parent_path()); });
    connect(openPrevious, &QPushButton::clicked, this, [this] { openFolder_(Archive::applicationSupportRoot()); });
    // Connected after the widgets are made, because refresh() uses all of their pointers, which
    // have no initial value.
    connect(&startup_, &RecordingLibraryStartup::changed, this, &RecordingLibraryStartupView::refresh);
    setTextColor(body_, QPalette::PlaceholderText);
    followTheme(this, ThemedAspect::look, [this](const Theme& shown) { setTheme(shown); });
}

void RecordingLibraryStartupView::setTheme(Theme theme) {
    theme_ = theme;
    refresh();
}

void RecordingLibraryStartupView::refresh() {
    // A problem outranks the preparing flag. On a retry the model raises the flag while the old
    // problem is still set, so the first refresh keeps the failure on screen and the second, once
    // the problem is cleared, switches to progress.
    const bool failed = startup_.problem().has_value();
    const QString accent = Theme::toQColor(theme_.accent()).name();
    symbol_->setPixmap(folderSymbol(Theme::toQColor(theme_.accent()), failed, devicePixelRatioF()));
    title_->setText(failed ? "Your library needs attention" : "Preparing your recording library");
    progress_->setVisible(!failed && startup_.isPreparing());
    openLibrary_->setVisible(!failed && !startup_.isPreparing());
    tryAgain_->setVisible(failed);
    folderButtons_->setVisible(failed);
    // The colours are written into the style sheet as text, so it must be built again whenever the
    // theme changes.
    tryAgain_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; padding: 6px 16px; "
                                            "border-radius: 6px; }")
                                 .arg(accent, theme_.scheme == Theme::Scheme::dark ? "black" : "white"));
    if (failed) {
        body_->setText(QString::fromStdString(*startup_.problem()));
        body_->setVisible(true);
    } else {
        body_->setText("Recordings are saved in Videos \u2192 Mirvak. Existing recordings are copied and checked "
                       "before the library opens.");
        // With no problem and no preparation running, the text and the progress bar are both
        // hidden and Open Library is the only control left.
        body_->setVisible(startup_.isPreparing());
    }
}

void RecordingLibraryStartupView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A start-up that already failed waits for the user's Try Again: a
    // window opened later must not run (and report) it once more.
    if (!started_ && !startup_.problem()) {
        // Belongs to this view, so hiding and showing it again starts nothing. Several windows may
        // each start once; the model ignores a call while it is preparing or has its recorder.
        started_ = true;
        RecordingLibraryStartup* model = &startup_;
        QTimer::singleShot(0, model, [model] { model->prepare(); });
    }
}

} // namespace mirvak
