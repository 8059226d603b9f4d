#include "Mirvak/settings-views/GeneralSettingsView.h"

#include "Mirvak/cloud-views/CloudStorageSettingsSection.h"

#include "Mirvak/ui/Announcement.h"
#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/ThemeFollower.h"

#include "Mirvak/settings/LoginItemController.h"
#include "Mirvak/settings-views/DesktopWidgetSettingsSection.h"
#include "Mirvak/search-views/DesktopSearchSettingsSection.h"
#include "Mirvak/settings/ApplicationSettings.h"
#include "Mirvak/settings-views/MirvakUpdateSettings.h"
#include "Mirvak/onboarding-views/PermissionSettingsView.h"
#include "Mirvak/processing-views/FileManagerReveal.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/MicrophonePicker.h"
#include "Mirvak/recording/RecordingOptionsView.h"
#include "Mirvak/settings/SettingsPaneStyle.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/UserToggle.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    setTextStyle(label, TextStyle::caption);
    setTextColor(label, ColorRole::secondaryText);
    return label;
}

} // namespace

// --- Swatches ----------------------------------------------------------------------

ThemeSwatch::ThemeSwatch(Theme::Selection selection, QWidget* parent) : QAbstractButton(parent), selection_(selection) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QString::fromUtf8(Theme::label(selection).data(), Theme::label(selection).size()) + " theme");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThemeSwatch::setLook(Theme::Scheme scheme, bool increasedContrast, bool current) {
    scheme_ = scheme;
    increasedContrast_ = increasedContrast;
    current_ = current;
    setCheckable(true);
    setChecked(current); // the selected trait
    update();
}

QSize ThemeSwatch::sizeHint() const { return {130, fontMetrics().height() + 16 + 4}; }

