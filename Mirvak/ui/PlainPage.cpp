#include "Mirvak/ui/PlainPage.h"

#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/WallpaperBackground.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace mirvak {

QWidget* makePlainPage(const std::string& title, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName("plainPage");
    WallpaperBackground::apply(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 24, 28, 24);
    // The header above already names the page in bold; here the title stands
    // in the middle in the secondary text colour, as an empty page's would.
    auto* label = new QLabel(QString::fromStdString(title), page);
    label->setObjectName("plainPageTitle");
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = textFont(label->font(), TextStyle::title2);
    label->setFont(font);
    layout->addStretch(1);
    layout->addWidget(label);
    layout->addStretch(1);
    return page;
}

} // namespace mirvak
