/*
 * Doubles each "&" so that a control shows it literally, and turns a control's text back into what
 * is read on screen.
 */
#include "Mirvak/ui/MnemonicText.h"

namespace mirvak {

QString literalMnemonicText(const QString& text) {
    QString escaped = text;
    // Escape a text just once: "R&D" becomes "R&&D", but a second pass would make it "R&&&&D".
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

QString literalMnemonicText(const std::string& utf8) {
    return literalMnemonicText(QString::fromStdString(utf8));
}

QString mnemonicTextAsRead(const QString& text) {
    QString read;
    read.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // A pair is consumed as one "&"; a single mark is dropped, even at the end of the
            // text.
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                read += u'&';
                ++i;
            }
            continue;
        }
        read += text[i];
    }
    return read;
}

} // namespace mirvak
