#include "Mirvak/archive/ArchivePresentation.h"

#include "Mirvak/archive/ArchiveListPresentation.h"

namespace mirvak {

ArchivePresentation* ArchivePresentations::make(ArchiveViewMode mode, const ArchivePresentationContext& context,
                                                QWidget* parent) const {
    if (const auto factory = factories.find(mode); factory != factories.end() && factory->second) {
        return factory->second(context, parent);
    }
    auto* list = new ArchiveListPresentation(parent);
    list->update(context);
    return list;
}

} // namespace mirvak
