/*
 * Builds a moment's context menu in its constructor and ties each item to a handler that runs when
 * the item is triggered. Playing and opening go through ExploreMomentActions with the store, while
 * the two copy items need only the menu's own moment.
 */
#include "Mirvak/explore-views/ExploreMomentMenu.h"

#include "Mirvak/explore-views/ExploreCopy.h"
#include "Mirvak/explore-views/ExploreMomentActions.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/ui/SymbolIcon.h"

namespace mirvak {

// The menu keeps its own moment but only a reference to the store, so the store must outlive it.
ExploreMomentMenu::ExploreMomentMenu(RecorderStore& store, ExploreMoment moment, QWidget* parent)
    : QMenu(parent), store_(store), moment_(std::move(moment)) {
    setObjectName("exploreMomentMenu");
    const auto title = [](const std::string& text) { return QString::fromStdString(text); };
    // The title is read once, here; the item calls toggle whichever title it shows.
    play_ = addAction(SymbolIcon::icon("play"),
                      title(ExploreMomentRules::playMenuTitle(ExploreMomentActions::state(store_, moment_))));
    connect(play_, &QAction::triggered, this, [this] { ExploreMomentActions::toggle(store_, moment_); });
    open_ = addAction(SymbolIcon::icon("arrow.up.forward.app"), "Open in Meeting");
    connect(open_, &QAction::triggered, this, [this] { ExploreMomentActions::open(store_, moment_); });
    addSeparator();
    copyLine_ = addAction(SymbolIcon::icon("doc.on.doc"), "Copy Line");
    connect(copyLine_, &QAction::triggered, this, [this] { exploreCopyText(moment_.text); });
    copyCitation_ = addAction(SymbolIcon::icon("quote.bubble"), "Copy with Citation");
    connect(copyCitation_, &QAction::triggered, this,
            [this] { exploreCopyText(ExploreMomentRules::citation(moment_)); });
}

} // namespace mirvak
