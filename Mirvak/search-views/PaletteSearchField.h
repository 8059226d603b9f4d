#pragma once

#include <QLineEdit>

#include <functional>
#include <string>

namespace mirvak {

// The palette's query field: a frameless line edit in the system font at
// 20 pt that reports every edit at once and turns the navigation keys into
// palette commands: Up/Down move the selection by one row, Page Up/Down by
// eight, Return and Enter submit, Escape cancels (the text stays). Left,
// Right, Home, End and the editing keys stay the field's. It takes the
// keyboard focus one event-loop turn after it enters a window.
//
// Threading: GUI thread only.
class PaletteSearchField : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int pageStep = 8;
    static constexpr const char* accessibleLabel = "Search meetings and commands";

    explicit PaletteSearchField(const QString& placeholder, QWidget* parent = nullptr);

    // The closures the keys and edits call; replaced whenever the owner
    // wants, so they are always the current ones.
    std::function<void(const std::string&)> edited;
    std::function<void(int)> move;
    std::function<void()> submit;
    std::function<void()> cancel;

    // Shows the owner's text; writes nothing when it already is the
    // field's, so the caret stays where the user left it.
    void setBoundText(const std::string& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void requestFocus();
};

} // namespace mirvak
