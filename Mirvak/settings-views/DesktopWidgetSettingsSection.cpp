#include "Mirvak/settings-views/DesktopWidgetSettingsSection.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/settings/SettingsPaneStyle.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace mirvak {

DesktopWidgetSettingsSection::DesktopWidgetSettingsSection(RecorderStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName("desktopWidgetSettings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* rows = nullptr;
    QWidget* box = settings_style::section("Desktop widget", this, rows);
    column->addWidget(box);

    titles_ = new QCheckBox("Show meeting titles in widgets", box);
    titles_->setObjectName("widgetShowMeetingTitles");
    connect(titles_, &QCheckBox::toggled, this, [this](bool on) {
        if (store_.widgetShowMeetingTitles() != on) {
            store_.setWidgetShowMeetingTitles(on);
        }
    });
    rows->addWidget(titles_);

    auto* caption = new QLabel("Titles are hidden by default. Revealed titles may be visible while sharing your "
                               "screen.",
                               box);
    caption->setWordWrap(true);
    QFont small = textFont(caption->font(), TextStyle::caption);
    caption->setFont(small);
    caption->setForegroundRole(QPalette::PlaceholderText);
    rows->addWidget(caption);

    problem_ = new QLabel(box);
    problem_->setObjectName("widgetProblem");
    problem_->setWordWrap(true);
    problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(problem_, ColorRole::failure);
    rows->addWidget(problem_);

    connect(&store_, &RecorderStore::changed, this, &DesktopWidgetSettingsSection::refresh);
    refresh();
}

void DesktopWidgetSettingsSection::refresh() {
    if (titles_->isChecked() != store_.widgetShowMeetingTitles()) {
        titles_->setChecked(store_.widgetShowMeetingTitles());
    }
    const auto& problem = store_.widgetProblem();
    problem_->setVisible(problem.has_value());
    problem_->setText(problem ? QString::fromStdString(*problem) : QString());
}

} // namespace mirvak
