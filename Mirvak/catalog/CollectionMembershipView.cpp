/*
 * Shows a filtered list of meetings with a checkbox each and turns clicks into membership changes
 * for one collection. Search text and the store's `changed()` both lead to refresh(), which
 * computes the wanted rows and either updates the existing boxes or builds the list anew. A click
 * never edits the view's own data: it goes to the store, and the new state comes back through
 * `changed()`. `rows_` and `boxes_` are parallel, so index i in both means the same meeting, and
 * they must be replaced together.
 */
#include "Mirvak/catalog/CollectionMembershipView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/catalog/CollectionsStore.h"
#include "Mirvak/catalog/CollectionsViewRules.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mirvak {

CollectionMembershipView::CollectionMembershipView(CollectionsStore& store, std::string collectionID,
                                                   QWidget* parent)
    : QDialog(parent), store_(store), collectionID_(std::move(collectionID)) {
    setObjectName("collectionMembership");
    setWindowTitle("Add meetings");
    setWindowModality(Qt::WindowModal);
    setFixedSize(520, 480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* title = new QLabel("Add meetings", this);
    QFont titleFont = textFont(title->font(), TextStyle::title2, QFont::Bold);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* note = new QLabel("Meetings can belong to more than one collection.", this);
    note->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(note);

    search_ = new QLineEdit(this);
    search_->setObjectName("searchMeetings");
    search_->setPlaceholderText("Search meetings");
    column->addWidget(search_);

    auto* scroll = new QScrollArea(this);
    // The scroll area sizes the list itself, so the rows follow the viewport's width and the
    // content grows as rows are added.
    scroll->setWidgetResizable(true);
    list_ = new QWidget(scroll);
    layout_ = new QVBoxLayout(list_);
    layout_->setContentsMargins(10, 6, 10, 6);
    layout_->setSpacing(8);
    scroll->setWidget(list_);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* done = new QPushButton("Done", this);
    done->setObjectName("membershipDone");
    done->setDefault(true);
    buttons->addWidget(done);
    column->addLayout(buttons);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    connect(search_, &QLineEdit::textChanged, this, &CollectionMembershipView::refresh);
    connect(&store_, &CollectionsStore::changed, this, &CollectionMembershipView::refresh);
    // Fills the list before the first signal; with the search still empty, that means every entry
    // of the store.
    refresh();
}

// Reads the rows as last built, so the ids are those left by the current search.
std::vector<std::string> CollectionMembershipView::shownMeetings() const {
    std::vector<std::string> ids;
    for (const Row& row : rows_) {
        ids.push_back(row.meetingID);
    }
    return ids;
}

void CollectionMembershipView::refresh() {
    const ArchiveCollections& collections = store_.collections();
    const bool pending = store_.collectionMutationPending();
    const std::vector<ArchiveEntry> filtered =
        CollectionsViewRules::membershipFilter(store_.entries(), search_->text().toStdString());
    std::vector<Row> rows;
    for (const ArchiveEntry& entry : filtered) {
        rows.push_back({entry.meeting.id(), CollectionsViewRules::displayTitle(entry.meeting),
                        CollectionsViewRules::rowDate(entry.meeting.startedAt)});
    }
    // The same rows: only the boxes follow the store, so that the keyboard
    // focus stays where it is.
    if (rows == rows_ && boxes_.size() == rows.size()) {
        // setChecked() emits toggled() but not clicked(), so following the store here cannot start
        // another membership change.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            boxes_[i]->setChecked(CollectionsViewRules::isMember(collections, collectionID_, rows[i].meetingID));
            boxes_[i]->setEnabled(!pending);
        }
        return;
    }
    // The trailing stretch comes out of the layout too; it has no widget, but its item is deleted
    // like the others, since takeAt() hands ownership to the caller.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        // The row may be the sender of the click that changed the store, so
        // it goes later; taken out of the view at once.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // These pointers belong to the rows just taken out and would dangle once those are destroyed.
    boxes_.clear();
    rows_ = rows;
    for (const Row& shown : rows_) {
        // The click handler keeps its own copy, because `shown` refers into `rows_`, which a later
        // refresh() replaces.
        const std::string meetingID = shown.meetingID;
        auto* row = new QWidget(list_);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* box = new QCheckBox(row);
        box->setObjectName(QString::fromStdString("member:" + meetingID));
        box->setChecked(CollectionsViewRules::isMember(collections, collectionID_, meetingID));
        box->setEnabled(!pending);
        box->setAccessibleName(QString::fromStdString(shown.title));
        layout->addWidget(box, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(4);
        texts->addWidget(new QLabel(QString::fromStdString(shown.title), row));
        auto* date = new QLabel(QString::fromStdString(shown.date), row);
        date->setForegroundRole(QPalette::PlaceholderText);
        QFont caption = textFont(date->font(), TextStyle::caption);
        date->setFont(caption);
        texts->addWidget(date);
        layout->addLayout(texts, 1);
        // The box shows the store's state: it is put back at once and
        // changes only when the store publishes the new collections.
        connect(box, &QCheckBox::clicked, this, [this, box, meetingID](bool) {
            // The click has already flipped the box, so the store is asked instead. For a meeting
            // outside the collection `member` is false: the box goes back to unchecked and the
            // change asks for membership true.
            const bool member = CollectionsViewRules::isMember(store_.collections(), collectionID_, meetingID);
            box->setChecked(member);
            // Nothing touches `box` after this call, so a refresh() that runs inside it may take
            // the row away.
            store_.updateCollections(CollectionChange::membership(meetingID, collectionID_, !member), [](bool) {});
        });
        layout_->addWidget(row);
        boxes_.push_back(box);
    }
    // Takes the spare height, so a few rows stay together at the top instead of spreading out.
    layout_->addStretch(1);
}

} // namespace mirvak
