#pragma once

#include "Mirvak/cloud/CloudUploadJob.h"

#include <QStyledItemDelegate>

#include <vector>

namespace mirvak {

// Paints one row of the "Uploads (N)" list: the meeting's title, the job's
// status line, a progress bar while uploading, the job's problem, and its
// buttons ("Retry" when it failed, "Cancel upload" while active, "Show copy
// in File Manager" when its receipt names a local file). It lays the
// buttons out and draws them; `CloudUploadJobButtons` puts real push buttons
// on them for the rows in view, so thousands of jobs make few widgets.
// GUI thread only.
class CloudUploadJobDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Button { retry,
                        cancel,
                        showCopy };
    static constexpr int padding = 4;
    static constexpr int spacing = 5;
    static constexpr int progressHeight = 6;

    explicit CloudUploadJobDelegate(QObject* parent = nullptr);

    // The row's buttons, in their order.
    static std::vector<Button> buttons(const CloudUploadJob& job);
    static QString title(Button button);
    // Where each of the job's buttons lies in a row at `rect`.
    static std::vector<QRect> buttonRects(const CloudUploadJob& job, const QRect& rect, const QFont& font);
    static int rowHeight(const CloudUploadJob& job, const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace mirvak
