#pragma once

#include "Mirvak/cloud/CloudUploadJob.h"

#include <QStyledItemDelegate>

#include <functional>
#include <vector>

namespace mirvak {

// Paints one row of the "Uploads (N)" list: the meeting's title, the job's
// status line, a progress bar while uploading, the job's problem, and its
// buttons ("Retry" when it failed, "Cancel upload" while active, "Show copy
// in File Manager" when its receipt names a local file). The buttons are
// drawn and hit-tested, not widgets, so thousands of jobs make no widget.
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

    // What a pressed button does with its row's job.
    std::function<void(Button, const CloudUploadJob&)> pressed;

    explicit CloudUploadJobDelegate(QObject* parent = nullptr);

    // The row's buttons, in their order.
    static std::vector<Button> buttons(const CloudUploadJob& job);
    static QString title(Button button);
    // Where each of the job's buttons lies in a row at `rect`.
    static std::vector<QRect> buttonRects(const CloudUploadJob& job, const QRect& rect, const QFont& font);
    static int rowHeight(const CloudUploadJob& job, const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace mirvak
