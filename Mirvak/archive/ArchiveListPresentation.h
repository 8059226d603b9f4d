#pragma once

#include "Mirvak/archive/ArchivePresentation.h"

class QListWidget;

namespace mirvak {

// The plain list of the visible rows: title, then start, duration,
// provider and status on a second line. Activating a row (double click,
// Return) opens it in the review with the list as its sequence.
class ArchiveListPresentation : public ArchivePresentation {
    Q_OBJECT

public:
    explicit ArchiveListPresentation(QWidget* parent = nullptr);
    void update(const ArchivePresentationContext& context) override;
    QListWidget* list() const { return list_; }
    // The second line of a row.
    static std::string detailLine(const ArchiveEntry& entry, const std::string& locale = {},
                                  const std::string& timeZone = {});

private:
    void activate(int row);

    QListWidget* list_ = nullptr;
    ArchivePresentationContext context_;
};

} // namespace mirvak
