#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <utility>
#include <vector>

class QTextLayout;

namespace mirvak {

// Draws one transcript match of the archive browser's match list as three
// lines in their own styles: the meeting's title (callout, semibold), the
// matched passage (body, at most `maximumTextLines` lines, the last cut with
// "…", the searched words marked), and where it is (caption, secondary
// colour). The item carries the three texts in the roles below; the
// delegate is told the search text the words are marked for.
//
// Threading: GUI thread only.
class TranscriptMatchDelegate : public QStyledItemDelegate {
public:
    enum Role { titleRole = Qt::UserRole + 1,
                textRole,
                captionRole };
    static constexpr int maximumTextLines = 3;
    static constexpr int lineSpacing = 4;

    // The stretches of `text` (start and length in UTF-16 units, in text
    // order, overlapping ones merged) that hold one of the words of `query`,
    // ignoring case. Quotes and blanks around the words do not count.
    static std::vector<std::pair<int, int>> matchedStretches(const QString& text, const QString& query);

    explicit TranscriptMatchDelegate(QObject* parent = nullptr);

    void setQuery(const QString& query) { query_ = query; }
    const QString& query() const { return query_; }

    // The lines the passage takes at `width` in the body font of `base`,
    // capped at `maximumTextLines`; the last one ends in "…" when cut.
    static QStringList passageLines(const QString& text, const QFont& base, int width);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QString query_;
};

} // namespace mirvak
