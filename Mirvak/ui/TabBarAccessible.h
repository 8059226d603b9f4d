#pragma once

#include <QAccessibleWidget>
#include <QHash>

class QTabBar;

namespace mirvak {

// A tab bar to assistive technologies. Qt's own description reports the
// chosen tab as focused whatever has the focus, so that while the focus is
// in a tab's pane (Settings → General, its first control) two nodes read
// as focused at once, and it never reports the chosen tab as selected.
// Here the chosen tab is selected, and focused only while the bar itself
// has the focus; each tab is named by its title as read, can be pressed
// (the screen reader's way to choose it) and reads disabled or hidden as
// the bar shows it. While a tab reads as focused, neither the bar nor the
// tab widget around it does.
class TabBarAccessible : public QAccessibleWidget {
public:
    // From now on every tab bar is described this way; call once the
    // application object is made.
    static void install();

    explicit TabBarAccessible(QTabBar* bar);
    ~TabBarAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessible::State state() const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    QTabBar* bar() const;

    mutable QHash<int, QAccessible::Id> tabs_;
};

} // namespace mirvak
