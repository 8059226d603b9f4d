#pragma once

#include "Mirvak/assistant/LiveAssistantConsentRequest.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace mirvak {

class LiveAssistantAnswerView;
class LiveAssistantPanelModel;
class QuickActionsArea;

// "Ask about this call": the question field, the quick actions, the answer
// language, live translation and the answers of the session, with the
// consent dialog. Owns nothing but its widgets; everything shown comes from
// the model, and every control writes a model value or calls a model
// operation. With a header and a tinted background inside the recording
// workspace; without both in the floating window. GUI thread only.
class LiveAssistantPanel : public QWidget {
    Q_OBJECT
public:
    LiveAssistantPanel(LiveAssistantPanelModel& model, bool showsHeader, QWidget* parent = nullptr);
    ~LiveAssistantPanel() override;

    // The consent dialog while one is up.
    QMessageBox* consentDialog() const { return consentDialog_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshAnswers();
    void refreshConsent();
    void syncWhenFolderChanged();
    void submitFromField();

    QPointer<LiveAssistantPanelModel> model_;
    bool showsHeader_ = false;
    std::optional<std::optional<std::filesystem::path>> syncedFolder_;

    QLabel* headerProvider_ = nullptr;
    QLabel* notice_ = nullptr;
    QuickActionsArea* quickActions_ = nullptr;
    QComboBox* minutes_ = nullptr;
    QPlainTextEdit* question_ = nullptr;
    QPushButton* ask_ = nullptr;
    QPushButton* stop_ = nullptr;
    QComboBox* language_ = nullptr;
    QWidget* problem_ = nullptr;
    QLabel* problemText_ = nullptr;
    QWidget* translationRow_ = nullptr;
    QCheckBox* translationSwitch_ = nullptr;
    QComboBox* translationLanguage_ = nullptr;
    QLabel* translationNote_ = nullptr;
    QVBoxLayout* answers_ = nullptr;
    std::vector<LiveAssistantAnswerView*> answerViews_;
    std::vector<QWidget*> dividers_;
    QPointer<QMessageBox> consentDialog_;
    std::optional<Uuid> shownConsent_;
    bool refreshing_ = false;
};

} // namespace mirvak
