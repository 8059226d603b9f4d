#pragma once

#include "MirvakCore/archive/library/manifest/CalendarProvider.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mirvak {

class CalendarCoordinator;
class LoadingSpinner;
class ProblemLabel;

// The sheet in which the user connects one Google or Microsoft calendar
// account: a label, the OAuth client id of the desktop application the
// user registered with the provider and, for Google, its optional secret.
// "Connect" hands them to the coordinator as typed; the sheet closes once
// the coordinator lists one account more, and otherwise stays open with
// the coordinator's problem. It stores nothing itself.
//
// When shown it fills the client id and secret from the configuration the
// provider was last connected with (a keyring read off the GUI thread; a
// failure is silent). "Cancel", Escape and every other end of the sheet
// abandon the connection in progress: the coordinator's connection id is
// cleared and the browser's wait ends as cancelled.
//
// Window-modal, 540 wide; GUI thread only.
class CalendarConnectionView : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 540;

    CalendarConnectionView(CalendarCoordinator& model, CalendarProvider provider, QWidget* parent = nullptr);
    ~CalendarConnectionView() override;

    CalendarProvider provider() const { return provider_; }
    QLineEdit* labelField() const { return label_; }
    QLineEdit* clientIDField() const { return clientID_; }
    // Null for Outlook, which shows the redirect address instead.
    QLineEdit* secretField() const { return secretField_; }
    QPushButton* connectButton() const { return connect_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The secret passed on: the field's for Google, the stored one for
    // Outlook.
    const QString& secret() const { return secret_; }
    // The stored configuration has been read (or its read failed).
    bool configurationLoaded() const { return loaded_; }

    static QString title(CalendarProvider provider);
    static constexpr const char* introText = "Register a desktop/native application with the provider first. "
                                             "Mirvak opens your browser and uses PKCE with a temporary loopback "
                                             "callback on this computer.";
    static constexpr const char* outlookHint = "Use a public client supporting personal and work/school accounts. "
                                               "Register http://localhost/calendar-oauth as its desktop redirect URI.";

    // Clears the coordinator's connection and ends the browser's wait;
    // harmless when nothing runs.
    void abandon();

protected:
    void done(int result) override;

private:
    void update();
    void startConnection();
    void loadConfiguration();

    CalendarCoordinator& model_;
    CalendarProvider provider_;
    QString secret_;
    bool loaded_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QLineEdit* label_;
    QLineEdit* clientID_;
    QLineEdit* secretField_ = nullptr;
    ProblemLabel* problem_;
    LoadingSpinner* spinner_;
    QPushButton* cancel_;
    QPushButton* connect_;
};

} // namespace mirvak
