/*
 * Builds the section's widgets once, in the constructor, and from then on changes only their
 * texts, visibility and enabled state. Clicks travel to the coordinator; its `changed` signal
 * comes back to refresh(), which gathers an Inputs, lets the pure lookOf() turn it into a Look and
 * applies that to the widgets. Jobs take a second path: refresh() hands them to the list model,
 * and a model reset runs fitList() to size the list. The coordinator is held through a QPointer,
 * so once it is destroyed clicks and refreshes do nothing.
 */
#include "Mirvak/cloud-views/CloudStorageSettingsSection.h"

#include "Mirvak/cloud-views/CloudUploadJobButtons.h"
#include "Mirvak/cloud-views/CloudUploadJobDelegate.h"
#include "Mirvak/cloud-views/CloudUploadJobListModel.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/settings/SettingsPaneStyle.h"
#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/platform/GoogleEndpoints.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

// A label and its value on one line.
QLabel* valueRow(const QString& label, QWidget* parent, QVBoxLayout* rows) {
    // Only the value label is returned, still empty, because the name on the left is fixed and
    // refresh() supplies the value. The stretch between them pushes the value to the right edge.
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(label, parent));
    row->addStretch(1);
    auto* value = new QLabel(parent);
    value->setForegroundRole(QPalette::PlaceholderText);
    // A folder name can hold any characters. With QLabel's default format detection, a folder
    // called "<b>x</b>" would be rendered as markup instead of being shown as typed.
    value->setTextFormat(Qt::PlainText);
    row->addWidget(value);
    rows->addLayout(row);
    return value;
}

// A closed disclosure group: a toggle with an arrow, and its content below.
QToolButton* disclosure(const QString& title, QWidget* content, QWidget* parent) {
    // Neither widget is put into a layout here: the caller adds the toggle and then the content
    // beneath it.
    auto* toggle = new QToolButton(parent);
    toggle->setText(title);
    toggle->setCheckable(true);
    toggle->setChecked(false);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    // Hidden by hand because `toggled` fires only on a change, and the toggle starts unchecked.
    content->setVisible(false);
    // `content` is the connection's context and `toggle` its sender, so Qt drops the connection
    // when either is destroyed and the captured pointers are valid whenever the lambda runs.
    QObject::connect(toggle, &QToolButton::toggled, content, [toggle, content](bool open) {
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        content->setVisible(open);
    });
    return toggle;
}

} // namespace

