/*
 * Builds the pane's widgets once in the constructor and afterwards only brings them in line with
 * the model. A click goes to the model, the model emits `changed()`, and `refresh()` copies the
 * model's state back into the widgets. The collection toggles are the exception: they are created
 * again when the ids or names differ from those shown. Two vectors, one of toggles and one of ids,
 * describe them by position and have to change together.
 */
#include "Mirvak/settings/IntegrationsSettingsView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/settings/IntegrationsSettingsModel.h"
#include "Mirvak/settings/SettingsPaneStyle.h"
#include "Mirvak/ui/ProblemLabel.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }
// A string view need not end in a null character, so the length is passed along.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Takes the family from the system's fixed-width font and only the size from the caption style, so
// paths and snippets match the captions in height.
QFont monospacedCaption(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(textFont(base, TextStyle::caption).pointSizeF());
    return font;
}

// The callers cast `layout()` back to `QVBoxLayout` with a `static_cast`, so the layout made here
// has to stay of that type.
QGroupBox* section(const QString& title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    return group;
}

} // namespace

IntegrationsSettingsView::IntegrationsSettingsView(IntegrationsSettingsModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("integrationsSettings");
    // Ownership goes through Qt's parent link, so the model has to live in the view's thread and
    // needs no delete here.
    model_->setParent(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Without this bar, anything wider than the view could not be scrolled to. That is why the
    // snippets wrap and the helper's path is shortened.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(18);
    column->addWidget(makeAccessSection(content));
    column->addWidget(makeClientsSection(content));
    column->addWidget(makeCollectionsSection(content));
    column->addStretch();
    scroll->setWidget(content);

    // The sections come first, because `refresh()` uses the widgets they create and looks up each
    // client row in `clients_`.
    connect(model_, &IntegrationsSettingsModel::changed, this, &IntegrationsSettingsView::refresh);
    refresh();
}

QWidget* IntegrationsSettingsView::makeAccessSection(QWidget* parent) {
    QGroupBox* group = section("MCP server", parent);
    auto* column = static_cast<QVBoxLayout*>(group->layout());
    access_ = new QCheckBox("Allow AI tools to read meetings", group);
    access_->setObjectName("allowAITools");
    // `clicked` is not emitted by `setChecked()`. With `toggled`, a redraw that changes the box
    // after a load would come back as an edit and write the file again.
    connect(access_, &QCheckBox::clicked, model_, &IntegrationsSettingsModel::setEnabled);
    column->addWidget(access_);
    column->addWidget(settings_style::caption(qt(integrations_settings::accessDescription), group));
    problem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", group);
    problem_->setObjectName("mcpProblem");
    problem_->setWrapping(true);
    problem_->setSelectable(true);
    column->addWidget(problem_);
    return group;
}

QWidget* IntegrationsSettingsView::makeClientsSection(QWidget* parent) {
    QGroupBox* group = section("Connect an app", parent);
    auto* column = static_cast<QVBoxLayout*>(group->layout());

    auto* helperRow = new QFormLayout;
    helperRow->setContentsMargins(0, 0, 0, 0);
    helper_ = new QLabel(group);
    helper_->setObjectName("helperPath");
    helper_->setFont(monospacedCaption(font()));
    helper_->setTextFormat(Qt::PlainText);
    helper_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label's text must not set its width. Otherwise a long path would hold the label wide,
    // and there would be nothing to shorten it to when the window shrinks.
    helper_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    helperRow->addRow("Helper", helper_);
    column->addLayout(helperRow);
    helperMissing_ = new ProblemLabel(qt(integrations_settings::helperMissing), "exclamationmark.triangle.fill", group);
    helperMissing_->setObjectName("helperMissing");
    helperMissing_->setWrapping(true);
    column->addWidget(helperMissing_);

    // Runs once, so the titles have to stay the same for the view's life; snippets may change. The
    // snippet labels stay empty here and get their text from `refresh()`.
    for (const integrations_settings::ClientRow& row : model_->clientRows()) {
        auto* box = new QWidget(group);
        auto* rowColumn = new QVBoxLayout(box);
        rowColumn->setContentsMargins(0, 2, 0, 2);
        rowColumn->setSpacing(6);
        auto* header = new QHBoxLayout;
        auto* title = new QLabel(qt(row.title), box);
        QFont headline = title->font();
        headline.setWeight(QFont::DemiBold);
        title->setFont(headline);
        title->setTextFormat(Qt::PlainText);
        header->addWidget(title);
        header->addStretch();
        auto* copy = new QPushButton("Copy", box);
        copy->setObjectName(qt("copy " + row.title));
        copy->setAccessibleName(qt("Copy " + row.title + " configuration"));
        // `row` refers to an element of a temporary vector that is gone after the loop, so the
        // handler keeps its own copy of the title.
        const std::string rowTitle = row.title;
        connect(copy, &QPushButton::clicked, this, [this, rowTitle] {
            // The snippet of the helper's place now, not when the pane was built.
            for (const integrations_settings::ClientRow& current : model_->clientRows()) {
                if (current.title == rowTitle) {
                    model_->copy(current);
                }
            }
        });
        header->addWidget(copy);
        rowColumn->addLayout(header);
        auto* snippet = new QLabel(box);
        snippet->setObjectName(qt("snippet " + row.title));
        snippet->setFont(monospacedCaption(font()));
        snippet->setTextFormat(Qt::PlainText);
        snippet->setWordWrap(true);
        snippet->setTextInteractionFlags(Qt::TextSelectableByMouse);
        snippet->setMargin(8);
        snippet->setAutoFillBackground(false);
        // Gray at 12 percent lets the color beneath show through, so the box stands out on light
        // and dark palettes alike.
        snippet->setStyleSheet("QLabel { background: rgba(128, 128, 128, 0.12); border-radius: 6px; }");
        rowColumn->addWidget(snippet);
        rowColumn->addWidget(settings_style::caption(qt(row.instruction), box));
        column->addWidget(box);
        clients_[row.title] = {copy, snippet};
    }
    column->addWidget(settings_style::caption(qt(integrations_settings::movedFooter), group));
    return group;
}

QWidget* IntegrationsSettingsView::makeCollectionsSection(QWidget* parent) {
    QGroupBox* group = section("Hide collections from AI tools", parent);
    // Box and layout are kept because the toggles are added later, below the caption, as the
    // model's collections arrive.
    collectionsBox_ = group;
    collectionsLayout_ = static_cast<QVBoxLayout*>(group->layout());
    noCollections_ = settings_style::caption(qt(integrations_settings::noCollections), group);
    noCollections_->setObjectName("noCollections");
    collectionsLayout_->addWidget(noCollections_);
    return group;
}

QPushButton* IntegrationsSettingsView::copyButton(const std::string& title) const {
    const auto found = clients_.find(title);
    return found == clients_.end() ? nullptr : found->second.copy;
}

// Relies on both vectors having the same length and order, which `rebuildCollections()` keeps.
QCheckBox* IntegrationsSettingsView::collectionToggle(const std::string& id) const {
    for (std::size_t index = 0; index < shownCollectionIDs_.size(); ++index) {
        if (shownCollectionIDs_[index] == id) {
            return collectionToggles_[index];
        }
    }
    return nullptr;
}

// Leaves the toggles alone when ids and names are unchanged. This matters beyond saving work: a
// click on a toggle leads through `setHidden()` and `changed()` back to here while that toggle is
// still emitting its signal, and deleting it then would destroy the sender. An edit does not touch
// the collections, so that path ends at the early return.
void IntegrationsSettingsView::rebuildCollections() {
    std::vector<std::string> ids;
    std::vector<std::string> names;
    for (const MeetingCollection& collection : model_->collections()) {
        ids.push_back(collection.id);
        names.push_back(collection.name);
    }
    bool same = ids == shownCollectionIDs_;
    // The index is valid for the toggles because equal ids mean equal lengths. Renaming "Work" to
    // "Sales" keeps the ids equal but fails here, so the toggles are made again.
    for (std::size_t index = 0; same && index < names.size(); ++index) {
        same = collectionToggles_[index]->text() == qt(names[index]);
    }
    if (same) {
        return;
    }
    // Deleting a widget also takes it out of its layout and drops its connections.
    for (QCheckBox* toggle : collectionToggles_) {
        delete toggle;
    }
    collectionToggles_.clear();
    for (const MeetingCollection& collection : model_->collections()) {
        auto* toggle = new QCheckBox(qt(collection.name), collectionsBox_);
        toggle->setObjectName(qt("hide " + collection.id));
        const std::string id = collection.id;
        connect(toggle, &QCheckBox::clicked, this, [this, id](bool hidden) { model_->setHidden(id, hidden); });
        collectionsLayout_->addWidget(toggle);
        collectionToggles_.push_back(toggle);
    }
    shownCollectionIDs_ = std::move(ids);
}

// Can run any number of times, as it only copies state from the model and triggers no edit.
void IntegrationsSettingsView::refresh() {
    const IntegrationsSettingsModel& model = *model_;
    access_->setChecked(model.settings().enabled);
    access_->setEnabled(model.editable());
    problem_->setVisible(model.problem().has_value());
    problem_->setText(qt(model.problem().value_or(std::string())));

    elideHelperPath();
    helperMissing_->setVisible(!model.helperAvailable());
    for (const integrations_settings::ClientRow& row : model.clientRows()) {
        // `at` throws for a title that had no row when the pane was built.
        const ClientWidgets& widgets = clients_.at(row.title);
        widgets.snippet->setText(qt(row.snippet));
        // The model remembers one title, so copying a second row turns the first button back to
        // "Copy".
        widgets.copy->setText(model.copied() == row.title ? "Copied" : "Copy");
    }

    // Has to come before the lines below, which read the toggles and ids by position.
    rebuildCollections();
    noCollections_->setVisible(collectionToggles_.empty());
    for (std::size_t index = 0; index < collectionToggles_.size(); ++index) {
        // A checked box means hidden, the reverse of the access toggle, where checked means
        // readable.
        collectionToggles_[index]->setChecked(model.isHidden(shownCollectionIDs_[index]));
        collectionToggles_[index]->setEnabled(model.editable());
    }
}

// Measures with at least 200 pixels, since the label can be very narrow before it is laid out: a
// width of 80 shortens the path to fit 200, a width of 640 to fit 640.
void IntegrationsSettingsView::elideHelperPath() {
    const QString path = QString::fromStdString(model_->helperPath().string());
    // Cut in the middle, so that the start of the path and the helper's
    // name stay readable; the whole path is in the tooltip and selectable
    // in the snippets.
    helper_->setText(helper_->fontMetrics().elidedText(path, Qt::ElideMiddle, std::max(helper_->width(), 200)));
    helper_->setToolTip(path);
}

void IntegrationsSettingsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elideHelperPath();
}

void IntegrationsSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored, and do not read the file again.
    if (!event->spontaneous()) {
        // The helper may have moved or appeared since the last showing.
        refresh();
        // The redraw above shows what is already known; the result of this read arrives later and
        // redraws through `changed()`.
        model_->load();
    }
}

} // namespace mirvak
