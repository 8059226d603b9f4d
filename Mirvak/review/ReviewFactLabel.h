#pragma once

#include <QWidget>

#include <string>

class QLabel;

namespace mirvak {

// One fact of the review header's facts row (the duration, the segment
// count): its symbol at the small scale, then the text, 4 px apart, in the
// secondary colour. The desktop fonts' digits are of one width, so figures
// do not shift while they change. A reader finds the fact as its text's
// label; the symbol is unnamed.
class ReviewFactLabel : public QWidget {
    Q_OBJECT

public:
    ReviewFactLabel(const std::string& systemImage, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateSymbol();

    std::string systemImage_;
    QLabel* symbol_ = nullptr;
    QLabel* text_ = nullptr;
};

} // namespace mirvak
