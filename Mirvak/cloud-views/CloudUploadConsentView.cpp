/*
 * Lays out the consent dialog from the texts made for its request and turns the user's answer into
 * one of two endings. "Upload copy" runs the approval callback and accepts; "Cancel" and Escape
 * reject without calling it. Everything is built in the constructor and not updated afterwards.
 */
#include "Mirvak/cloud-views/CloudUploadConsentView.h"

#include "Mirvak/cloud-views/CloudUploadConsentTexts.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <utility>

namespace mirvak {

namespace {

// A paragraph of plain text (a title may hold anything) across the sheet.
QLabel* paragraph(const std::string& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // 48 is the sheet's left and right margins of 24 each, leaving 452 for the text. With the
    // width fixed, the wrapped height is known and the sheet can size itself to it.
    label->setFixedWidth(CloudUploadConsentView::sheetWidth - 48);
    return label;
}

} // namespace

CloudUploadConsentView::CloudUploadConsentView(CloudUploadRequest request, std::function<void()> approve,
                                               QWidget* parent)
    : QDialog(parent), request_(std::move(request)), approve_(std::move(approve)) {
    setObjectName("cloudUploadConsent");
    // Reads the member, not the parameter, which was moved from in the initializer list.
    const CloudUploadConsentTexts texts = CloudUploadConsentTexts::of(request_);
    setWindowTitle(QString::fromStdString(texts.title));
    setAccessibleName(QString::fromStdString(texts.title));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // As wide as the sheet, as tall as its text.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* heading = new QWidget(this);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(8);
    title_ = new QLabel(QString::fromStdString(texts.title), heading);
    title_->setObjectName("cloudUploadConsentTitle");
    title_->setTextFormat(Qt::PlainText);
    // Set before the symbol is made, because the symbol's size is measured from this font.
    title_->setFont(textFont(title_->font(), TextStyle::title2, QFont::Bold));
    auto* symbol = new QLabel(heading);
    symbol->setObjectName("cloudUploadConsentSymbol");
    const int side = QFontMetrics(title_->font()).height();
    // Drawn at the heading's line height for the screen's pixel ratio. The colour is taken from
    // the palette once, so a later palette change does not recolour it.
    symbol->setPixmap(SymbolIcon::tinted("icloud.and.arrow.up", side, devicePixelRatioF(),
                                         roleColor(palette(), ColorRole::primaryText)));
    headingRow->addWidget(symbol);
    headingRow->addWidget(title_, 1);
    column->addWidget(heading);

    column->addWidget(paragraph(texts.contents, "cloudUploadConsentContents", this));
    column->addWidget(paragraph(texts.encryption, "cloudUploadConsentEncryption", this));
    column->addWidget(paragraph(texts.destinationNote, "cloudUploadConsentDestination", this));
    QLabel* permission = paragraph(texts.permission, "cloudUploadConsentPermission", this);
    permission->setFont(textFont(permission->font(), TextStyle::callout));
    setTextColor(permission, ColorRole::secondaryText);
    column->addWidget(permission);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cloudUploadConsentCancel");
    // Push buttons in a dialog are auto-default, so a focused "Cancel" would take over the Return
    // key. Switching that off leaves Return with "Upload copy"; Space still presses "Cancel" when
    // it has focus.
    cancel_->setAutoDefault(false);
    // Escape rejects the dialog, as "Cancel" does.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    upload_ = new QPushButton("Upload copy", this);
    upload_->setObjectName("cloudUploadConsentUpload");
    upload_->setDefault(true);
    connect(upload_, &QPushButton::clicked, this, [this] {
        // The callback runs while the dialog is still open and must not delete it, since accept()
        // follows. With an empty callback the button just closes the sheet.
        if (approve_) {
            approve_();
        }
        accept();
    });
    buttons->addWidget(upload_);
    column->addLayout(buttons);
}

} // namespace mirvak
