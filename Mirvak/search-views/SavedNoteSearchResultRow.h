#pragma once

#include "Mirvak/search/SavedNoteSearchHit.h"

#include <QAbstractButton>

#include <functional>

namespace mirvak {

class LineLimitedLabel;

// One match of the saved-note results: a flat button without chrome whose
// whole rectangle, its empty trailing space included, opens the hit. Its
// lines: the meeting title (callout, semibold, two lines at most), the
// snippet (body, three lines), the note's time and title (caption,
// secondary, two lines). Texts are shown verbatim.
class SavedNoteSearchResultRow : public QAbstractButton {
    Q_OBJECT

public:
    SavedNoteSearchResultRow(SavedNoteSearchHit hit, std::function<void()> open, QWidget* parent = nullptr);

    const SavedNoteSearchHit& hit() const { return hit_; }
    LineLimitedLabel* titleLine() const { return title_; }
    LineLimitedLabel* snippetLine() const { return snippet_; }
    LineLimitedLabel* captionLine() const { return caption_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SavedNoteSearchHit hit_;
    LineLimitedLabel* title_;
    LineLimitedLabel* snippet_;
    LineLimitedLabel* caption_;
};

} // namespace mirvak
