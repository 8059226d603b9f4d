#pragma once

#include <QDialog>

#include <string>

class QLabel;

namespace mirvak {

struct AppBuildInfo;

// The "About Mirvak" window: the application's icon and name, its version
// and build, and when it was built, centred; the build date in the long
// date and time style of the user's locale and time zone.
class AboutPanel : public QDialog {
    Q_OBJECT

public:
    explicit AboutPanel(const AppBuildInfo& info, QWidget* parent = nullptr);

    // "Version <version> (<build>)".
    static std::string versionLine(const AppBuildInfo& info);
    // "Built", a line break, then the date, or "Build date unavailable".
    // `locale` and `timeZone` empty: the user's own.
    static std::string credits(const AppBuildInfo& info, const std::string& locale = {},
                               const std::string& timeZone = {});

    QLabel* versionLabel() const { return version_; }
    QLabel* creditsLabel() const { return credits_; }

private:
    QLabel* version_ = nullptr;
    QLabel* credits_ = nullptr;
};

// Shows the About window of the running application and brings it to the
// front; a later call raises the same window.
void showAboutPanel();

} // namespace mirvak
