#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mirvak {

// The window-modal "Rename Series" dialog of the Series page: a "Name"
// field starting at the series' shown name, "Rename" (the default button,
// so Return renames) and "Cancel" (Escape too), and a line saying that the
// name stays in Explore. Every edit of the field goes to `edited`; "Rename"
// runs `commit` before the dialog closes. However it closes, it closes
// once.
class ExploreSeriesRenameDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* message = "The new name is only used in Explore; meeting titles stay unchanged.";

    ExploreSeriesRenameDialog(const std::string& name, std::function<void(const std::string&)> edited,
                              std::function<void()> commit, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return field_; }
    QPushButton* renameButton() const { return rename_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* messageLabel() const { return message_; }

private:
    QLineEdit* field_ = nullptr;
    QPushButton* rename_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* message_ = nullptr;
};

} // namespace mirvak
