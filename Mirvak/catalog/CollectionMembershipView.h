#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace mirvak {

class CollectionsStore;

// The "Add meetings" sheet of one collection: a search field and one
// checkbox per meeting of the archive whose title matches (letter case
// ignored, accents kept), checked when the collection holds it. A checkbox
// hands a membership change to the store and shows the store's state only,
// so a failed change leaves it as it was; all are disabled while a change
// is pending. "Done" closes the sheet, which forgets the search.
class CollectionMembershipView : public QDialog {
    Q_OBJECT

public:
    CollectionMembershipView(CollectionsStore& store, std::string collectionID, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QWidget* list() const { return list_; }
    // The meeting ids of the rows shown, in order.
    std::vector<std::string> shownMeetings() const;

private:
    void refresh();

    // What one row shows.
    struct Row {
        std::string meetingID;
        std::string title;
        std::string date;
        bool operator==(const Row&) const = default;
    };

    CollectionsStore& store_;
    std::string collectionID_;
    QLineEdit* search_;
    QWidget* list_;
    QVBoxLayout* layout_;
    std::vector<Row> rows_;
    std::vector<QCheckBox*> boxes_;
};

} // namespace mirvak
