/*
 * Shows a form over a creation model and keeps no state of its own about the creation. Typing goes
 * to the model at once, and Return or the create button asks it to save. Its changed signal then
 * runs refresh, which sets the controls again from the model and closes the view once the
 * collection exists. Cancel, Escape and that last step all go through close(), so closeEvent is
 * the single place that refuses while a creation runs.
 */
#include "Mirvak/meeting/NewMeetingCollectionView.h"

#include "Mirvak/ui/DescendantSignals.h"

#include "Mirvak/ui/BusyBar.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/TextStyle.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace mirvak {

namespace {

} // namespace

NewMeetingCollectionView::NewMeetingCollectionView(std::string meetingTitle, MeetingCollectionCreationModel* model,
                                                   QWidget* parent)
    : QFrame(parent), model_(model) {
    setObjectName("newMeetingCollection");
    // The view becomes the model's parent and deletes it with its other children, so the caller
    // must not delete it, and it must not be null.
    model_->setParent(this);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    // Holds the view at the layout's size hint, so that it grows and shrinks as the problem and
    // the progress row come and go.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* heading = new QLabel("New collection", this);
    heading->setFont(textFont(heading->font(), TextStyle::title2, QFont::DemiBold));
    column->addWidget(heading);
    auto* caption = new QLabel("Create a collection and add this meeting:", this);
    caption->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(caption);
    const QString title = QString::fromStdString(meetingTitle);
    meeting_ = new QLabel(title, this);
    meeting_->setObjectName("newMeetingCollectionMeeting");
    // A title with markup characters in it shows as typed.
    meeting_->setTextFormat(Qt::PlainText);
    meeting_->setWordWrap(true);
    // The label is cut off below its third line, so the tooltip carries the whole title.
    meeting_->setToolTip(title);
    meeting_->setFont(textFont(font(), TextStyle::callout, QFont::Medium));
    // At most three lines.
    meeting_->setMaximumHeight(QFontMetrics(meeting_->font()).lineSpacing() * 3);
    column->addWidget(meeting_);

    field_ = new QLineEdit(this);
    field_->setObjectName("new-meeting-collection-name");
    field_->setAccessibleName("Collection name");
    field_->setPlaceholderText("Collection name");
    // Takes off the two 24-point margins and the frame on both sides: with a 1-point frame, 390 −
    // 48 − 2 leaves 340.
    field_->setFixedWidth(sheetWidth - 48 - 2 * frameWidth());
    // textEdited reports only what the user types; a setText from code would not reach the model.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setName(text.toStdString()); });
    connect(field_, &QLineEdit::returnPressed, this, &NewMeetingCollectionView::save);
    column->addWidget(field_);
    auto* hint = new QLabel("Use 1–80 characters. Meetings can belong to more than one collection.", this);
    hint->setWordWrap(true);
    hint->setFont(textFont(font(), TextStyle::caption));
    hint->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(hint);

    problem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    problem_->setObjectName("newMeetingCollectionProblem");
    problem_->setTextFont(textFont(font(), TextStyle::callout));
    problem_->setSelectable(true);
    problem_->setWrapping(true);
    column->addWidget(problem_);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    progress_ = busyRow("Creating", this);
    buttons->addWidget(progress_);
    buttons->addStretch(1);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("newMeetingCollectionCancel");
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(cancel_);
    create_ = new QPushButton("Create and Add", this);
    create_->setObjectName("newMeetingCollectionCreate");
    create_->setDefault(true);
    connect(create_, &QPushButton::clicked, this, &NewMeetingCollectionView::save);
    buttons->addWidget(create_);
    column->addLayout(buttons);

    connect(model_, &MeetingCollectionCreationModel::changed, this, &NewMeetingCollectionView::refresh);
    // Sets the first state by hand, since no signal arrives for what the model holds already.
    refresh();
}

// Closing the popover clears the recorder's request, which its model hears
// and reports while QWidget's destructor is still running.
NewMeetingCollectionView::~NewMeetingCollectionView() { disconnectDescendantsFrom(*this); }

// One press can get here twice, as QLineEdit emits returnPressed and then lets the key go on to
// its parent's keyPressEvent. So canSave is asked on each call, not only when the button's state
// is set.
void NewMeetingCollectionView::save() {
    if (model_->canSave()) {
        model_->save();
    }
}

void NewMeetingCollectionView::refresh() {
    const bool saving = model_->isSaving();
    field_->setEnabled(!saving && !model_->didCreate());
    problem_->setText(QString::fromStdString(model_->problem().value_or(std::string())));
    problem_->setVisible(model_->problem().has_value());
    progress_->setVisible(saving);
    cancel_->setEnabled(!saving);
    create_->setEnabled(model_->canSave());
    // The model has to report the end of saving no later than the creation, because closeEvent
    // refuses this close() while isSaving still holds.
    if (model_->didCreate()) {
        close();
    }
}

void NewMeetingCollectionView::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Waits for the event loop, so that the focus is set after the showing is done. With the view
    // as context, the call is dropped if the view is gone by then.
    QTimer::singleShot(0, this, [this] { field_->setFocus(Qt::OtherFocusReason); });
}

void NewMeetingCollectionView::closeEvent(QCloseEvent* event) {
    // Neither Escape, Cancel nor a click outside ends a running creation.
    if (model_->isSaving()) {
        // An ignored close event makes close() return false and leaves the view open.
        event->ignore();
        return;
    }
    QFrame::closeEvent(event);
}

void NewMeetingCollectionView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    // Key_Enter is the key on the number pad.
    case Qt::Key_Enter:
        save();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

} // namespace mirvak
