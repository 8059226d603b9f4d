#pragma once

#include "Mirvak/onboarding/BrowserSetup.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QVBoxLayout;

namespace mirvak {

class RecorderStore;

// The guide beside the browser while the user adds the extension: the
// title, then one state (connected, preparing, failed, the store page's
// texts, or the four steps of loading the extension from the application's
// folder, each with a drawn example) and a footer to reopen the browser or
// return. It changes nothing itself but the guide step, the clipboard and
// its own `copied` mark; connecting and leaving go through the setup
// coordinator. It follows the coordinator and the recorder and rebuilds
// its column when what it shows changes (only on user actions and access
// checks). During a recording every control is disabled.
class BrowserConnectionGuideView : public QWidget {
    Q_OBJECT

public:
    enum class State { connected,
                       preparing,
                       failed,
                       store,
                       steps };

    // `activate` brings the application's main window to the front.
    BrowserConnectionGuideView(RecorderStore& store, Theme theme, std::function<void()> activate,
                               QWidget* parent = nullptr);

    static State state(bool connected, bool busy, BrowserSetup::Phase phase, bool usesUnpackedExtension);
    // "Connect Google Chrome".
    static std::string title(const std::string& browser);
    // "Developer mode is on →" …; nothing at the last step.
    static std::optional<std::string> forwardTitle(BrowserSetup::GuideStep step);
    static std::string stepCounter(BrowserSetup::GuideStep step);
    // The extension folder among the application's resources, when the
    // application has resources.
    static std::optional<std::filesystem::path> extensionFolder();

    State shownState() const { return shown_; }
    bool copied() const { return copied_; }
    void refresh();

private:
    void rebuild();
    void addSteps(QVBoxLayout* column);
    void changeStep(bool forward);
    void copyPath();
    void returnToApplication();
    void connectBrowser();

    RecorderStore& store_;
    Theme theme_;
    std::function<void()> activate_;
    State shown_ = State::steps;
    bool copied_ = false;
    QWidget* content_ = nullptr;
    // What the column was built from; a refresh with the same facts keeps it.
    std::string built_;
};

} // namespace mirvak
