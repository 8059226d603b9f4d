#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace mirvak {

// Above the archive: the folders that could not be read or repaired, as a
// collapsed group "Archive needs attention (n)" that unfolds into a list
// scrolling within 120 points, each row selectable for copying.
class ArchiveProblemsView : public QWidget {
    Q_OBJECT

public:
    explicit ArchiveProblemsView(QWidget* parent = nullptr);

    // Keeps whether the list is unfolded.
    void setProblems(const std::vector<std::string>& problems);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);

    static QString labelText(std::size_t count);

private:
    QToolButton* header_;
    QScrollArea* scroll_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
    std::vector<std::string> problems_;
    bool expanded_ = false;
};

// One organisation problem ("Trash: …", "Collections: …") as a label with
// the warning symbol; selectable.
QWidget* makeOrganizationProblemLabel(const std::string& text, QWidget* parent);

} // namespace mirvak
