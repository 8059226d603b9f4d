#pragma once

#include "Mirvak/cloud/CloudUploadRequest.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace mirvak {

// The sheet that asks, once per destination, whether a meeting's backup
// copy may leave the computer: the title with its symbol, what the ZIP
// holds, that it is not encrypted, the destination's own note and that
// the permission is kept. "Cancel" (Escape, or any other way of closing)
// closes it without a word; "Upload copy" (Return) calls `approve`, then
// closes it. 500 points wide, as tall as its text; it keeps no state.
// GUI thread only.
class CloudUploadConsentView : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 500;

    CloudUploadConsentView(CloudUploadRequest request, std::function<void()> approve, QWidget* parent = nullptr);

    const CloudUploadRequest& request() const { return request_; }
    QLabel* titleLabel() const { return title_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* uploadButton() const { return upload_; }

private:
    CloudUploadRequest request_;
    std::function<void()> approve_;
    QLabel* title_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* upload_ = nullptr;
};

} // namespace mirvak
