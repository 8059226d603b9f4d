/*
 * Writes to the system clipboard through Qt, either an image with its text or a text alone.
 */
#include "Mirvak/explore-views/ExploreCopy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace mirvak {

void exploreCopy(const QImage& image, const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    // Both formats go into one QMimeData, because a second clipboard write would replace the
    // first. The clipboard takes ownership of it.
    auto* data = new QMimeData;
    data->setImageData(image);
    data->setText(QString::fromStdString(text));
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

void exploreCopyText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

} // namespace mirvak
