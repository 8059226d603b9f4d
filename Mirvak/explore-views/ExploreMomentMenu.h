#pragma once

#include "MirvakCore/explore/ExploreMoment.h"

#include <QMenu>

namespace mirvak {

class RecorderStore;

// The context menu of a moment: "Play" (or "Stop" while it plays) in the
// Explore clip player, "Open in Meeting", then "Copy Line" and "Copy with
// Citation", which clear the clipboard and put the moment's text, or its
// citation, on it as plain text. Built for one moment when it opens.
class ExploreMomentMenu : public QMenu {
    Q_OBJECT

public:
    ExploreMomentMenu(RecorderStore& store, ExploreMoment moment, QWidget* parent = nullptr);

    QAction* playAction() const { return play_; }
    QAction* openAction() const { return open_; }
    QAction* copyLineAction() const { return copyLine_; }
    QAction* copyCitationAction() const { return copyCitation_; }

private:
    RecorderStore& store_;
    ExploreMoment moment_;
    QAction* play_ = nullptr;
    QAction* open_ = nullptr;
    QAction* copyLine_ = nullptr;
    QAction* copyCitation_ = nullptr;
};

} // namespace mirvak