void ThemeSwatch::paintEvent(QPaintEvent*) {
    const Theme theme{selection_, scheme_, increasedContrast_};
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(background, Theme::toQColor(theme.accent(), theme.accentWashOpacity()));
    const QRect inner = rect().adjusted(8, 8, -8, -8);
    int x = inner.left();
    const int middle = inner.center().y();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::toQColor(theme.accent()));
    painter.drawEllipse(QRectF(x, middle - 8, 16, 16));
    x += 16 + 8;
    painter.setBrush(Theme::toQColor(theme.paletteColor(1)));
    painter.drawEllipse(QRectF(x, middle - 5, 10, 10));
    x += 10 + 8;
    QFont font = textFont(this->font(), TextStyle::caption);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    const std::string_view label = Theme::label(selection_);
    painter.drawText(QRect(x, inner.top(), inner.right() - x - 20, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    if (current_) {
        QPen pen(Theme::toQColor(theme.accent()), 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF end(inner.right() - 2, middle);
        QPainterPath check;
        check.moveTo(end.x() - 11, middle);
        check.lineTo(end.x() - 7, middle + 4);
        check.lineTo(end.x(), middle - 5);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
}

// --- Theme section -----------------------------------------------------------------

ThemeSettingsSection::ThemeSettingsSection(ApplicationSettings& settings, Theme::Scheme scheme, bool increasedContrast,
                                           QWidget* parent)
    : QWidget(parent), settings_(settings), scheme_(scheme), increasedContrast_(increasedContrast) {
    setObjectName("themeSettingsSection");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* boxColumn = nullptr;
    QWidget* box = settings_style::section("Color theme", this, boxColumn);
    column->addWidget(box);
    boxColumn->setSpacing(10);
    auto* form = new QFormLayout;
    picker_ = new QComboBox(box);
    picker_->setObjectName("themePicker");
    for (Theme::Selection selection : Theme::selections) {
        const std::string_view label = Theme::label(selection);
        const std::string_view raw = Theme::rawValue(selection);
        picker_->addItem(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())),
                         QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
    }
    form->addRow("Theme", picker_);
    boxColumn->addLayout(form);
    grid_ = new QWidget(box);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setVerticalSpacing(10);
    gridLayout_->setHorizontalSpacing(10);
    for (Theme::Selection selection : Theme::selections) {
        auto* swatch = new ThemeSwatch(selection, grid_);
        CheckableButtonAccessible::install(swatch);
        connect(swatch, &QAbstractButton::clicked, this,
                [this, selection] { settings_.setThemeSelection(selection); });
        swatches_.push_back(swatch);
    }
    boxColumn->addWidget(grid_);
    boxColumn->addWidget(caption("Applies immediately to every window. Themes adapt to light, dark and Increase "
                                 "Contrast; recording indicators remain red.",
                                 box));
    // A screen reader speaks no value a closed combo box takes from Down
    // or Up (this Qt's bridge tells it as a renaming, which readers ignore
    // for a combo box, and offers no selection to read it from): the
    // theme chosen is told as a notice beside the box, where the focus
    // stays. A choice from the open list is spoken as its entry takes the
    // focus.
    auto* chosenNotice = new QWidget(picker_);
    chosenNotice->setObjectName("themePickerChosen");
    chosenNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
    chosenNotice->setFocusPolicy(Qt::NoFocus);
    connect(picker_, &QComboBox::activated, this, [this, chosenNotice](int index) {
        if (picker_->hasFocus() && !picker_->view()->isVisible()) {
            Announcement::announce(chosenNotice, picker_->itemText(index));
        }
        if (auto selection = Theme::parse(picker_->itemData(index).toString().toStdString())) {
            settings_.setThemeSelection(*selection);
        }
    });
    connect(&settings_, &ApplicationSettings::changed, this, [this](const QString& key) {
        if (key == ApplicationSettings::themeKey) {
            refresh();
        }
    });
    layOutSwatches();
    // The swatches show each theme in the scheme the window shows now.
    followTheme(this, ThemedAspect::look, [this](const Theme& shown) {
        scheme_ = shown.scheme;
        // High Contrast raises the contrast by itself: the palette cannot
        // tell whether the desktop asks for it too.
        if (shown.selection != Theme::Selection::highContrast) {
            increasedContrast_ = shown.increasedContrast;
        }
        refresh();
    });
}

ThemeSwatch* ThemeSettingsSection::swatch(Theme::Selection selection) const {
    for (ThemeSwatch* swatch : swatches_) {
        if (swatch->selection() == selection) {
            return swatch;
        }
    }
    return nullptr;
}

int ThemeSettingsSection::swatchColumns(int width, int spacing) {
    return settings_style::adaptiveColumns(width, 130, spacing);
}

void ThemeSettingsSection::refresh() {
    const Theme::Selection current = settings_.themeSelection();
    for (int i = 0; i < picker_->count(); ++i) {
        if (Theme::parse(picker_->itemData(i).toString().toStdString()) == current) {
            picker_->setCurrentIndex(i);
        }
    }
    for (ThemeSwatch* swatch : swatches_) {
        swatch->setLook(scheme_, increasedContrast_, swatch->selection() == current);
    }
}

void ThemeSettingsSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutSwatches();
}

void ThemeSettingsSection::layOutSwatches() {
    const int width = grid_->width() > 0 ? grid_->width() : 640;
    const int columns = swatchColumns(width, gridLayout_->horizontalSpacing());
    if (columns == columns_) {
        return;
    }
    columns_ = columns;
    for (ThemeSwatch* swatch : swatches_) {
        gridLayout_->removeWidget(swatch);
    }
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        gridLayout_->addWidget(swatches_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
    // The grid keeps the rows of an earlier, narrower layout in its
    // hints; its height is that of the rows it has now.
    const int rows = (static_cast<int>(swatches_.size()) + columns - 1) / columns;
    const int rowHeight = swatches_.empty() ? 0 : swatches_.front()->sizeHint().height();
    grid_->setFixedHeight(rows * rowHeight + std::max(0, rows - 1) * gridLayout_->verticalSpacing());
}

// --- Start at login ----------------------------------------------------------------

StartAtLoginToggle::StartAtLoginToggle(LoginItemController& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("startAtLogin");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString explanation = "Open Mirvak automatically when you log in to this computer.";
    toggle_ = new QCheckBox("Start at Login", this);
    toggle_->setObjectName("startAtLoginToggle");
    toggle_->setToolTip(explanation);
    column->addWidget(toggle_);
    column->addWidget(caption(explanation, this));

    // Kept for a desktop that asks the user to approve the entry; none does
    // today, so these rows stay hidden.
    approval_ = new QWidget(this);
    auto* approvalColumn = new QVBoxLayout(approval_);
    approvalColumn->setContentsMargins(0, 0, 0, 0);
    approvalColumn->addWidget(
        caption("Approval required. Allow Mirvak in the startup applications of your desktop’s settings to start it "
                "at login.",
                approval_));
    auto* buttons = new QHBoxLayout;
    openLoginItems_ = new QPushButton(SymbolIcon::icon("gear"), "Open Login Items Settings", approval_);
    cancelStart_ = new QPushButton("Cancel Start at Login", approval_);
    buttons->addWidget(openLoginItems_);
    buttons->addWidget(cancelStart_);
    buttons->addStretch();
    approvalColumn->addLayout(buttons);
    column->addWidget(approval_);
    connect(cancelStart_, &QPushButton::clicked, this, [this] { model_.setEnabled(false); });

    problem_ = new QLabel(this);
    problem_->setObjectName("startAtLoginProblem");
    problem_->setWordWrap(true);
    problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(problem_, ColorRole::failure);
    column->addWidget(problem_);

    onUserToggled(toggle_, this, [this](bool on) {
        model_.setEnabled(on);
        refresh();
    });
    model_.changed = [this] { refresh(); };
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            model_.refresh();
            refresh();
        }
    });
    refresh();
}

