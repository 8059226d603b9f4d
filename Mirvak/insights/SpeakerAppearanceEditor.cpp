/*
 * Builds a popup form for one speaker's name and avatar and turns its widgets back into an
 * appearance value on request. The constructor fills the fields from the stored values; Save or
 * Return in the name field emits `saveRequested`, upon which the owner can read `entered` and
 * block repeats with `setSaving`. `openBelow` sizes, places and shows the popup. Hiding it, by
 * whatever route, emits `closed`.
 */
#include "Mirvak/insights/SpeakerAppearanceEditor.h"

#include "Mirvak/insights/SpeakerReviewRules.h"
#include "Mirvak/ui/ReviewSection.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace mirvak {

namespace {

using Rules = SpeakerReviewRules;

} // namespace

// The profile's id is copied, so the popup does not depend on the profile object afterwards. As a
// `Qt::Popup` window it also closes when the user clicks outside it.
SpeakerAppearanceEditor::SpeakerAppearanceEditor(const MeetingSpeakerProfile& profile,
                                                 const SpeakerProfileAppearance& stored, QWidget* parent)
    : QFrame(parent, Qt::Popup), profileID_(profile.id) {
    setObjectName("speakerAppearanceEditor");
    setAccessibleName(Rules::editorHeading);
    setFixedWidth(popupWidth);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(12);

    auto* heading = new QLabel(Rules::editorHeading, this);
    heading->setObjectName("speakerEditorHeading");
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(textFont(heading->font(), TextStyle::headline));
    rows->addWidget(heading);

    name_ = new QLineEdit(this);
    name_->setObjectName("speakerEditorName");
    // The transcript's name is only a placeholder: leaving the field blank yields an empty name,
    // not a copy of the transcript's name.
    name_->setPlaceholderText(QString::fromStdString(profile.name));
    name_->setText(QString::fromStdString(stored.name));
    name_->setAccessibleName("Name");
    rows->addWidget(name_);

    auto* picker = new QWidget(this);
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    auto* avatarLabel = new QLabel(Rules::avatarLabel, picker);
    avatarLabel->setTextFormat(Qt::PlainText);
    avatar_ = new QComboBox(picker);
    avatar_->setObjectName("speakerEditorAvatar");
    avatar_->setAccessibleName(Rules::avatarLabel);
    avatarLabel->setBuddy(avatar_);
    // Initials sits at index 0 with an empty value, which is how "no symbol" is stored.
    avatar_->addItem(Rules::initialsOption, QString());
    for (const std::string& symbol : SpeakerProfileAppearance::symbols()) {
        // An empty symbol already has its entry as Initials; adding it would give two items with
        // the same value.
        if (symbol.empty()) {
            continue;
        }
        // The icon is what the user picks; the symbol's name is kept as the
        // item's value and read out by assistive technology.
        const QString name = QString::fromStdString(symbol);
        avatar_->addItem(SymbolIcon::icon(symbol), QString(), name);
        // The item has no visible text, so its name is set in these roles; `count() - 1` is the
        // item just added.
        avatar_->setItemData(avatar_->count() - 1, name, Qt::AccessibleTextRole);
        avatar_->setItemData(avatar_->count() - 1, name, Qt::ToolTipRole);
    }
    // `findData` gives -1 for a stored symbol the table does not list. The picker then shows
    // Initials, and saving from that state reports an empty symbol.
    const int chosen = avatar_->findData(QString::fromStdString(stored.symbol));
    avatar_->setCurrentIndex(chosen >= 0 ? chosen : 0);
    pickerRow->addWidget(avatarLabel);
    pickerRow->addWidget(avatar_, 1);
    rows->addWidget(picker);

    auto* note = new QLabel(Rules::editorNote, this);
    note->setObjectName("speakerEditorNote");
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(textFont(note->font(), TextStyle::caption));
    note->setForegroundRole(QPalette::PlaceholderText);
    rows->addWidget(note);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new QPushButton(Rules::cancelTitle, this);
    cancel_->setObjectName("speakerEditorCancel");
    cancel_->setToolTip("Close without saving");
    save_ = new QPushButton(Rules::saveTitle, this);
    save_->setObjectName("speakerEditorSave");
    save_->setToolTip("Save this name and avatar for this meeting");
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    rows->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
    connect(save_, &QPushButton::clicked, this, &SpeakerAppearanceEditor::saveRequested);
    // Qt's default button handling works within dialogs and this is a plain frame, so Return is
    // connected by hand. Emitting directly bypasses the button, hence the check that keeps Return
    // from starting a second save while one runs.
    connect(name_, &QLineEdit::returnPressed, this, [this] {
        if (save_->isEnabled()) {
            emit saveRequested();
        }
    });
}

SpeakerProfileAppearance SpeakerAppearanceEditor::entered() const {
    return SpeakerProfileAppearance{name_->text().toStdString(), avatar_->currentData().toString().toStdString()};
}

// Only Save is blocked; Cancel and the fields stay usable during a save.
void SpeakerAppearanceEditor::setSaving(bool saving) { save_->setEnabled(!saving); }

void SpeakerAppearanceEditor::openBelow(QWidget* anchor) {
    // The height is needed below to decide whether the popup fits, so the layout must settle
    // first.
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    // Kept on the anchor's screen.
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // On a screen spanning x 0 to 1919, an anchor at 1800 is pulled back to 1619. The left
        // edge is applied last, so it wins when the screen is narrower than the popup.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() - popupWidth)));
        if (at.y() + height() > area.bottom()) {
            // Flips above the anchor with the same 4 px gap: with the screen's bottom at 1039, a
            // 200 px popup below a 30 px anchor at y 1000 would reach 1234, so it moves to 796.
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
        }
    }
    move(at);
    show();
    name_->setFocus();
}

void SpeakerAppearanceEditor::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // Emitted here rather than from Cancel, so that a click outside and a close by the owner are
    // reported too.
    emit closed();
}

void SpeakerAppearanceEditor::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ReviewSection::cardStroke(palette()), 1));
    painter.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path, so the half pixel inset keeps the whole stroke inside the
    // widget: at 300 px wide it runs from 0.5 to 299.5.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace mirvak
