#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace mirvak {

// A content-unavailable page: a large symbol, a title, a description and
// one action (none when its title is empty), centred in the space it is
// given.
class ArchiveEmptyStateView : public QWidget {
    Q_OBJECT

public:
    explicit ArchiveEmptyStateView(QWidget* parent = nullptr);
    // `prominent` draws the button in the accent colour.
    void show(const std::string& symbol, const std::string& title, const std::string& description,
              const std::string& action, const std::string& actionSymbol, bool prominent,
              std::function<void()> perform);
    QLabel* symbol() const { return symbol_; }
    QLabel* title() const { return title_; }
    QLabel* description() const { return description_; }
    QPushButton* action() const { return action_; }

private:
    QLabel* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    QPushButton* action_ = nullptr;
    std::function<void()> perform_;
};

} // namespace mirvak