StartAtLoginToggle::~StartAtLoginToggle() { model_.changed = nullptr; }

void StartAtLoginToggle::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.refresh();
    refresh();
}

void StartAtLoginToggle::refresh() {
    const LoginItemStatus status = model_.status();
    setCheckedQuietly(toggle_, status == LoginItemStatus::enabled);
    toggle_->setEnabled(!model_.isUpdating() && status != LoginItemStatus::requiresApproval);
    approval_->setVisible(status == LoginItemStatus::requiresApproval);
    openLoginItems_->setEnabled(!model_.isUpdating());
    cancelStart_->setEnabled(!model_.isUpdating());
    problem_->setVisible(model_.problem().has_value());
    problem_->setText(model_.problem() ? QString("⚠ ") + QString::fromStdString(*model_.problem()) : QString());
}

// --- General pane --------------------------------------------------------------------

GeneralSettingsView::GeneralSettingsView(ApplicationSettings& settings, RecorderStore& store, Theme theme,
                                         QWidget* parent)
    : GeneralSettingsView(settings, store.loginItem(), &store, theme, parent) {}

GeneralSettingsView::GeneralSettingsView(ApplicationSettings& settings, LoginItemController& loginItem, Theme theme,
                                         QWidget* parent)
    : GeneralSettingsView(settings, loginItem, nullptr, theme, parent) {}

GeneralSettingsView::GeneralSettingsView(ApplicationSettings& settings, LoginItemController& loginItem,
                                         RecorderStore* store, Theme theme, QWidget* parent)
    : QWidget(parent), settings_(settings), store_(store) {
    setObjectName("generalSettings");
    QVBoxLayout* column = settings_style::scrollingColumn(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(22);
    auto addSection = [this, column](const QString& title) {
        QVBoxLayout* rows = nullptr;
        column->addWidget(settings_style::section(title, column->parentWidget(), rows));
        titles_.push_back(title);
        return rows;
    };
    QWidget* content = column->parentWidget();

    themeSection_ = new ThemeSettingsSection(settings_, theme.scheme, theme.increasedContrast, content);
    column->addWidget(themeSection_);
    titles_.push_back("Color theme");

    if (store_) {
        updates_ = new MirvakUpdateSettings(store_->updates(), content);
        addSection("Updates")->addWidget(updates_);
    }

    startAtLogin_ = new StartAtLoginToggle(loginItem, content);
    addSection("Startup")->addWidget(startAtLogin_);

    QVBoxLayout* trayRows = addSection("System Tray");
    menuBar_ = new QCheckBox("Show Mirvak in the system tray", content);
    menuBar_->setObjectName("showsMenuBarExtra");
    menuBar_->setChecked(settings_.showsMenuBarExtra());
    connect(menuBar_, &QCheckBox::toggled, this, [this](bool on) { settings_.setShowsMenuBarExtra(on); });
    connect(&settings_, &ApplicationSettings::changed, this, [this](const QString& key) {
        if (key == ApplicationSettings::showsMenuBarExtraKey) {
            menuBar_->setChecked(settings_.showsMenuBarExtra());
        }
    });
    trayRows->addWidget(menuBar_);
    trayRows->addWidget(settings_style::caption(
        "When it’s hidden, start and stop recordings from the launcher icon’s menu or the Mirvak window.", content));

    if (store_) {
        addRecordingsSection(*store_, addSection("Recordings"));
        widget_ = new DesktopWidgetSettingsSection(*store_, content);
        column->addWidget(widget_);
        titles_.push_back("Desktop widget");
        RecorderStore* recorder = store_;
        cloud_ = new CloudStorageSettingsSection(
            store_->cloudUploads(),
            [recorder] {
                std::vector<std::string> ids;
                for (const ArchiveEntry& entry : recorder->entries()) {
                    ids.push_back(entry.id());
                }
                return ids;
            },
            [this](const std::filesystem::path& file) {
                if (showFile) {
                    showFile(file);
                }
            },
            {}, content);
        column->addWidget(cloud_);
        titles_.push_back("Cloud backup");
        desktopSearch_ = new DesktopSearchSettingsSection(store_->desktopSearch(), content);
        column->addWidget(desktopSearch_);
        titles_.push_back("Desktop Search");
        permissions_ = new PermissionSettingsView(*store_, content);
        addSection("Recording permissions")->addWidget(permissions_);
        addWelcomeSection(*store_, addSection("Welcome"));
        connect(store_, &RecorderStore::changed, this, &GeneralSettingsView::redraw);
        redraw();
    }
    // Room the sections do not need stays below them.
    for (int i = 0; i < column->count(); ++i) {
        if (QWidget* section = column->itemAt(i)->widget()) {
            section->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        }
    }
    column->addStretch(1);
}

QString GeneralSettingsView::saveLocationText(const std::filesystem::path& root, const std::filesystem::path& home) {
    const std::string path = root.string();
    std::string prefix = home.string();
    while (prefix.size() > 1 && prefix.back() == '/') {
        prefix.pop_back();
    }
    // Only the home folder itself or a path inside it: a sibling such as
    // "/home/ann2" of "/home/ann" keeps its full path.
    if (prefix.empty() || prefix == "/") {
        return QString::fromStdString(path);
    }
    if (path == prefix) {
        return "~";
    }
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '/') {
        return QString::fromStdString("~" + path.substr(prefix.size()));
    }
    return QString::fromStdString(path);
}

