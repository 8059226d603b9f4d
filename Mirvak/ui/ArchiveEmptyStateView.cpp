#include "Mirvak/ui/ArchiveEmptyStateView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/ThemeFollower.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

ArchiveEmptyStateView::ArchiveEmptyStateView(QWidget* parent) : QWidget(parent) {
    setObjectName("archiveEmptyState");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 32, 40, 32);
    column->setSpacing(10);
    column->addStretch(1);
    symbol_ = new QLabel(this);
    symbol_->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol_);
    title_ = new QLabel(this);
    title_->setObjectName("emptyStateTitle");
    title_->setAlignment(Qt::AlignCenter);
    QFont titleFont = textFont(title_->font(), TextStyle::title2, QFont::DemiBold);
    title_->setFont(titleFont);
    column->addWidget(title_);
    description_ = new QLabel(this);
    description_->setObjectName("emptyStateDescription");
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    description_->setFixedWidth(460);
    description_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(description_, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    action_ = new QPushButton(this);
    action_->setObjectName("emptyStateAction");
    column->addWidget(action_, 0, Qt::AlignHCenter);
    column->addStretch(2);
    connect(action_, &QPushButton::clicked, this, [this] {
        if (perform_) {
            perform_();
        }
    });
}

void ArchiveEmptyStateView::show(const std::string& symbol, const std::string& title, const std::string& description,
                                 const std::string& action, const std::string& actionSymbol, bool prominent,
                                 std::function<void()> perform) {
    // Tinted like the description: a symbolic icon theme draws its symbols
    // in a fixed dark grey that a dark window would swallow.
    symbol_->setVisible(SymbolIcon::showTinted(symbol_, symbol, 48, QPalette::PlaceholderText));
    title_->setText(QString::fromStdString(title));
    description_->setText(QString::fromStdString(description));
    // The column does not ask a wrapped label for its height at its width;
    // it is measured here.
    description_->setMinimumHeight(
        description_->fontMetrics()
            .boundingRect(QRect(0, 0, description_->width(), 1000), Qt::TextWordWrap, description_->text())
            .height());
    // A panel without an action shows no button.
    action_->setVisible(!action.empty());
    action_->setText(QString::fromStdString(action));
    action_->setIcon(SymbolIcon::icon(actionSymbol));
    action_->setDefault(prominent);
    setThemedStyleSheet(action_, prominent ? "QPushButton { background: palette(highlight); color: "
                                             "palette(highlighted-text); border-radius: 6px; padding: 6px 14px; }"
                                           : QString());
    perform_ = std::move(perform);
    QWidget::show();
}

} // namespace mirvak
