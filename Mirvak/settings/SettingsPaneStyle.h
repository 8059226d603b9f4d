#pragma once

#include <QString>

#include <string_view>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace mirvak {

// The labels the settings panes share, in the shared text styles: the
// pane's large title, the secondary introduction, captions, the medium
// field labels above a text field, and a caption line led by a symbol.
namespace settings_style {

QLabel* title(const QString& text, QWidget* parent);
// Word-wrapped, in the secondary text colour.
QLabel* secondary(const QString& text, QWidget* parent);
// A secondary line in the caption font.
QLabel* caption(const QString& text, QWidget* parent);
QLabel* fieldLabel(const QString& text, QWidget* parent);
// Makes `pane` one frameless vertical scroll area and answers the column
// of its content (the content widget is the column's parent widget). The
// mouse wheel scrolls the area even over a picker or number field, which
// it changes only once the field has the focus.
QVBoxLayout* scrollingColumn(QWidget* pane);
// A section of a grouped form: a bold header, then `rows` (spacing 8)
// under it. Answers the section's widget.
QWidget* section(const QString& header, QWidget* parent, QVBoxLayout*& rows);
// The columns of a grid of swatches that fit `width`, each at least
// `minimum` wide with `spacing` between them; at least one.
int adaptiveColumns(int width, int minimum, int spacing);
// A symbol followed by a caption-font text.
QWidget* symbolLine(std::string_view symbol, const QString& text, QWidget* parent);

} // namespace settings_style

} // namespace mirvak