void GeneralSettingsView::addRecordingsSection(RecorderStore& store, QVBoxLayout* rows) {
    QWidget* content = rows->parentWidget();
    recordingOptions_ = new RecordingOptionsView(content);
    connect(recordingOptions_, &RecordingOptionsView::optionsEdited, this,
            [this](const RecordingOptions& options) { store_->setRecordingOptions(options); });
    rows->addWidget(recordingOptions_);
    rows->addWidget(new MicrophonePicker(store, content));
    rows->addWidget(caption("Defaults for new meetings. Each recording can use different choices.", content));

    auto* location = new QHBoxLayout;
    location->addWidget(new QLabel("Save location", content));
    location->addStretch();
    saveLocation_ = new QLabel(content);
    saveLocation_->setObjectName("saveLocation");
    saveLocation_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    location->addWidget(saveLocation_);
    rows->addLayout(location);
    saveLocation_->setText(saveLocationText(store.archive().root(), QDir::homePath().toStdString()));

    showRecordings_ = new QPushButton(SymbolIcon::icon("folder"), "Show Recordings in the File Manager", content);
    showRecordings_->setObjectName("showRecordings");
    connect(showRecordings_, &QPushButton::clicked, this, [this] {
        const std::filesystem::path root = store_->archive().root();
        if (showFolder) {
            showFolder(root);
        } else {
            FileManagerReveal().showFolder(root);
        }
    });
    rows->addWidget(showRecordings_, 0, Qt::AlignLeft);
    rows->addWidget(
        caption("Stored separately from Mirvak’s app data. Include this folder in your backups.", content));
}

void GeneralSettingsView::addWelcomeSection(RecorderStore& store, QVBoxLayout* rows) {
    QWidget* content = rows->parentWidget();
    auto* text = new QLabel("Explore recording, transcripts, and saved moments. You can revisit the introduction "
                            "whenever you like.",
                            content);
    text->setWordWrap(true);
    text->setForegroundRole(QPalette::PlaceholderText);
    rows->addWidget(text);
    welcome_ = new QPushButton("Welcome to Mirvak…", content);
    welcome_->setObjectName("welcomeToMirvak");
    connect(welcome_, &QPushButton::clicked, this, [this, &store] {
        if (!store.reopenIntroduction()) {
            return;
        }
        if (dismiss) {
            dismiss();
        } else if (QWidget* settingsWindow = window()) {
            settingsWindow->close();
        }
    });
    rows->addWidget(welcome_, 0, Qt::AlignLeft);
}

void GeneralSettingsView::redraw() {
    if (!store_) {
        return;
    }
    recordingOptions_->setProcessingEnabled(store_->processing() && store_->processing()->preferences().enabled);
    if (recordingOptions_->options() != store_->recordingOptions()) {
        recordingOptions_->setOptions(store_->recordingOptions());
    }
    welcome_->setEnabled(!store_->isRecording());
}

QStringList GeneralSettingsView::sectionTitles() const { return QStringList(titles_.begin(), titles_.end()); }

} // namespace mirvak
