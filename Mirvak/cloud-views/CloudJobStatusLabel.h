#pragma once

#include "Mirvak/cloud/CloudUploadJob.h"

#include <QWidget>

#include <string>

class QPainter;

namespace mirvak {

// One line of status for one upload job: the phase's symbol in its colour,
// "Destination: status" and, while uploading, the share sent as a whole
// percentage in the user's locale, all in the caption style and the
// secondary text colour. Its tooltip is the job's problem, else the status
// text; its accessible name holds everything it shows.
//
// The archive's cards and table cells are painted, not built of widgets, so
// the line has a paint form beside the widget; the widget paints itself
// with it, and both read the same texts. GUI thread only.
class CloudJobStatusLabel : public QWidget {
    Q_OBJECT

public:
    // Points between the symbol and the text.
    static constexpr int spacing = 5;

    explicit CloudJobStatusLabel(CloudUploadJob job, QWidget* parent = nullptr);

    const CloudUploadJob& job() const { return job_; }
    void setJob(CloudUploadJob job);
    // What the line reads now (the percentage in the current locale).
    QString text() const;

    // The share of the package sent: 0 without a package or with an empty
    // one, else the checkpoint over the package's size within 0…1.
    static double uploadFraction(const CloudUploadJob& job);
    // `fraction` as a whole percentage in `locale` (ICU's default when
    // empty).
    static std::string percentText(double fraction, const std::string& locale = {});
    // "Synced Folder: Uploading", then the percentage while uploading.
    static std::string lineText(const CloudUploadJob& job, const std::string& locale = {});
    static std::string toolTipText(const CloudUploadJob& job);
    // The line, and the problem when there is one.
    static std::string accessibleText(const CloudUploadJob& job, const std::string& locale = {});
    // The phase's symbol: done, needs attention, or on its way.
    static const char* symbol(CloudUploadPhase phase);
    // The symbol's colour: the concern colour for a failed job, else the
    // secondary text colour.
    static QColor symbolColor(CloudUploadPhase phase, const QPalette& palette);

    // The caption font of `base`.
    static QFont captionFont(const QFont& base);
    // The height one line takes in a painted host.
    static int lineHeight(const QFont& base);
    // The width the whole line takes, symbol included.
    static int naturalWidth(const CloudUploadJob& job, const QFont& base);
    // Paints the line at the left of `rect`, vertically centred, elided to
    // its width; returns the width used.
    static int paint(QPainter& painter, const QRect& rect, const CloudUploadJob& job, const QPalette& palette,
                     const QFont& base, qreal devicePixelRatio = 1.0);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void describe();

    CloudUploadJob job_;
};

} // namespace mirvak
