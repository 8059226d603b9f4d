/*
 * Builds the fixed-size dialog and wires its controls to the two callbacks it is given. It keeps
 * no result to be read afterwards: each change of the text goes out through `edited`, so the
 * caller holds the latest name by the time `commit` runs. Cancel only rejects, and leaves the
 * caller to drop what it collected.
 */
#include "Mirvak/explore-views/ExploreSeriesRenameDialog.h"

#include "Mirvak/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// Shared by the message and the field so that their edges line up.
constexpr int fieldWidth = 340;

} // namespace

ExploreSeriesRenameDialog::ExploreSeriesRenameDialog(const std::string& name,
                                                     std::function<void(const std::string&)> edited,
                                                     std::function<void()> commit, QWidget* parent)
    : QDialog(parent) {
    setObjectName("exploreSeriesRename");
    setWindowTitle("Rename Series");
    setWindowModality(Qt::WindowModal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    // The dialog follows its layout's size hint and cannot be resized by hand.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* heading = new QLabel("Rename Series", this);
    heading->setObjectName("exploreSeriesRenameHeading");
    setTextStyle(heading, TextStyle::headline);
    column->addWidget(heading);

    message_ = new QLabel(message, this);
    message_->setObjectName("exploreSeriesRenameMessage");
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setFixedWidth(fieldWidth);
    setTextStyle(message_, TextStyle::callout);
    setTextColor(message_, ColorRole::secondaryText);
    column->addWidget(message_);

    field_ = new QLineEdit(QString::fromStdString(name), this);
    field_->setObjectName("exploreSeriesRenameName");
    field_->setAccessibleName("Name");
    field_->setPlaceholderText("Name");
    field_->setFixedWidth(fieldWidth);
    field_->selectAll();
    // Connected after the starting text is in place, so `edited` hears later changes only; the
    // caller must already hold the starting name.
    connect(field_, &QLineEdit::textChanged, this,
            [edited = std::move(edited)](const QString& text) { edited(text.toStdString()); });
    column->addWidget(field_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("exploreSeriesRenameCancel");
    // Buttons in a QDialog are auto-default otherwise, and a focused Cancel would then take Return
    // from Rename.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    rename_ = new QPushButton("Rename", this);
    rename_->setObjectName("exploreSeriesRenameRename");
    rename_->setDefault(true);
    connect(rename_, &QPushButton::clicked, this, [this, commit = std::move(commit)] {
        // Must come before accept(): that emits finished, on which the series view forgets the
        // rename that commit still needs.
        commit();
        accept();
    });
    buttons->addWidget(rename_);
    column->addLayout(buttons);
}

} // namespace mirvak
