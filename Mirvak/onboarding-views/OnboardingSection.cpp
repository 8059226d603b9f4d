/*
 * Stacks a title label above a card and puts the caller's widget inside that card, with no margins
 * of its own around it.
 */
#include "Mirvak/onboarding-views/OnboardingSection.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/onboarding-views/OnboardingCard.h"
#include "Mirvak/onboarding-views/OnboardingLooks.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mirvak {

OnboardingSection::OnboardingSection(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), card_(new OnboardingCard(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Plain text keeps a title containing markup characters from being read as rich text.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(textFont(font(), TextStyle::subheadline, QFont::DemiBold));
    title_->setContentsMargins(2, 0, 0, 0);
    setTextColor(title_, ColorRole::secondaryText);
    layout->addWidget(title_);
    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    // The card becomes the content's Qt parent and deletes it with itself; content must not be
    // null.
    content->setParent(card_);
    cardLayout->addWidget(content);
    layout->addWidget(card_);
}

QString OnboardingSection::title() const { return title_->text(); }

} // namespace mirvak
