#pragma once

#include "MirvakCore/processing/ProcessingPreferences.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mirvak {

class CatalogService;
class ProblemLabel;
class ProcessingCoordinator;
class ProcessingJobList;
class UserDefaults;

// The "Processing" tab of the settings: whether finished recordings are
// processed, the transcription engine and its tools, speakers, sentiment
// and summaries, the Live Insights switch, the queue's status and problem,
// "Check Queue Now" and the job list.
//
// There is no Save: toggles, pickers and the file chooser hand the whole
// changed settings to the coordinator at once. A text field hands its
// value over when its edit is finished (Return, the field losing focus, or
// the pane closing), one call per finished edit, so that a worker is not
// stopped and a queue scan planned for every keystroke. The pane keeps no
// copy of the settings; absent groups show their defaults and writing one
// field of such a group stores the whole group.
class ProcessingSettingsView : public QWidget {
    Q_OBJECT

public:
    // Asks for a file with a modal dialog titled `title`; none when
    // cancelled.
    using ChooseFile = std::function<std::optional<std::string>(QWidget* parent, const QString& title)>;

    // Without `chooseFile`, Qt's open dialog for one existing file.
    ProcessingSettingsView(ProcessingCoordinator& processing, CatalogService& catalogService, UserDefaults& defaults,
                           ChooseFile chooseFile = {}, QWidget* parent = nullptr);
    ~ProcessingSettingsView() override;

    // Reads the coordinator again (done by itself on each change).
    void refresh();

    // The option texts of the pickers, in their order.
    static QString engineText(TranscriptionEngine engine);
    static QString speakerModelText(DiarizationEngine engine);
    static QString summaryProviderText(SummaryProvider provider);

    ProcessingJobList* jobList() const { return jobs_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // A text setting of the preferences: how to read it and how to write it
    // into a copy.
    struct TextSetting {
        std::function<std::string(const ProcessingPreferences&)> read;
        std::function<void(ProcessingPreferences&, const std::string&)> write;
    };
    struct TextRow {
        QWidget* row;
        QLineEdit* field;
        TextSetting setting;
    };

    QWidget* pathRow(QWidget* parent, const QString& label, TextSetting setting);
    QWidget* textRow(QWidget* parent, const QString& label, const QString& prompt, TextSetting setting);
    void commit(TextRow& row);
    void commitAll();
    void change(const std::function<void(ProcessingPreferences&)>& edit);
    void scheduleRefresh();

    ProcessingCoordinator& processing_;
    CatalogService& catalogService_;
    UserDefaults& defaults_;
    ChooseFile chooseFile_;
    std::optional<std::size_t> listener_;
    bool refreshPending_ = false;

    std::vector<TextRow> textRows_;
    QCheckBox* enabled_ = nullptr;
    QComboBox* engine_ = nullptr;
    QWidget* onDeviceBlock_ = nullptr;
    QCheckBox* onDeviceLive_ = nullptr;
    QWidget* parakeetBlock_ = nullptr;
    QCheckBox* parakeetLive_ = nullptr;
    QWidget* whisperBlock_ = nullptr;
    QWidget* liveInsightsOnDevice_ = nullptr;
    QWidget* liveInsightsParakeet_ = nullptr;
    std::vector<QCheckBox*> opensLiveInsights_;
    QCheckBox* diarization_ = nullptr;
    QWidget* diarizationDetails_ = nullptr;
    QComboBox* speakerModel_ = nullptr;
    QWidget* speakerBuiltIn_ = nullptr;
    QWidget* speakerPython_ = nullptr;
    QCheckBox* sentiment_ = nullptr;
    QCheckBox* summary_ = nullptr;
    QComboBox* summaryProvider_ = nullptr;
    QWidget* summaryAI_ = nullptr;
    QLabel* summaryProviderName_ = nullptr;
    QLabel* summaryConsent_ = nullptr;
    QWidget* summaryLocal_ = nullptr;
    QLabel* statusSymbol_ = nullptr;
    QLabel* status_ = nullptr;
    ProblemLabel* problem_ = nullptr;
    QPushButton* checkQueue_ = nullptr;
    ProcessingJobList* jobs_ = nullptr;
};

} // namespace mirvak
