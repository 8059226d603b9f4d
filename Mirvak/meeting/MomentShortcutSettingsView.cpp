/*
 * Edits the shortcut as a draft and puts it into force only on Save. The controls feed
 * draftFromControls(), which builds a shortcut for setDraft(), and refresh() writes the draft back
 * to the controls, with updating_ breaking the loop between them. saveDraft() validates, applies
 * and stores the draft before it updates the RecorderStore. inForce_ remembers the store's last
 * seen shortcut, so that storeChanged() can tell a new shortcut from other changes.
 */
#include "Mirvak/meeting/MomentShortcutSettingsView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/Announcement.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/platform/Error.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>

namespace mirvak {

// The store is held by reference and has to outlive this view. The draft starts equal to the
// shortcut in force, so Save is disabled at first.
MomentShortcutSettingsView::MomentShortcutSettingsView(RecorderStore& store, QWidget* parent)
    : QGroupBox("Mark moment shortcut", parent), store_(store), inForce_(store.momentShortcut()),
      draft_(store.momentShortcut()) {
    setObjectName("momentShortcutSettings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    auto* currentRow = new QHBoxLayout();
    currentRow->addWidget(new QLabel("Current shortcut", this));
    currentRow->addStretch(1);
    current_ = new QLabel(this);
    current_->setObjectName("momentShortcutCurrent");
    QFont headline = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    headline.setWeight(QFont::DemiBold);
    current_->setFont(headline);
    currentRow->addWidget(current_);
    column->addLayout(currentRow);

    auto* keyRow = new QHBoxLayout();
    auto* keyTitle = new QLabel("Key", this);
    keyRow->addWidget(keyTitle);
    key_ = new QComboBox(this);
    key_->setObjectName("momentShortcutKey");
    key_->setAccessibleName("Key");
    key_->setMaximumWidth(220);
    for (const std::string& key : MomentShortcut::allowedKeys()) {
        // The user sees the upper-case form while the item's data keeps the key as the shortcut
        // spells it: a key "m" would show as "M". Reading and finding keys both go through the
        // data, not the text.
        key_->addItem(QString::fromStdString(key).toUpper(), QString::fromStdString(key));
    }
    keyTitle->setBuddy(key_);
    keyRow->addWidget(key_);
    keyRow->addStretch(1);
    column->addLayout(keyRow);

    auto toggle = [this](const char* title, const char* name) {
        auto* box = new QCheckBox(title, this);
        box->setObjectName(name);
        // toggled also fires when refresh() calls setChecked(), not just on a click, which is why
        // draftFromControls() checks updating_.
        connect(box, &QCheckBox::toggled, this, &MomentShortcutSettingsView::draftFromControls);
        return box;
    };
    auto* firstRow = new QHBoxLayout();
    firstRow->setSpacing(16);
    super_ = toggle("Super", "momentShortcutSuper");
    ctrl_ = toggle("Ctrl", "momentShortcutCtrl");
    firstRow->addWidget(super_);
    firstRow->addWidget(ctrl_);
    firstRow->addStretch(1);
    column->addLayout(firstRow);
    auto* secondRow = new QHBoxLayout();
    secondRow->setSpacing(16);
    alt_ = toggle("Alt", "momentShortcutAlt");
    shift_ = toggle("Shift", "momentShortcutShift");
    secondRow->addWidget(alt_);
    secondRow->addWidget(shift_);
    secondRow->addStretch(1);
    column->addLayout(secondRow);

    auto* hint = new QLabel(caption, this);
    hint->setWordWrap(true);
    QFont small = textFont(font(), TextStyle::caption);
    hint->setFont(small);
    hint->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(hint);

    problemLabel_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    problemLabel_->setObjectName("momentShortcutProblem");
    problemLabel_->setWrapping(true);
    problemLabel_->setSelectable(true);
    column->addWidget(problemLabel_);
    savedLabel_ = new QLabel(savedText, this);
    savedLabel_->setObjectName("momentShortcutSaved");
    savedLabel_->setFont(small);
    savedLabel_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(savedLabel_);

    auto* buttons = new QHBoxLayout();
    restore_ = new QPushButton("Restore Default", this);
    restore_->setObjectName("momentShortcutRestore");
    save_ = new QPushButton("Save Shortcut", this);
    save_->setObjectName("momentShortcutSave");
    save_->setDefault(true);
    buttons->addWidget(restore_);
    buttons->addStretch(1);
    buttons->addWidget(save_);
    column->addLayout(buttons);

    // Connected after the list is filled and the check boxes exist. Adding the first item moves
    // the current index from -1 to 0, and that signal would have run draftFromControls() while the
    // check box pointers were not yet set.
    connect(key_, &QComboBox::currentIndexChanged, this, &MomentShortcutSettingsView::draftFromControls);
    connect(restore_, &QPushButton::clicked, this, &MomentShortcutSettingsView::restoreDefault);
    connect(save_, &QPushButton::clicked, this, &MomentShortcutSettingsView::saveDraft);
    connect(&store_, &RecorderStore::changed, this, &MomentShortcutSettingsView::storeChanged);
    refresh();
}

// Compares with the store's present shortcut, not with inForce_, so Save is offered only for a
// valid draft that would change something.
bool MomentShortcutSettingsView::canSave() const {
    return !draft_.validationMessage() && !(draft_ == store_.momentShortcut());
}

// An equal draft returns early and keeps the messages. A different one drops the failure and the
// confirmation, since both spoke of the previous draft.
void MomentShortcutSettingsView::setDraft(MomentShortcut draft) {
    if (draft == draft_) {
        return;
    }
    draft_ = std::move(draft);
    problem_.reset();
    saved_ = false;
    refresh();
}

void MomentShortcutSettingsView::saveDraft() {
    try {
        draft_.validate();
        // The hot key first: when it cannot move, nothing is stored.
        if (store_.applyMomentShortcut) {
            store_.applyMomentShortcut(draft_);
        }
        draft_.save(store_.defaults());
    } catch (...) {
        // An exception from any step above ends here, before setMomentShortcut(), so the store
        // still reports the old shortcut and the draft stays in the controls for another try.
        problem_ = describe(std::current_exception());
        refresh();
        // The outcome shows beside the controls, out of a reader's way:
        // it is told, as the confirmation below is.
        Announcement::announce(problemLabel_, QString::fromStdString(*problem_));
        return;
    }
    // Comes before refresh(), which reads the store for the current shortcut's text and for
    // canSave(). If the store signals the change during this call, storeChanged() finds the draft
    // already equal and leaves it alone.
    store_.setMomentShortcut(draft_);
    saved_ = true;
    problem_.reset();
    refresh();
    Announcement::announce(savedLabel_, savedText);
}

// Changes only the draft; the default takes effect once the user saves it.
void MomentShortcutSettingsView::restoreDefault() {
    setDraft(MomentShortcut::defaultShortcut());
}

void MomentShortcutSettingsView::storeChanged() {
    // A store change that leaves the shortcut as it was must not overwrite a draft the user is
    // still editing.
    if (store_.momentShortcut() == inForce_) {
        return;
    }
    inForce_ = store_.momentShortcut();
    setDraft(inForce_);
    // setDraft() does nothing when the draft already equals the new shortcut, yet the current
    // shortcut's text and the Save button still have to be updated.
    refresh();
}

void MomentShortcutSettingsView::draftFromControls() {
    if (updating_) {
        return;
    }
    MomentShortcut draft;
    draft.key = key_->currentData().toString().toStdString();
    // The shortcut's fields have other names than the check boxes: Super is command, Ctrl is
    // control and Alt is option. refresh() applies the same mapping in reverse.
    draft.command = super_->isChecked();
    draft.control = ctrl_->isChecked();
    draft.option = alt_->isChecked();
    draft.shift = shift_->isChecked();
    setDraft(std::move(draft));
}

void MomentShortcutSettingsView::refresh() {
    // The setters below emit their signals at once. Without the flag, changing the key first would
    // build a draft from the new key and the old check boxes and overwrite draft_ halfway through.
    updating_ = true;
    current_->setText(QString::fromStdString(store_.momentShortcut().displayText()));
    // findData() gives -1 for a key that is not in the list, and the box then shows no selection.
    const int index = key_->findData(QString::fromStdString(draft_.key));
    key_->setCurrentIndex(index);
    super_->setChecked(draft_.command);
    ctrl_->setChecked(draft_.control);
    alt_->setChecked(draft_.option);
    shift_->setChecked(draft_.shift);
    updating_ = false;

    // A failed save takes precedence over the validation message; it goes away when the draft
    // changes or a save succeeds.
    const std::optional<std::string> shown = problem_ ? problem_ : draft_.validationMessage();
    problemLabel_->setVisible(shown.has_value());
    if (shown && problemLabel_->text().toStdString() != *shown) {
        problemLabel_->setText(QString::fromStdString(*shown));
    }
    // The confirmation gives way to any problem, so the two are not shown together.
    savedLabel_->setVisible(!shown && saved_);
    save_->setEnabled(canSave());
}

} // namespace mirvak
