#pragma once

#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QListView;
class QProgressBar;

namespace mirvak {

class CommandPaletteModel;
class PaletteListModel;
class PaletteRowView;
class PaletteSearchField;

// The palette's panel: the search row, the list of sections, and the footer
// with its hints; drawn as a rounded, bordered card, whose shadow the
// overlay draws under it. It binds to the model and forwards the user's
// keys and clicks to it.
//
// Threading: GUI thread only.
class CommandPaletteView : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumListHeight = 60;
    static constexpr int maximumListHeight = 440;
    static constexpr int maximumWidth = 640;
    static constexpr const char* footerKeys = "↑↓ select  ·  ↩ open  ·  esc close";

    // The left footer hint: the recording notice, the date range of the
    // query, or the default examples.
    struct Hint {
        std::string text;
        bool calendar = false; // shown with the calendar symbol
        bool operator==(const Hint&) const = default;
    };
    static Hint footerHint(bool recording, const std::optional<std::string>& dateRangeLabel);
    // The empty state's text; none while preparing or with rows.
    static std::optional<std::string> emptyText(bool hasSections, bool preparing, const std::string& query);
    // The list's height for a content height.
    static int listHeight(int contentHeight);

    explicit CommandPaletteView(CommandPaletteModel& model, QWidget* parent = nullptr);

    PaletteSearchField* searchField() const { return field_; }
    QListView* list() const { return list_; }
    PaletteListModel* listModel() const { return listModel_; }
    QLabel* emptyLabel() const { return empty_; }
    QLabel* hintLabel() const { return hint_; }
    QString hintText() const;
    // The height the list's content asks for (insets included).
    int contentHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A click on the panel outside its rows does nothing (it never reaches
    // the dimmed area behind).
    void mousePressEvent(QMouseEvent* event) override;

private:
    void update();
    void updateSelection();
    void updateListHeight();
    // The search and calendar symbols in the secondary text colour.
    void tintSymbols();

    CommandPaletteModel& model_;
    PaletteSearchField* field_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QListView* list_ = nullptr;
    PaletteListModel* listModel_ = nullptr;
    PaletteRowView* rows_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* glass_ = nullptr;
    QLabel* hintIcon_ = nullptr;
    QLabel* hint_ = nullptr;
    std::optional<std::string> shownSelection_;
};

} // namespace mirvak
