#pragma once

// Qt's headers first: moc cannot parse the standard library's <concepts>
// (reached through the core's headers) unless a Qt header came before.
#include <QPoint>
#include <QString>
#include <QWidget>

#include "MirvakCore/platform/Date.h"
#include "widgets/RecorderWidgetContent.h"
#include "widgets/RecorderWidgetIntent.h"

#include <optional>

class QLabel;

namespace mirvak {

// Draws one RecorderWidgetContent in its family's window: header (brand and
// open-app link), status line with the running clock, controls row, and in
// the medium and large families the recent meetings. It holds no state of
// its own beyond what it shows; the host hands it each timeline entry and
// ticks the clock. Clicks come out as signals: a meeting row, the open-app
// link, the "Open Mirvak" link and the background open links; the buttons
// ask for their intents.
class RecorderWidgetView : public QWidget {
    Q_OBJECT

public:
    explicit RecorderWidgetView(RecorderWidgetFamily family, QWidget* parent = nullptr);

    // Lays the content out again. In the large family the most rows that
    // fit the window's height are listed (five at most, one at least).
    void setContent(const RecorderWidgetContent& content);
    // Redraws the running clock for `now`; nothing else changes.
    void updateClock(Date now);

    const std::optional<RecorderWidgetContent>& content() const { return content_; }
    // The rows the last layout listed.
    std::size_t shownRows() const { return shownRows_; }

signals:
    void linkActivated(const QString& url);
    void intentTriggered(mirvak::RecorderWidgetIntent intent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* build(const RecorderWidgetContent& content, std::size_t rows);

    RecorderWidgetFamily family_;
    std::optional<RecorderWidgetContent> content_;
    QWidget* body_ = nullptr;
    QLabel* timer_ = nullptr;
    std::size_t shownRows_ = 0;
    // Where a press on the background began, until it becomes a drag.
    std::optional<QPoint> pressedAt_;
};

} // namespace mirvak
