#pragma once

#include "Mirvak/cloud-views/CloudUploadJobDelegate.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QListView;
class QPushButton;
class QWidget;

namespace mirvak {

class CloudUploadJobListModel;

// The buttons of the "Uploads (N)" rows as real push buttons, so that the
// keyboard reaches them and they stand on the accessibility bus with their
// titles ("Retry", "Cancel upload", "Show copy in File Manager"), each
// described by its meeting's title. Only the rows in view (and one beyond
// each edge, so that Tab walks on) get buttons: a queue of thousands of jobs
// makes a handful of widgets. The buttons lie where the delegate lays them
// out, on a layer over the list's viewport that is a sibling of the list
// (the list's own accessible children are its rows only); the layer takes
// input only where a button is, so clicks elsewhere reach the rows. A button
// that takes the focus scrolls its row into view.
//
// Set up with the list after its model and delegate; GUI thread only.
class CloudUploadJobButtons : public QObject {
    Q_OBJECT

public:
    CloudUploadJobButtons(QListView* list, CloudUploadJobListModel* model);
    ~CloudUploadJobButtons() override;

    // What a pressed button does with its row's job (a copy: the press may
    // change the list under it).
    std::function<void(CloudUploadJobDelegate::Button, const CloudUploadJob&)> pressed;

    // The buttons made for the rows in view, in row order and, within a
    // row, in the delegate's order.
    std::vector<QPushButton*> buttons() const;
    // Lays the buttons out again for the list as it is now (normally after
    // each change of the list, its model, its size or its scrolling).
    void sync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Key = std::pair<std::string, CloudUploadJobDelegate::Button>;

    void schedule();
    void placeLayer();
    void press(const Key& key);

    QListView* list_;
    CloudUploadJobListModel* model_;
    QPointer<QWidget> layer_;
    std::map<Key, QPointer<QPushButton>> made_;
    std::vector<QPushButton*> order_;
    bool scheduled_ = false;
};

} // namespace mirvak
