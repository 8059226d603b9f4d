#pragma once

#include <QLayout>
#include <QSize>

#include <optional>

namespace mirvak {

// Keeps one child at the size it had when last shown while another screen
// covers it, so that a hidden pane is not laid out again for every change
// of the window and comes back as it was.
//
// The rule itself, without widgets: while not retaining, each placement
// records the bounds' size and uses it; while retaining, the recorded size
// is used (the first placement records it when there is none yet).
class RetainedSize {
public:
    bool retainsSize() const { return retainsSize_; }
    void setRetainsSize(bool retains) { retainsSize_ = retains; }
    const std::optional<QSize>& cache() const { return cache_; }

    // The size to answer for a proposal: the proposal itself while
    // retaining (10 points for a dimension left open), else the child's.
    QSize measure(std::optional<int> proposedWidth, std::optional<int> proposedHeight, QSize childSize) const;
    // The size the child is placed at within bounds of `size`.
    QSize place(QSize size);

private:
    bool retainsSize_ = false;
    std::optional<QSize> cache_;
};

// A QLayout over exactly one item with the rule above. Further items are
// neither measured nor placed.
class RetainedSizeLayout : public QLayout {
    Q_OBJECT

public:
    explicit RetainedSizeLayout(QWidget* parent = nullptr);
    ~RetainedSizeLayout() override;

    bool retainsSize() const { return rule_.retainsSize(); }
    void setRetainsSize(bool retains);
    const RetainedSize& rule() const { return rule_; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> items_;
    RetainedSize rule_;
};

} // namespace mirvak
