#pragma once

#include <QAbstractButton>

#include <functional>
#include <optional>
#include <string>

class QLabel;

namespace mirvak {

class ElidedLabel;

struct Date;

// A row that opens a meeting: a waveform symbol, the meeting's title on
// one line, then at the far end the caller's detail (a duration, say) and
// the meeting's day. The whole row is the button; its tooltip is "Open "
// and the title.
class ExploreMeetingLink : public QAbstractButton {
    Q_OBJECT

public:
    ExploreMeetingLink(const std::string& title, const Date& date, const std::optional<std::string>& detail,
                       std::function<void()> open, QWidget* parent = nullptr);

    ElidedLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QLabel* dateLabel() const { return date_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintSymbol();

    QString fullTitle_;
    QLabel* symbol_ = nullptr;
    ElidedLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* date_ = nullptr;
};

} // namespace mirvak
