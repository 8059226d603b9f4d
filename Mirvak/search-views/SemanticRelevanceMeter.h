#pragma once

#include <QWidget>

namespace mirvak {

// A passage's relevance as three bottom-aligned bars, 3 points wide and 7,
// 10 and 13 tall, 2 apart: as many in the accent colour as the level
// (SemanticSearchViewRules::relevanceLevel), the rest faint. Its tooltip
// names the level; screen readers hear it in the passage's own label, so
// the meter itself is silent.
class SemanticRelevanceMeter : public QWidget {
    Q_OBJECT

public:
    explicit SemanticRelevanceMeter(float score, QWidget* parent = nullptr);

    int level() const { return level_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int level_;
};

} // namespace mirvak
