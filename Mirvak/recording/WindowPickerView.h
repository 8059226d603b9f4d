#pragma once

#include "Mirvak/onboarding/WindowChoice.h"
#include "Mirvak/recording/WindowPickerItem.h"
#include "MirvakCore/platform/Uuid.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace mirvak {

class WindowPickerModel;
class WindowPickerTile;

// The modal sheet in which the user chooses the window to record: a header
// with the caller's subtitle, a search field and Refresh; a grid of tiles
// with live previews; a footer naming the chosen window with Cancel and
// Use Window. The presenter makes a new model (seeded with its current
// choice) for every presentation; the view owns it from then on.
//
// The first listing starts when the sheet is shown, and again on Refresh
// or Try Again, cancelling the one under way. The grid makes tiles only for
// the rows on screen (and one row either side), so previews are fetched
// only for windows the user can see; each tile's preview request follows
// the model's revision and is cancelled when the tile goes.
//
// Use Window (Return) calls `onSelect` with the chosen window, then closes
// the sheet; Cancel (Escape) closes it without a call.
class WindowPickerView : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 760;
    static constexpr int sheetHeight = 580;
    static constexpr int minimumTileWidth = 210;
    static constexpr int gridSpacing = 16;
    static constexpr int gridPadding = 24;

    WindowPickerView(std::unique_ptr<WindowPickerModel> model, bool previewsEnabled, std::string subtitle,
                     std::function<void(const WindowChoice&)> onSelect, QWidget* parent = nullptr);
    ~WindowPickerView() override;

    WindowPickerModel& model() const { return *model_; }
    // The chosen window as the footer shows it: none while listing, and
    // none when the search hides the selected window.
    std::optional<WindowPickerItem> selectedItem() const;
    void setPreviewsEnabled(bool enabled);
    // Starts a new listing (what Refresh and Try Again do).
    void refresh();

    // Columns of the grid for a scroll area `width` points wide.
    static int columnCount(int width);

    // For tests and the onboarding window: the parts a user acts on.
    QLineEdit* searchField() const { return search_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* useButton() const { return use_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The tiles that exist now (the visible part of the grid), in grid
    // order.
    std::vector<WindowPickerTile*> tiles() const;
    // The content shown under the header: "loading", "problem", "empty",
    // "no-results" or "grid".
    QString contentState() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Grid;
    class Unavailable;

    void modelChanged();
    void orderTabs();
    void useWindow();

    std::unique_ptr<WindowPickerModel> model_;
    bool previewsEnabled_;
    std::function<void(const WindowChoice&)> onSelect_;
    std::stop_source listing_;
    bool started_ = false;

    QLineEdit* search_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* loading_ = nullptr;
    Unavailable* unavailable_ = nullptr;
    QScrollArea* message_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    Grid* grid_ = nullptr;
    QLabel* footerTitle_ = nullptr;
    QLabel* footerApp_ = nullptr;
    QLabel* footerHint_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* use_ = nullptr;
};

} // namespace mirvak
