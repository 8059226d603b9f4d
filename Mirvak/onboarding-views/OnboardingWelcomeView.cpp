/*
 * Lays out a fixed list of symbol and caption pairs as columns in one row; the constructor walks
 * items() once, so an entry added there becomes another column with no other change.
 */
#include "Mirvak/onboarding-views/OnboardingWelcomeView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/onboarding-views/OnboardingLooks.h"
#include "Mirvak/onboarding-views/OnboardingSymbolBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mirvak {

const std::vector<std::pair<std::string, std::string>>& OnboardingWelcomeView::items() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::pair<std::string, std::string>> list = {
        {"video.badge.waveform", "Record meetings"},
        {"externaldrive", "Saved on this computer"},
        {"bookmark", "Find key moments"},
    };
    return list;
}

OnboardingWelcomeView::OnboardingWelcomeView(const Theme& theme, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(16);
    for (const auto& [symbol, caption] : items()) {
        auto* item = new QVBoxLayout;
        item->setSpacing(10);
        item->addWidget(new OnboardingSymbolBadge(theme, symbol, std::nullopt, 44, this), 0, Qt::AlignHCenter);
        QLabel* text = OnboardingLooks::wrappingLabel(QString::fromStdString(caption), this);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        text->setFont(textFont(font(), TextStyle::callout, QFont::Medium));
        item->addWidget(text);
        // Takes the spare height below the caption, so the badges stay level when one caption
        // wraps to more lines than its neighbours.
        item->addStretch(1);
        row->addLayout(item, 1);
    }
}

} // namespace mirvak
