#pragma once

#include "Mirvak/archive/ArchivePresentation.h"

class QListView;

namespace mirvak {

class ArchiveListModel;

// The plain list of the visible rows: title, then start, duration,
// provider and status on a second line. Rows are described only when they
// are drawn or read, so that a library of thousands lists at once.
// Activating a row (double click, Return) opens it in the review with the
// list as its sequence.
class ArchiveListPresentation : public ArchivePresentation {
    Q_OBJECT

public:
    explicit ArchiveListPresentation(QWidget* parent = nullptr);
    ~ArchiveListPresentation() override;
    void update(const ArchivePresentationContext& context) override;
    QListView* list() const { return list_; }
    // The second line of a row.
    static std::string detailLine(const ArchiveEntry& entry, const std::string& locale = {},
                                  const std::string& timeZone = {});

private:
    void activate(int row);

    QListView* list_ = nullptr;
    ArchiveListModel* model_ = nullptr;
    ArchivePresentationContext context_;
};

} // namespace mirvak
