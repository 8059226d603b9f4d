#include "Mirvak/shell/DeepLinkNoticeBanner.h"

#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/ThemeFollower.h"

#include "Mirvak/shell/DeepLinkRouter.h"
#include "Mirvak/ui/Announcement.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace mirvak {

namespace {

constexpr int bannerMaximumWidth = 520;
constexpr int topMargin = 12;
constexpr int sideMargin = 16;

} // namespace

DeepLinkNoticeBanner::DeepLinkNoticeBanner(DeepLinkRouter& router, Theme theme, QWidget* parent)
    : QFrame(parent), router_(router), theme_(theme) {
    setObjectName("deepLinkNoticeBanner");
    setAccessibleName("Link notice");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    icon_ = new QLabel(this);
    icon_->setAccessibleName(QString());
    const QIcon link = SymbolIcon::icon("link");
    if (!link.isNull()) {
        SymbolIcon::show(icon_, link, 16);
    } else {
        icon_->hide();
    }
    message_ = new QLabel(this);
    message_->setObjectName("deepLinkNoticeMessage");
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    dismiss_ = new QToolButton(this);
    dismiss_->setObjectName("deepLinkNoticeDismiss");
    dismiss_->setAutoRaise(true);
    dismiss_->setAccessibleName("Dismiss");
    dismiss_->setToolTip("Dismiss");
    const QIcon close = SymbolIcon::icon("xmark");
    if (close.isNull()) {
        dismiss_->setText("\u2715");
    } else {
        dismiss_->setIcon(close);
    }
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(message_, 1);
    row->addWidget(dismiss_, 0, Qt::AlignTop);
    connect(dismiss_, &QToolButton::clicked, &router_, &DeepLinkRouter::dismissNotice);
    connect(&router_, &DeepLinkRouter::noticeChanged, this, &DeepLinkNoticeBanner::refresh);
    if (parent) {
        parent->installEventFilter(this);
    }
    setTheme(theme);
    followTheme(this, ThemedAspect::look, [this](const Theme& shown) { setTheme(shown); });
    refresh();
}

void DeepLinkNoticeBanner::setTheme(Theme theme) {
    theme_ = theme;
    const bool dark = theme_.scheme == Theme::Scheme::dark;
    setStyleSheet(QString("#deepLinkNoticeBanner { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(dark ? "rgba(44,44,46,242)" : "rgba(250,250,250,242)",
                           dark ? "rgba(255,255,255,20)" : "rgba(0,0,0,20)"));
    setTextColor(icon_, Theme::toQColor(theme_.accent()));
}

void DeepLinkNoticeBanner::refresh() {
    const auto& notice = router_.notice();
    if (!notice) {
        shownID_.reset();
        hide();
        return;
    }
    const bool fresh = shownID_ != notice->id;
    shownID_ = notice->id;
    message_->setText(QString::fromStdString(notice->message));
    place();
    show();
    raise();
    if (fresh) {
        // A new notice is spoken even when its text repeats the last one.
        Announcement::announce(message_, message_->text());
    }
}

bool DeepLinkNoticeBanner::eventFilter(QObject* watched, QEvent* event) {
    // Placed again on every resize while a notice is up, also before the
    // window is first shown, when the parent still has its initial size.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden()) {
        place();
    }
    return QFrame::eventFilter(watched, event);
}

void DeepLinkNoticeBanner::place() {
    QWidget* over = parentWidget();
    if (!over) {
        return;
    }
    const int width = std::min(bannerMaximumWidth, over->width() - 2 * sideMargin);
    setFixedWidth(std::max(width, 0));
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    // Laid over the top edge of the content, which stays where it is: a
    // notice coming and going must not move the whole window's content.
    // What heads the content there (a page's title, its count, the
    // controls beside them) stays readable and within reach: the banner
    // goes below each label or control it would lie over, as far as the
    // top third of the content.
    QRect frame((over->width() - width) / 2, topMargin, width, height);
    bool moved = true;
    while (moved && frame.top() < over->height() / 3) {
        moved = false;
        for (QWidget* shown : over->findChildren<QWidget*>()) {
            if (shown == this || isAncestorOf(shown) || !shown->isVisibleTo(over) ||
                !(qobject_cast<QLabel*>(shown) || qobject_cast<QAbstractButton*>(shown) ||
                  qobject_cast<QLineEdit*>(shown))) {
                continue;
            }
            const QRect covered(shown->mapTo(over, QPoint(0, 0)), shown->size());
            if (covered.intersects(frame) && covered.height() < over->height() / 3) {
                frame.moveTop(covered.bottom() + 1 + topMargin);
                moved = true;
            }
        }
    }
    setGeometry(frame);
}

} // namespace mirvak
