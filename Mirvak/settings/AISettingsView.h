#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QFormLayout;

namespace mirvak {

class AISettingsModel;
class ProblemLabel;

// The "AI" pane of the settings window: the provider and its model, the
// local server's address and model, the cloud provider's key in the
// keyring, and a connection test. Redraws from its model on `changed()`;
// appearing asks the keyring, hiding applies the local server's fields and
// cancels a running test. Controls carry object names for tests.
class AISettingsView : public QWidget {
    Q_OBJECT

public:
    // `model` is owned by the view.
    explicit AISettingsView(AISettingsModel* model, QWidget* parent = nullptr);

    AISettingsModel& model() const { return *model_; }
    QComboBox* providerPicker() const { return provider_; }
    QComboBox* anthropicModelPicker() const { return anthropicModel_; }
    QLineEdit* localBaseURLField() const { return localBaseURL_; }
    QLineEdit* localModelField() const { return localModel_; }
    QGroupBox* keyGroup() const { return keyGroup_; }
    QLineEdit* keyField() const { return key_; }
    QPushButton* saveKeyButton() const { return saveKey_; }
    QPushButton* removeKeyButton() const { return removeKey_; }
    QWidget* keySavedLabel() const { return keySaved_; }
    QPushButton* testButton() const { return test_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* messageLabel() const { return message_; }
    ProblemLabel* problemLabel() const { return problem_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeProviderGroup(QWidget* parent);
    QWidget* makeKeyGroup(QWidget* parent);
    QWidget* makeConnectionGroup(QWidget* parent);
    void refresh();

    AISettingsModel* model_;
    QComboBox* provider_ = nullptr;
    QFormLayout* form_ = nullptr;
    QLabel* openAIModel_ = nullptr;
    QWidget* localServer_ = nullptr;
    QComboBox* anthropicModel_ = nullptr;
    QLineEdit* localBaseURL_ = nullptr;
    QLineEdit* localModel_ = nullptr;
    QLabel* privacy_ = nullptr;
    QLabel* retentionLink_ = nullptr;
    QGroupBox* keyGroup_ = nullptr;
    QLineEdit* key_ = nullptr;
    QPushButton* saveKey_ = nullptr;
    QPushButton* removeKey_ = nullptr;
    QWidget* keySaved_ = nullptr;
    QLabel* keyCaption_ = nullptr;
    QPushButton* test_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* connectionCaption_ = nullptr;
    QLabel* message_ = nullptr;
    ProblemLabel* problem_ = nullptr;
};

} // namespace mirvak
