#pragma once

#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mirvak {

class IntegrationsSettingsModel;
class ProblemLabel;

// The "Integrations" pane of the settings window: AI tools' read access to
// the library over MCP, the configuration each client needs with a Copy
// button, and the collections hidden from AI tools. Redraws from its model
// on `changed()`; each showing reads the settings file again.
class IntegrationsSettingsView : public QWidget {
    Q_OBJECT

public:
    // `model` is owned by the view.
    explicit IntegrationsSettingsView(IntegrationsSettingsModel* model, QWidget* parent = nullptr);

    IntegrationsSettingsModel& model() const { return *model_; }
    QCheckBox* accessToggle() const { return access_; }
    ProblemLabel* problemLabel() const { return problem_; }
    QLabel* helperLabel() const { return helper_; }
    ProblemLabel* helperMissingLabel() const { return helperMissing_; }
    // The Copy button of a client row, by its title.
    QPushButton* copyButton(const std::string& title) const;
    // The toggle of a collection, by its id (the first when ids repeat).
    QCheckBox* collectionToggle(const std::string& id) const;
    QLabel* noCollectionsLabel() const { return noCollections_; }
    const std::vector<QCheckBox*>& collectionToggles() const { return collectionToggles_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeAccessSection(QWidget* parent);
    QWidget* makeClientsSection(QWidget* parent);
    QWidget* makeCollectionsSection(QWidget* parent);
    void rebuildCollections();
    void refresh();
    void elideHelperPath();

    IntegrationsSettingsModel* model_;
    QCheckBox* access_ = nullptr;
    ProblemLabel* problem_ = nullptr;
    QLabel* helper_ = nullptr;
    ProblemLabel* helperMissing_ = nullptr;
    struct ClientWidgets {
        QPushButton* copy = nullptr;
        QLabel* snippet = nullptr;
    };
    std::map<std::string, ClientWidgets> clients_;
    QWidget* collectionsBox_ = nullptr;
    QVBoxLayout* collectionsLayout_ = nullptr;
    QLabel* noCollections_ = nullptr;
    std::vector<QCheckBox*> collectionToggles_;
    std::vector<std::string> shownCollectionIDs_;
};

} // namespace mirvak
