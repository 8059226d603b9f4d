#include "Mirvak/ui/ThemeFollower.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace mirvak {

namespace {

class ThemeFollower;

// The followers of the application, visited once after each change of the
// application's palette has reached every window (the widgets drawn by
// the style-sheet style polished again first).
class FollowerRegistry : public QObject {
public:
    static FollowerRegistry& instance() {
        static QPointer<FollowerRegistry> registry;
        if (!registry) {
            registry = new FollowerRegistry(QCoreApplication::instance());
        }
        return *registry;
    }

    void add(ThemeFollower* follower);
    void remove(ThemeFollower* follower);

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange &&
            !scheduled_) {
            scheduled_ = true;
            // The application hears of a change before its windows do: it
            // posts the change to each window, which hands the new palette
            // down to its widgets. At low priority the pass runs once those
            // events are served, with every inherited colour in place.
            QCoreApplication::postEvent(this, new QEvent(spreadEvent()), Qt::LowEventPriority);
        }
        return false;
    }

    bool event(QEvent* event) override {
        if (event->type() != spreadEvent()) {
            return QObject::event(event);
        }
        scheduled_ = false;
        visit();
        return true;
    }

private:
    explicit FollowerRegistry(QObject* application) : QObject(application) {
        if (application) {
            application->installEventFilter(this);
        }
    }

    static QEvent::Type spreadEvent() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    void visit();

    // In the order the followers were made, so that a widget usually comes
    // before the widgets inside it; a follower that goes away during a pass
    // (a page made anew) leaves an empty slot until the pass ends.
    std::vector<ThemeFollower*> followers_;
    bool visiting_ = false;
    bool scheduled_ = false;
};

// The property that names a follower's aspect among a widget's children.
constexpr const char* aspectProperty = "mirvak.themedAspect";

class ThemeFollower : public QObject {
public:
    ThemeFollower(QWidget* widget, ThemedAspect aspect, std::function<void(const Theme&)> apply)
        : QObject(widget), widget_(widget), apply_(std::move(apply)), aspect_(aspect) {
        setProperty(aspectProperty, static_cast<int>(aspect));
        widget->installEventFilter(this);
        FollowerRegistry::instance().add(this);
    }

    ~ThemeFollower() override { FollowerRegistry::instance().remove(this); }

    static ThemeFollower* of(QWidget* widget, ThemedAspect aspect) {
        for (QObject* child : widget->children()) {
            const QVariant named = child->property(aspectProperty);
            if (named.isValid() && named.toInt() == static_cast<int>(aspect)) {
                return static_cast<ThemeFollower*>(child);
            }
        }
        return nullptr;
    }

    // Applies the colours again when the palette around the widget is no
    // longer the one they were worked out for, or always when `force`.
    void follow(bool force = false) {
        if (applying_ || !apply_) {
            return;
        }
        QPalette around = surroundingPalette(widget_);
        if (!force && applied_ && *applied_ == around) {
            return;
        }
        applying_ = true;
        applied_ = around;
        // The follower may be replaced, or its widget made anew, while its
        // colours are applied.
        QPointer<ThemeFollower> self(this);
        const std::function<void(const Theme&)> apply = apply_;
        apply(Theme::shownBy(around));
        if (self) {
            applying_ = false;
        }
    }

    void stop() {
        apply_ = nullptr;
        widget_->removeEventFilter(this);
        setProperty(aspectProperty, QVariant());
        deleteLater();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::ParentChange:
            // A widget hears of a new palette before the widgets inside it
            // have theirs: a look made anew then would take their old
            // colours, so it waits until the change has spread. A text, a
            // sheet or a symbol reads only the palette around the widget,
            // which is in place.
            if (aspect_ == ThemedAspect::look) {
                schedule();
            } else {
                follow();
            }
            break;
        default:
            break;
        }
        return false;
    }

    bool event(QEvent* event) override {
        if (event->type() != followEvent()) {
            return QObject::event(event);
        }
        scheduled_ = false;
        follow();
        return true;
    }

    std::size_t slot = 0;

private:
    static QEvent::Type followEvent() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    void schedule() {
        if (!scheduled_ && apply_) {
            scheduled_ = true;
            QCoreApplication::postEvent(this, new QEvent(followEvent()));
        }
    }

    QWidget* widget_;
    std::function<void(const Theme&)> apply_;
    ThemedAspect aspect_;
    bool scheduled_ = false;
    std::optional<QPalette> applied_;
    bool applying_ = false;
};

void FollowerRegistry::add(ThemeFollower* follower) {
    follower->slot = followers_.size();
    followers_.push_back(follower);
}

void FollowerRegistry::remove(ThemeFollower* follower) {
    if (follower->slot < followers_.size() && followers_[follower->slot] == follower) {
        followers_[follower->slot] = nullptr;
    }
    if (!visiting_) {
        while (!followers_.empty() && followers_.back() == nullptr) {
            followers_.pop_back();
        }
    }
}

// Qt's style-sheet style copies the whole palette of the moment into each
// widget it draws (a widget with a sheet, and every widget inside one), and
// hands such widgets no later palette: they are polished again, each after
// the widget around it, so that they take the new colours.
void polishStyledAgain(QWidget* widget) {
    QStyle* style = widget->style();
    if (style && style->inherits("QStyleSheetStyle")) {
        style->unpolish(widget);
        style->polish(widget);
        widget->update();
    }
    for (QObject* child : widget->children()) {
        if (child->isWidgetType()) {
            polishStyledAgain(static_cast<QWidget*>(child));
        }
    }
}

void FollowerRegistry::visit() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        polishStyledAgain(window);
    }
    visiting_ = true;
    // Followers made during the pass have just applied their colours.
    const std::size_t count = followers_.size();
    for (std::size_t index = 0; index < count; ++index) {
        if (ThemeFollower* follower = followers_[index]) {
            follower->follow();
        }
    }
    visiting_ = false;
    std::size_t kept = 0;
    for (ThemeFollower* follower : followers_) {
        if (follower) {
            follower->slot = kept;
            followers_[kept++] = follower;
        }
    }
    followers_.resize(kept);
}

} // namespace

QPalette surroundingPalette(const QWidget* widget) {
    const QWidget* parent = widget->isWindow() ? nullptr : widget->parentWidget();
    return parent ? parent->palette() : QApplication::palette(widget);
}

Theme surroundingTheme(const QWidget* widget) { return Theme::shownBy(surroundingPalette(widget)); }

void followTheme(QWidget* widget, ThemedAspect aspect, std::function<void(const Theme&)> apply) {
    stopFollowingTheme(widget, aspect);
    auto* follower = new ThemeFollower(widget, aspect, std::move(apply));
    follower->follow(true);
}

void stopFollowingTheme(QWidget* widget, ThemedAspect aspect) {
    if (ThemeFollower* follower = ThemeFollower::of(widget, aspect)) {
        follower->stop();
    }
}

void setThemedStyleSheet(QWidget* widget, const QString& sheet) {
    if (sheet.isEmpty()) {
        stopFollowingTheme(widget, ThemedAspect::styleSheet);
        widget->setStyleSheet(sheet);
        return;
    }
    followTheme(widget, ThemedAspect::styleSheet, [widget, sheet](const Theme&) { widget->setStyleSheet(sheet); });
}

void setThemedStyleSheet(QWidget* widget, std::function<QString(const Theme&)> sheet) {
    followTheme(widget, ThemedAspect::styleSheet,
                [widget, sheet = std::move(sheet)](const Theme& theme) { widget->setStyleSheet(sheet(theme)); });
}

} // namespace mirvak
