#pragma once

#include <QWidget>

namespace mirvak {

class LoadingSpinner;

// A compact pill of a small spinner beside `title`, over a translucent
// window-coloured capsule; read as its title.
class LoadingCapsule : public QWidget {
    Q_OBJECT

public:
    explicit LoadingCapsule(const QString& title, QWidget* parent = nullptr);

    LoadingSpinner* spinner() const { return spinner_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LoadingSpinner* spinner_;
};

} // namespace mirvak
