#include "Mirvak/shell/AboutPanel.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/shell/ApplicationIcon.h"
#include "MirvakCore/platform/AppBuildInfo.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <unicode/datefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace mirvak {

namespace {

std::string longDateAndTime(Date date, const std::string& locale, const std::string& timeZone) {
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kLong, icu::DateFormat::kLong, chosen));
    if (!format) {
        return {};
    }
    if (!timeZone.empty()) {
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    }
    icu::UnicodeString text;
    format->format(date.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

std::string AboutPanel::versionLine(const AppBuildInfo& info) {
    return "Version " + info.version + " (" + info.build + ")";
}

std::string AboutPanel::credits(const AppBuildInfo& info, const std::string& locale, const std::string& timeZone) {
    std::string date = info.date ? longDateAndTime(*info.date, locale, timeZone) : std::string();
    return "Built\n" + (date.empty() ? std::string("Build date unavailable") : date);
}

AboutPanel::AboutPanel(const AppBuildInfo& info, QWidget* parent) : QDialog(parent) {
    setObjectName("aboutPanel");
    setWindowTitle("About Mirvak");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(8);

    auto* icon = new QLabel(this);
    icon->setPixmap(applicationIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* name = new QLabel("Mirvak", this);
    QFont bold = textFont(name->font(), TextStyle::title2, QFont::Bold);
    name->setFont(bold);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    version_ = new QLabel(QString::fromStdString(versionLine(info)), this);
    version_->setObjectName("aboutVersion");
    version_->setAlignment(Qt::AlignCenter);
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(version_);
    credits_ = new QLabel(QString::fromStdString(credits(info)), this);
    credits_->setObjectName("aboutCredits");
    credits_->setAlignment(Qt::AlignCenter);
    credits_->setTextFormat(Qt::PlainText);
    QFont small = textFont(credits_->font(), TextStyle::caption);
    credits_->setFont(small);
    credits_->setForegroundRole(QPalette::PlaceholderText);
    credits_->setMinimumWidth(240);
    column->addSpacing(4);
    column->addWidget(credits_);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void showAboutPanel() {
    // One window for the process, as the desktop's own About windows are.
    static QPointer<AboutPanel> panel;
    if (!panel) {
        panel = new AboutPanel(AppBuildInfo::current());
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
}

} // namespace mirvak
