#pragma once

#include <string>

class QImage;

namespace mirvak {

// Puts an image and a text on the desktop's clipboard in one write (a quote
// rendered as a picture with its words): the clipboard is cleared first,
// then one item offers the image (as PNG, among the formats Qt offers for
// images) and the text, whatever the clipboard held before.
void exploreCopy(const QImage& image, const std::string& text);
// The same with the text alone (a moment's line, its citation).
void exploreCopyText(const std::string& text);

} // namespace mirvak
