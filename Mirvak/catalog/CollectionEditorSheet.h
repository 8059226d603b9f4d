#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mirvak {

class CollectionsStore;

// The sheet of the collections screen that names a new collection or
// renames one: a title, the name field and Cancel and Save. While the store
// applies a change the field and both buttons are disabled and the sheet
// cannot be closed (Escape and the window's close are ignored). What Save
// does is the screen's: the sheet only emits `saveRequested`.
class CollectionEditorSheet : public QDialog {
    Q_OBJECT

public:
    // "New collection" or "Rename collection" with the name to start from.
    CollectionEditorSheet(CollectionsStore& store, bool renaming, const QString& name, QWidget* parent = nullptr);

    QString name() const;
    QLineEdit* nameField() const { return field_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }
    // Follows the store and the typed name.
    void refresh();

public slots:
    void reject() override;

signals:
    void saveRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool pending() const;

    CollectionsStore& store_;
    QLabel* title_;
    QLineEdit* field_;
    QPushButton* cancel_;
    QPushButton* save_;
};

} // namespace mirvak
