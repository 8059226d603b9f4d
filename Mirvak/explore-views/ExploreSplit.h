#pragma once

#include <QSplitter>

namespace mirvak {

// The two panes of an Explore page side by side with a divider the user
// drags: the list between 260 and 480 points wide (340 at first), the
// detail at least 420 points and taking the rest. Neither pane collapses.
class ExploreSplit : public QSplitter {
    Q_OBJECT

public:
    static constexpr int listLeast = 260;
    static constexpr int listFirst = 340;
    static constexpr int listMost = 480;
    static constexpr int detailLeast = 420;

    ExploreSplit(QWidget* list, QWidget* detail, QWidget* parent = nullptr);

    QWidget* list() const { return widget(0); }
    QWidget* detail() const { return widget(1); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool placed_ = false;
};

} // namespace mirvak
