#include "Mirvak/ui/Announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace mirvak {

namespace {

const QString nodeName = QStringLiteral("mirvak.announcement");

// The node to assistive technologies: a notification named with the text.
class NodeAccessible : public QAccessibleWidget {
public:
    explicit NodeAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Notification) {}
};

QAccessibleInterface* nodeFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QWidget") && object && object->isWidgetType() && object->objectName() == nodeName) {
        return new NodeAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

// The text inside the node, for screen readers that speak a notification's
// labels rather than its name. The widget under it already draws the
// words, so this one draws nothing.
class UnpaintedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// Keeps a told text from being told again: once the widget that showed it
// hides (its row closed, its page left), the node hides for good, so that
// the widget showing again later does not make the old text showing anew
// (a screen reader would speak it as news). A text told while the widget
// was hidden is still waiting, and becomes showing with it.
class NodeKeeper : public QObject {
public:
    NodeKeeper(QWidget* shownIn, QWidget* notice) : QObject(notice), notice_(notice) {
        shownIn->installEventFilter(this);
    }

    bool waiting = false;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            waiting = false;
        } else if (event->type() == QEvent::Hide && !waiting) {
            notice_->hide();
        }
        return false;
    }

    // The keeper of a notice made here. Not through findChild: the keeper
    // has no meta-object of its own, so findChild would take the notice's
    // first child of any kind (its label) for it.
    static NodeKeeper* of(QWidget* notice) {
        for (QObject* child : notice->children()) {
            if (auto* keeper = dynamic_cast<NodeKeeper*>(child)) {
                return keeper;
            }
        }
        return nullptr;
    }

private:
    QWidget* notice_;
};

} // namespace

QWidget* Announcement::node(QWidget* shownIn) {
    return shownIn ? shownIn->findChild<QWidget*>(nodeName, Qt::FindDirectChildrenOnly) : nullptr;
}

void Announcement::announce(QWidget* shownIn, const QString& text) {
    if (!shownIn) {
        return;
    }
    static const bool installed = [] {
        QAccessible::installFactory(nodeFactory);
        return true;
    }();
    (void)installed;
    shownIn->setAccessibleName(text);
    QWidget* notice = node(shownIn);
    UnpaintedLabel* words = nullptr;
    if (!notice) {
        notice = new QWidget(shownIn);
        notice->setObjectName(nodeName);
        notice->setAttribute(Qt::WA_TransparentForMouseEvents);
        notice->setFocusPolicy(Qt::NoFocus);
        words = new UnpaintedLabel(notice);
        words->setAttribute(Qt::WA_TransparentForMouseEvents);
        new NodeKeeper(shownIn, notice);
    } else {
        words = static_cast<UnpaintedLabel*>(notice->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly));
    }
    notice->setAccessibleName(text);
    notice->setGeometry(shownIn->rect());
    words->setText(text);
    words->setGeometry(notice->rect());
    // Hidden and shown again, so that a repeated text becomes showing anew;
    // under a hidden widget it becomes showing with it.
    notice->hide();
    notice->show();
    if (auto* keeper = NodeKeeper::of(notice)) {
        keeper->waiting = !shownIn->isVisible();
    }
}

} // namespace mirvak
