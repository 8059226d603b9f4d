#include "Mirvak/archive/ArchivePresentation.h"

#include "Mirvak/archive/ArchiveListPresentation.h"
#include "Mirvak/archive/ArchiveTimelineView.h"

namespace mirvak {

ArchivePresentation* ArchivePresentations::make(ArchiveViewMode mode, const ArchivePresentationContext& context,
                                                QWidget* parent) const {
    if (const auto factory = factories.find(mode); factory != factories.end() && factory->second) {
        return factory->second(context, parent);
    }
    if (mode == ArchiveViewMode::timeline) {
        auto* timeline = new ArchiveTimelineView(parent);
        timeline->update(context);
        return timeline;
    }
    auto* list = new ArchiveListPresentation(parent);
    list->update(context);
    return list;
}

} // namespace mirvak
