#include "Mirvak/ui/MnemonicText.h"

namespace mirvak {

QString literalMnemonicText(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

QString literalMnemonicText(const std::string& utf8) {
    return literalMnemonicText(QString::fromStdString(utf8));
}

} // namespace mirvak
