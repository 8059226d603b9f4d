/*
 * Fills the shared archive empty state once, at construction, with no action, and shows the
 * description only when there is a message.
 */
#include "Mirvak/explore-views/ExploreEmptyState.h"

#include <QLabel>

namespace mirvak {

ExploreEmptyState::ExploreEmptyState(const std::string& title, const std::string& symbol, const std::string& message,
                                     QWidget* parent)
    : ArchiveEmptyStateView(parent) {
    setObjectName("exploreEmptyState");
    show(symbol, title, message, {}, {}, false, {});
    description()->setVisible(!message.empty());
}

} // namespace mirvak
