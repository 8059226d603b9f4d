/*
 * Shows one stored flag as a checkbox above three wrapped explanations, reading the flag once at
 * construction and writing it on each toggle.
 */
#include "Mirvak/processing-views/SpeakerSettingsView.h"

#include "Mirvak/settings/SettingsPaneStyle.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace mirvak {

SpeakerSettingsView::SpeakerSettingsView(UserDefaults& defaults, QWidget* parent)
    : QGroupBox(QString::fromUtf8("Speaker tags \u00b7 Experimental"), parent), defaults_(defaults),
      toggle_(new QCheckBox(tr("Collect speaker tags in Google Meet"), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    // Set before the connect below, so showing the stored value, or true when the key is absent,
    // writes nothing back.
    toggle_->setChecked(defaults_.boolean(key).value_or(true));
    column->addWidget(toggle_);
    for (const char* text :
         {"Speaker tags are collected during Meet recordings and applied to finished transcripts. Set up the browser "
          "bridge in Detection settings and check that the Mirvak extension is connected.",
          "Availability depends on your Meet layout. Missing or ambiguous speaker activity leaves names unknown. You "
          "can correct a speaker in the transcript.",
          "Zoom speaker tags are planned for a later update."}) {
        column->addWidget(settings_style::secondary(tr(text), this));
    }
    // With this view as the context object the connection ends when the view is destroyed, so the
    // lambda cannot run on a dead view.
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { defaults_.setBoolean(key, on); });
}

} // namespace mirvak
