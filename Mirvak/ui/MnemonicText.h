#pragma once

#include <QString>

#include <string>

namespace mirvak {

// Buttons, check boxes, menu items, tabs and group titles take an "&" in
// their text as the mark of a keyboard mnemonic: "R&D review" would read
// "RD review" with the D underlined, and "Birthdays & Anniversaries"
// would grow an underscore. A text the user or a service wrote (a meeting
// or calendar title, a tag, a collection's name) means its "&" literally,
// so it goes through here, which doubles every "&", before it is placed in
// such a control. Texts of our own that mean a mnemonic do not.
QString literalMnemonicText(const QString& text);
QString literalMnemonicText(const std::string& utf8);
// Such a control's text as it reads: "&Save" is "Save", "&&" one "&".
QString mnemonicTextAsRead(const QString& text);

} // namespace mirvak
