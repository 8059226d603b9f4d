#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;

namespace mirvak {

struct SemanticResultGroup;
struct SemanticSearchResult;

// One meeting's section of the meaning results: a header with the
// meeting's title and start, then one row per passage (its offset in the
// accent colour, its text in up to three lines, its relevance meter). A
// row is one button over its whole width: activating it hands its passage
// to `open`. GUI thread only.
class SemanticResultGroupView : public QWidget {
    Q_OBJECT

public:
    using Open = std::function<void(const SemanticSearchResult&)>;

    // `startText` is the meeting's start as the user's locale writes it.
    SemanticResultGroupView(const SemanticResultGroup& group, const std::string& startText, Open open,
                            QWidget* parent = nullptr);

    QWidget* header() const { return header_; }
    const std::vector<QAbstractButton*>& rows() const { return rows_; }

private:
    QWidget* header_ = nullptr;
    std::vector<QAbstractButton*> rows_;
};

} // namespace mirvak
