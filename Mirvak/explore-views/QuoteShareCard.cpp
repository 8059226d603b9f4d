/*
 * Lays out a quote as a fixed-width white card of labels and paints it into an image without
 * showing a window. image() builds a card and calls render(), which must settle the layout itself
 * because no show event does it. Sizes are in points throughout; only the image's pixel size and
 * the symbol's pixmap use the device scale.
 */
#include "Mirvak/explore-views/QuoteShareCard.h"

#include "Mirvak/explore-views/ExploreQuotesRules.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/Theme.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

constexpr int symbolSize = 34;
constexpr int textSize = 26;
constexpr int speakerSize = 15;
constexpr int meetingSize = 13;
constexpr int attributionSpacing = 2;

QFont systemFont(int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Sets the colour under both text roles of the label's own palette, so it does not depend on the
// desktop's.
QLabel* makeLabel(const std::string& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    // QLabel would otherwise guess the format, and a quote containing something like "<b>" could
    // be read as markup instead of shown as spoken.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
    return label;
}

// The light scheme's window colours with a white surface: the card reads
// the same pasted into a light document from a dark session.
QPalette lightPalette() {
    Theme light;
    light.scheme = Theme::Scheme::light;
    QPalette palette = light.windowPalette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    return palette;
}

} // namespace

// The labels read from quote_, not from the parameter, which has been moved from by the time the
// body runs.
QuoteShareCard::QuoteShareCard(ExploreQuote quote, const QColor& accent, QWidget* parent)
    : QWidget(parent), quote_(std::move(quote)), accent_(accent) {
    setObjectName("quoteShareCard");
    setPalette(lightPalette());
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);

    symbol_ = new QLabel(this);
    const QPixmap mark = SymbolIcon::tinted("quote.opening", symbolSize, scale, accent_);
    if (mark.isNull()) {
        // A theme without the symbol: the mark itself, in the same colour.
        symbol_->setText(QString::fromUtf8("\xE2\x80\x9C"));
        symbol_->setFont(systemFont(symbolSize));
        QPalette palette = symbol_->palette();
        palette.setColor(QPalette::WindowText, accent_);
        symbol_->setPalette(palette);
    } else {
        symbol_->setPixmap(mark);
    }
    stack->addWidget(symbol_, 0, Qt::AlignLeft);

    text_ = makeLabel(quote_.moment.text, serifFont(textSize), Qt::black, this);
    text_->setWordWrap(true);
    stack->addWidget(text_);

    auto* attribution = new QVBoxLayout;
    attribution->setContentsMargins(0, 0, 0, 0);
    attribution->setSpacing(attributionSpacing);
    speaker_ = makeLabel(quote_.moment.speaker.value_or(std::string()), systemFont(speakerSize, QFont::DemiBold),
                         Qt::black, this);
    // An empty line keeps its height, as the speaker's line does with one.
    speaker_->setMinimumHeight(QFontMetrics(speaker_->font()).height());
    attribution->addWidget(speaker_);
    meeting_ = makeLabel(ExploreQuotesRules::shareDateLine(quote_), systemFont(meetingSize),
                         Theme::toQColor(Theme().named(Theme::Named::gray)), this);
    meeting_->setWordWrap(true);
    attribution->addWidget(meeting_);
    stack->addLayout(attribution);

    // With the width fixed, wrapped text has 640 - 2 * 36 = 568 points per line, and the height
    // follows from that.
    setFixedWidth(cardWidth);
}

// The steps depend on their order: polishing settles fonts and styles, the first activation makes
// the layout current, the height is taken for the card's width, and the second activation places
// the labels in the final size. A card 300 points high gives an image of 1280 by 600 pixels.
QImage QuoteShareCard::render() {
    ensurePolished();
    layout()->activate();
    const int height = layout()->heightForWidth(cardWidth);
    // heightForWidth() returns -1 for a layout whose height does not depend on its width; the
    // lower bound of 1 keeps the size valid.
    setFixedSize(cardWidth, std::max(height, 1));
    layout()->activate();
    QImage picture(cardWidth * scale, this->height() * scale, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        return picture;
    }
    // Set before painting, so that the card draws in points and fills the larger image.
    picture.setDevicePixelRatio(scale);
    // A new QImage has undefined pixels, and DrawChildren alone does not ask for the window
    // background.
    picture.fill(Qt::white);
    // Qualified because this class's own render() hides the inherited overloads.
    QWidget::render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

QImage QuoteShareCard::image(const ExploreQuote& quote, const QColor& accent) {
    QuoteShareCard card(quote, accent);
    return card.render();
}

QFont QuoteShareCard::serifFont(int pixels) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setFamilies({QStringLiteral("serif")});
    // The hint guides the font matching if the family name finds nothing.
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(pixels);
    return font;
}

void QuoteShareCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

} // namespace mirvak