// The widgets are created first, the signals from the coordinator and the model are connected
// next, and refresh() runs last, since it dereferences nearly every widget made here. An empty
// `openUrl` is replaced in the initializer, so openUrl_ can be called without a check;
// existingMeetingIDs_ and showFile_ may stay empty and are tested where they are used.
CloudStorageSettingsSection::CloudStorageSettingsSection(CloudUploadCoordinator& coordinator,
                                                         std::function<std::vector<std::string>()> existingMeetingIDs,
                                                         ShowFile showFile, OpenUrl openUrl, QWidget* parent)
    : QWidget(parent), coordinator_(&coordinator), existingMeetingIDs_(std::move(existingMeetingIDs)),
      showFile_(std::move(showFile)),
      openUrl_(openUrl ? std::move(openUrl) : OpenUrl([](const QUrl& url) { QDesktopServices::openUrl(url); })) {
    setObjectName("cloudBackupSettings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Passed to section(), which sets it to the layout inside the box; all later rows go there, so
    // this call has to come first.
    QVBoxLayout* rows = nullptr;
    QWidget* box = settings_style::section("Cloud backup", this, rows);
    column->addWidget(box);

    rows->addWidget(settings_style::secondary("Optional copies of finalized meetings. Upload from a meeting\u2019s "
                                              "menu; the local archive stays the source of truth.",
                                              box));
    folderValue_ = valueRow("Synced Folder", box, rows);
    folderValue_->setObjectName("cloudFolderName");
    chooseFolder_ = new QPushButton(SymbolIcon::icon("folder"), "Choose Synced Folder\u2026", box);
    chooseFolder_->setObjectName("cloudChooseFolder");
    // The section does not own the coordinator, so each click handler tests the QPointer before
    // using it.
    connect(chooseFolder_, &QPushButton::clicked, this, [this] {
        if (coordinator_) {
            coordinator_->chooseFolder();
        }
    });
    auto* chooseRow = new QHBoxLayout();
    chooseRow->addWidget(chooseFolder_);
    chooseRow->addStretch(1);
    rows->addLayout(chooseRow);
    rows->addWidget(settings_style::caption(
        "Your sync client syncs this folder. A finished copy does not confirm remote synchronization.", box));

    googleValue_ = valueRow("Google Drive", box, rows);
    googleValue_->setObjectName("cloudGoogleConnection");
    auto* connection = new QHBoxLayout();
    signInProgress_ = new QProgressBar(box);
    signInProgress_->setObjectName("cloudSignInProgress");
    signInProgress_->setRange(0, 0); // indeterminate
    signInProgress_->setTextVisible(false);
    signInProgress_->setFixedWidth(60);
    cancelSignIn_ = new QPushButton("Cancel sign-in", box);
    cancelSignIn_->setObjectName("cloudCancelSignIn");
    // Created without a title because refresh() chooses between the connect and the reconnect
    // wording.
    connect_ = new QPushButton(box);
    connect_->setObjectName("cloudConnectGoogle");
    disconnect_ = new QPushButton("Disconnect", box);
    disconnect_->setObjectName("cloudDisconnectGoogle");
    connect(cancelSignIn_, &QPushButton::clicked, this, [this] {
        if (coordinator_) {
            coordinator_->cancelSignIn();
        }
    });
    connect(connect_, &QPushButton::clicked, this, [this] {
        if (coordinator_) {
            coordinator_->connectGoogle();
        }
    });
    connect(disconnect_, &QPushButton::clicked, this, [this] {
        if (coordinator_) {
            coordinator_->disconnectGoogle(); // its task is not waited for
        }
    });
    // All four share one row and refresh() picks which are seen: the progress bar and "Cancel
    // sign-in" during a sign-in, otherwise the connect button, joined by "Disconnect" when an
    // account is connected.
    connection->addWidget(signInProgress_);
    connection->addWidget(cancelSignIn_);
    connection->addWidget(connect_);
    connection->addWidget(disconnect_);
    connection->addStretch(1);
    rows->addLayout(connection);

    setupGroup_ = new QWidget(box);
    setupGroup_->setObjectName("cloudClientSetup");
    auto* setupRows = new QVBoxLayout(setupGroup_);
    setupRows->setContentsMargins(20, 0, 0, 0);
    setupRows->addWidget(settings_style::caption(
        "Register a Desktop app OAuth client with Google Drive API enabled, then import its downloaded JSON. Mirvak "
        "requests drive.file access in your browser. No OAuth client is bundled with this build.",
        setupGroup_));
    import_ = new QPushButton(setupGroup_);
    import_->setObjectName("cloudImportClient");
    connect(import_, &QPushButton::clicked, this, [this] {
        if (coordinator_) {
            coordinator_->importGoogleClient();
        }
    });
    auto* importRow = new QHBoxLayout();
    importRow->addWidget(import_);
    importRow->addStretch(1);
    setupRows->addLayout(importRow);
    // Converted with an explicit length, so the constant need not end in a null character.
    const QString page = QString::fromUtf8(google::desktopClientSetupPage.data(),
                                           static_cast<qsizetype>(google::desktopClientSetupPage.size()));
    setupLink_ = new QLabel(setupGroup_);
    setLinkText(setupLink_, "<a href=\"" + page + "\">Google desktop OAuth setup</a>");
    setupLink_->setObjectName("cloudClientSetupLink");
    setupLink_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label is not told to open external links itself, so activating the link only emits this
    // signal and openUrl_ decides where the page opens.
    connect(setupLink_, &QLabel::linkActivated, this, [this](const QString& link) { openUrl_(QUrl(link)); });
    setupRows->addWidget(setupLink_);
    setupToggle_ = disclosure("Google desktop client setup", setupGroup_, box);
    setupToggle_->setObjectName("cloudClientSetupToggle");
    rows->addWidget(setupToggle_);
    rows->addWidget(setupGroup_);

    // `index` ties a destination to its checkbox in automatic_ and to its entries in Look's two
    // arrays. Those have two slots each, so adding a destination means enlarging them too.
    for (std::size_t index = 0; index < allCloudStorageDestinations.size(); ++index) {
        const CloudStorageDestination destination = allCloudStorageDestinations[index];
        auto* toggle =
            new QCheckBox(QString::fromStdString("Auto-upload after processing to " + displayName(destination)), box);
        toggle->setObjectName(QString::fromStdString("cloudAutomatic." + toString(destination)));
        CheckableButtonAccessible::install(toggle);
        // Only the user's clicks change the setting, never a redraw.
        connect(toggle, &QCheckBox::clicked, this, [this, destination](bool on) {
            if (coordinator_) {
                // The ids are asked for at the moment of the click, not when the section is built,
                // so the coordinator gets the library as it stands then. They are passed when
                // switching off as well as on; without a callback the list is empty.
                coordinator_->setAutomatic(destination, on,
                                           existingMeetingIDs_ ? existingMeetingIDs_() : std::vector<std::string>{});
            }
        });
        automatic_[index] = toggle;
        rows->addWidget(toggle);
    }
    rows->addWidget(settings_style::caption(
        "Automatic backup is off by default. Approve a manual upload first. Enabling applies to new meetings after "
        "all processing jobs succeed; it does not upload your existing library.",
        box));

    // The message and its button share one container, so refresh() shows or hides them together.
    problemRow_ = new QWidget(box);
    problemRow_->setObjectName("cloudProblem");
    auto* problemRows = new QVBoxLayout(problemRow_);
    problemRows->setContentsMargins(0, 0, 0, 0);
    problemText_ = new QLabel(problemRow_);
    problemText_->setObjectName("cloudProblemText");
    // The message is shown literally, whatever characters it contains.
    problemText_->setTextFormat(Qt::PlainText);
    problemText_->setWordWrap(true);
    problemText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTextStyle(problemText_, TextStyle::callout);
    problemRows->addWidget(problemText_);
    dismiss_ = new QPushButton("Dismiss cloud message", problemRow_);
    dismiss_->setObjectName("cloudDismissProblem");
    connect(dismiss_, &QPushButton::clicked, this, [this] {
        if (coordinator_) {
            // The row is not hidden here; that happens when refresh() next runs and finds no
            // problem.
            coordinator_->setProblem(std::nullopt);
        }
    });
    auto* dismissRow = new QHBoxLayout();
    dismissRow->addWidget(dismiss_);
    dismissRow->addStretch(1);
    problemRows->addLayout(dismissRow);
    rows->addWidget(problemRow_);

    // Both are children of the section because a QListView takes ownership of neither its model
    // nor its delegate.
    jobs_ = new CloudUploadJobListModel(this);
    delegate_ = new CloudUploadJobDelegate(this);
    // Handles the buttons of all rows. The check at the top covers every case, so showing a copy
    // also stops working once the coordinator is gone, although that case does not call it.
    const auto pressed = [this](CloudUploadJobDelegate::Button button, const CloudUploadJob& job) {
        if (!coordinator_) {
            return;
        }
        switch (button) {
        case CloudUploadJobDelegate::Button::retry:
            coordinator_->retry(job);
            break;
        case CloudUploadJobDelegate::Button::cancel:
            coordinator_->cancel(job);
            break;
        case CloudUploadJobDelegate::Button::showCopy:
            // A job may have no receipt, or a receipt without a local file; the press then does
            // nothing.
            if (showFile_ && job.receipt && job.receipt->localURL) {
                showFile_(*job.receipt->localURL);
            }
            break;
        }
    };
    uploadsList_ = new QListView(box);
    uploadsList_->setObjectName("cloudUploads");
    uploadsList_->setAccessibleName("Uploads");
    uploadsList_->setModel(jobs_);
    uploadsList_->setItemDelegate(delegate_);
    uploadsList_->setSelectionMode(QAbstractItemView::NoSelection);
    uploadsList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    uploadsList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    uploadsList_->setSpacing(2);
    // Rows are laid out as they come into view, not all at once.
    uploadsList_->setLayoutMode(QListView::Batched);
    // With 250 jobs the view lays out 100, then 100, then the last 50, returning to the event loop
    // in between.
    uploadsList_->setBatchSize(100);
    jobButtons_ = new CloudUploadJobButtons(uploadsList_, jobs_);
    jobButtons_->pressed = pressed;
    // The title is empty because it carries the job count, which refresh() fills in.
    uploadsToggle_ = disclosure(QString(), uploadsList_, box);
    uploadsToggle_->setObjectName("cloudUploadsToggle");
    rows->addWidget(uploadsToggle_);
    rows->addWidget(uploadsList_);

    rows->addWidget(settings_style::caption("Backups include sensitive meeting contents and are not encrypted by "
                                            "Mirvak. Your provider\u2019s policies apply. Automatic uploads require "
                                            "a separate opt-in.",
                                            box));

    // Connected before the first refresh() below, so a model reset caused by that call already
    // sizes the list.
    connect(&coordinator, &CloudUploadCoordinator::changed, this, &CloudStorageSettingsSection::refresh);
    connect(jobs_, &QAbstractItemModel::modelReset, this, &CloudStorageSettingsSection::fitList);
    refresh();
}

// Depends on `inputs` alone and touches no widget, so the display rules can be checked without
// building the section. For example, with no account, no sign-in running and `configured` false,
// the connect button is shown but greyed out, while "Import client JSON…" can be used.
CloudStorageSettingsSection::Look CloudStorageSettingsSection::lookOf(const Inputs& inputs) {
    // A null state is read as a default-constructed one. It is static so that the reference below
    // never binds to a temporary.
    static const CloudUploadState empty;
    const CloudUploadState& state = inputs.state ? *inputs.state : empty;
    const bool connected = inputs.accountID.has_value();
    Look look;
    look.folder = state.folderName.value_or("No folder selected");
    look.google = connected ? "Connected" : "Disconnected";
    look.signInShown = inputs.signingIn;
    look.connectShown = !inputs.signingIn;
    look.connectTitle = connected ? "Reconnect Google Drive\u2026" : "Connect Google Drive\u2026";
    look.connectEnabled = inputs.configured;
    // During a renewed sign-in with an account still present, the value reads "Connected", yet
    // both this button and the connect button are hidden.
    look.disconnectShown = !inputs.signingIn && connected;
    look.importTitle = inputs.configured ? "Replace client JSON\u2026" : "Import client JSON\u2026";
    // The client can be exchanged only while no account is connected and no sign-in runs. With a
    // client and an account, the button reads "Replace client JSON…" but stays greyed out until
    // the user disconnects.
    look.importEnabled = !inputs.signingIn && !connected;
    for (std::size_t index = 0; index < allCloudStorageDestinations.size(); ++index) {
        const CloudStorageDestination destination = allCloudStorageDestinations[index];
        // Independent of the enabled flag below: a destination switched on earlier stays checked,
        // though greyed out, when its approval no longer applies.
        look.automaticOn[index] = state.automaticDestinations.contains(destination);
        // Only after the user approved a copy to the folder, or to the
        // account connected now.
        look.automaticEnabled[index] = destination == CloudStorageDestination::iCloudDrive
                                           ? state.folderConsent
                                           : connected && state.googleConsentAccountID == inputs.accountID;
    }
    look.problemShown = inputs.problem.has_value();
    // Three jobs give "Uploads (3)". With none the title stays empty, which refresh() takes as the
    // sign to hide the whole group.
    if (!state.jobs.empty()) {
        look.uploadsTitle = "Uploads (" + std::to_string(state.jobs.size()) + ")";
    }
    return look;
}

// Rewrites everything on each call, so it may run at any time and repeatedly. It only reads the
// coordinator; an operation called from here that emitted `changed` would enter this method again.
void CloudStorageSettingsSection::refresh() {
    if (!coordinator_) {
        return;
    }
    const CloudUploadCoordinator& cloud = *coordinator_;
    const CloudUploadState& state = cloud.state();
    // The values follow the order of Inputs' fields. Look holds its own strings and flags, so
    // nothing in it points back into the state.
    const Look look = lookOf({&state, cloud.problem(), cloud.accountID(), cloud.signingIn(), cloud.configured()});

    folderValue_->setText(QString::fromStdString(look.folder));
    googleValue_->setText(QString::fromStdString(look.google));
    signInProgress_->setVisible(look.signInShown);
    cancelSignIn_->setVisible(look.signInShown);
    connect_->setVisible(look.connectShown);
    connect_->setText(QString::fromStdString(look.connectTitle));
    connect_->setEnabled(look.connectEnabled);
    disconnect_->setVisible(look.disconnectShown);
    import_->setText(QString::fromStdString(look.importTitle));
    import_->setEnabled(look.importEnabled);
    for (std::size_t index = 0; index < allCloudStorageDestinations.size(); ++index) {
        QCheckBox* toggle = automatic_[index];
        // setChecked() emits `toggled` but not `clicked`, so the handler above would not run
        // anyway; the blocker also keeps this redraw from other listeners. It lasts for one pass
        // of the loop.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(look.automaticOn[index]);
        toggle->setEnabled(look.automaticEnabled[index]);
    }
    problemRow_->setVisible(look.problemShown);
    // Without a problem the text is cleared, so an old message does not linger in the hidden
    // label.
    problemText_->setText(QString::fromStdString(cloud.problem().value_or(std::string())));

    // Done before the list's visibility is set, so a reset has already run fitList() when the list
    // appears.
    jobs_->setJobs(state.jobs);
    uploadsToggle_->setText(QString::fromStdString(look.uploadsTitle));
    uploadsToggle_->setVisible(!look.uploadsTitle.empty());
    // The toggle keeps its checked state while hidden. If the group was open when the last job
    // went away, it comes back open with the next job.
    uploadsList_->setVisible(!look.uploadsTitle.empty() && uploadsToggle_->isChecked());
}

// Runs on a model reset only; other changes to the model leave the height as it is.
void CloudStorageSettingsSection::fitList() {
    // As tall as its first rows, up to a height that leaves the pane room;
    // the list scrolls beyond.
    constexpr int tallest = 360;
    int height = 2 * uploadsList_->frameWidth();
    // Measuring stops once the limit is reached, so a list of thousands costs only a few rows.
    // With a frame of 1, spacing of 2 and rows 56 high, three rows give 2 + 3 × 60 = 182; the
    // sixth brings 362, which ends the loop and is cut to 360.
    for (int row = 0; row < jobs_->rowCount() && height < tallest; ++row) {
        // The view puts its spacing on both sides of an item, so it counts twice per row. Heights
        // are asked for row by row because they depend on the job.
        height += CloudUploadJobDelegate::rowHeight(jobs_->jobAt(row), uploadsList_->font()) + 2 * uploadsList_->spacing();
    }
    uploadsList_->setFixedHeight(std::min(height, tallest));
}

} // namespace mirvak
