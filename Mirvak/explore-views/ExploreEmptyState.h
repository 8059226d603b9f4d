#pragma once

#include "Mirvak/ui/ArchiveEmptyStateView.h"

#include <string>

namespace mirvak {

// What a page shows instead of its content when it has nothing at all to
// show: the symbol, the title and the message, centred in all the space it
// is given, with no action. An empty message shows none.
class ExploreEmptyState : public ArchiveEmptyStateView {
    Q_OBJECT

public:
    ExploreEmptyState(const std::string& title, const std::string& symbol, const std::string& message,
                      QWidget* parent = nullptr);
};

} // namespace mirvak
