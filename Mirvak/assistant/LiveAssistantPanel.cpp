#include "Mirvak/assistant/LiveAssistantPanel.h"

#include "Mirvak/assistant/LiveAssistantAnswerView.h"
#include "Mirvak/assistant/LiveAssistantPanelModel.h"
#include "Mirvak/assistant/LiveAssistantPanelRules.h"
#include "Mirvak/assistant/LiveAssistantStyle.h"
#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/UserToggle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

namespace style = liveAssistantStyle;
namespace rules = liveAssistantPanel;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QComboBox* languagePicker(QWidget* parent, const char* name) {
    auto* picker = new QComboBox(parent);
    picker->setObjectName(name);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const LiveAssistantLanguage& language : LiveAssistantLanguage::choices()) {
        picker->addItem(qt(language.englishName()), qt(language.code));
    }
    return picker;
}

void select(QComboBox& picker, const QVariant& value) {
    const int index = picker.findData(value);
    if (index >= 0 && picker.currentIndex() != index) {
        picker.setCurrentIndex(index);
    }
}

// The question field: 1 line high when empty, growing to 4 with its text.
class QuestionField : public QPlainTextEdit {
public:
    explicit QuestionField(QWidget* parent) : QPlainTextEdit(parent) {
        setObjectName("live-assistant-question");
        // A screen reader does not read the placeholder as the field's name.
        setAccessibleName("Question");
        setPlaceholderText(QStringLiteral("Ask about the call, e.g. \u201cWhat did she just say about pricing?\u201d"));
        setTabChangesFocus(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(document(), &QTextDocument::contentsChanged, this, [this] { fitHeight(); });
        fitHeight();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        fitHeight();
    }

private:
    void fitHeight() {
        int lines = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
        }
        if (document()->isEmpty()) {
            // The placeholder is not cut off: the empty field is as tall as
            // its wrapped placeholder.
            const int width = std::max(1, viewport()->width() - static_cast<int>(document()->documentMargin() * 2));
            lines = fontMetrics()
                        .boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, placeholderText())
                        .height() /
                    std::max(1, fontMetrics().lineSpacing());
        }
        lines = std::clamp(lines, 1, 4);
        const int margins = static_cast<int>(document()->documentMargin() * 2) + frameWidth() * 2 +
                            contentsMargins().top() + contentsMargins().bottom();
        const int height = fontMetrics().lineSpacing() * lines + margins;
        if (height != this->height()) {
            setFixedHeight(height);
        }
    }
};

} // namespace

// The four quick actions in the first arrangement that fits the width:
// one row, two rows of two, or one per row. Each keeps its ideal size.
class QuickActionsArea : public QWidget {
public:
    explicit QuickActionsArea(QWidget* parent) : QWidget(parent) {
        setObjectName("live-assistant-quick-actions");
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    void addItem(QWidget* item) { items_.push_back(item); }

    rules::QuickActionArrangement arrangement(int width) const {
        return rules::quickActionArrangement(widths(), width);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        int height = 0;
        for (const auto& row : rows(arrangement(width))) {
            height += rowHeight(row) + (height > 0 ? spacing : 0);
        }
        return height;
    }
    QSize sizeHint() const override {
        const int width = rules::quickActionArrangement(widths(), 100000) == rules::QuickActionArrangement::oneRow
                              ? rowWidth(rows(rules::QuickActionArrangement::oneRow).front())
                              : 0;
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override {
        int widest = 0;
        for (QWidget* item : items_) {
            widest = std::max(widest, item->sizeHint().width());
        }
        return {widest, heightForWidth(widest)};
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void showEvent(QShowEvent*) override { place(); }

private:
    static constexpr int spacing = 8;

    std::vector<int> widths() const {
        std::vector<int> result;
        for (QWidget* item : items_) {
            result.push_back(item->sizeHint().width());
        }
        return result;
    }

    std::vector<std::vector<QWidget*>> rows(rules::QuickActionArrangement arrangement) const {
        switch (arrangement) {
        case rules::QuickActionArrangement::oneRow:
            return {items_};
        case rules::QuickActionArrangement::twoRows:
            return {{items_[0], items_[1]}, {items_[2], items_[3]}};
        case rules::QuickActionArrangement::column:
            break;
        }
        std::vector<std::vector<QWidget*>> column;
        for (QWidget* item : items_) {
            column.push_back({item});
        }
        return column;
    }

    static int rowHeight(const std::vector<QWidget*>& row) {
        int height = 0;
        for (QWidget* item : row) {
            height = std::max(height, item->sizeHint().height());
        }
        return height;
    }

    static int rowWidth(const std::vector<QWidget*>& row) {
        int width = 0;
        for (QWidget* item : row) {
            width += item->sizeHint().width() + (width > 0 ? spacing : 0);
        }
        return width;
    }

    void place() {
        int y = 0;
        for (const auto& row : rows(arrangement(width()))) {
            const int height = rowHeight(row);
            int x = 0;
            for (QWidget* item : row) {
                const QSize size = item->sizeHint();
                item->setGeometry(x, y + (height - size.height()) / 2, size.width(), size.height());
                x += size.width() + spacing;
            }
            y += height + spacing;
        }
    }

    std::vector<QWidget*> items_;
};

LiveAssistantPanel::LiveAssistantPanel(LiveAssistantPanelModel& model, bool showsHeader, QWidget* parent)
    : QWidget(parent), model_(&model), showsHeader_(showsHeader) {
    setObjectName("live-assistant");
    auto* layout = new QVBoxLayout(this);
    const int padding = showsHeader_ ? 20 : 14;
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(12);

    if (showsHeader_) {
        auto* header = new QHBoxLayout;
        header->addWidget(style::symbolLabel("bubble.left.and.text.bubble.right", this), 0, Qt::AlignVCenter);
        auto* title = new QLabel("Ask about this call", this);
        title->setObjectName("live-assistant-title");
        title->setFont(textFont(font(), TextStyle::title2, QFont::DemiBold));
        header->addWidget(title, 0, Qt::AlignVCenter);
        header->addStretch(1);
        headerProvider_ = new QLabel(this);
        headerProvider_->setObjectName("live-assistant-provider");
        headerProvider_->setFont(textFont(font(), TextStyle::caption));
        setTextColor(headerProvider_, ColorRole::secondaryText);
        header->addWidget(headerProvider_, 0, Qt::AlignVCenter);
        layout->addLayout(header);
    }

    notice_ = new QLabel(this);
    notice_->setObjectName("live-assistant-notice");
    notice_->setFont(textFont(font(), TextStyle::callout));
    setTextColor(notice_, ColorRole::secondaryText);
    notice_->setWordWrap(true);
    layout->addWidget(notice_);

    quickActions_ = new QuickActionsArea(this);
    const auto actionButton = [this](const char* label, const char* symbol, const char* name, LiveAssistantAction action) {
        auto* button = new QPushButton(label, quickActions_);
        button->setObjectName(name);
        style::setSymbol(*button, symbol);
        connect(button, &QPushButton::clicked, this, [this, action] {
            if (model_) {
                model_->ask(action, std::nullopt);
            }
        });
        return button;
    };
    auto* translateGroup = new QWidget(quickActions_);
    auto* translateLayout = new QHBoxLayout(translateGroup);
    translateLayout->setContentsMargins(0, 0, 0, 0);
    translateLayout->setSpacing(4);
    QPushButton* translate =
        actionButton("Translate last", "character.bubble", "live-assistant-translate", LiveAssistantAction::translate);
    translate->setToolTip("Translate the last minutes of the live transcript into the answer language.");
    translate->setParent(translateGroup);
    minutes_ = new QComboBox(translateGroup);
    minutes_->setObjectName("live-assistant-minutes");
    minutes_->setAccessibleName("Minutes");
    for (int minutes : rules::translateMinuteChoices()) {
        minutes_->addItem(qt(rules::minutesLabel(minutes)), minutes);
    }
    translateLayout->addWidget(translate);
    translateLayout->addWidget(minutes_);
    quickActions_->addItem(translateGroup);
    QPushButton* explain = actionButton("Explain", "lightbulb", "live-assistant-explain", LiveAssistantAction::explain);
    explain->setToolTip("Explain what was just discussed, including jargon and idioms.");
    quickActions_->addItem(explain);
    quickActions_->addItem(
        actionButton("Summarize so far", "list.bullet.rectangle", "live-assistant-summarize", LiveAssistantAction::summarize));
    quickActions_->addItem(
        actionButton("Suggest a reply", "text.bubble", "live-assistant-suggest-reply", LiveAssistantAction::suggestReply));
    layout->addWidget(quickActions_);
    connect(minutes_, &QComboBox::activated, this, [this](int index) {
        if (model_ && !refreshing_) {
            model_->setTranslateMinutes(minutes_->itemData(index).toInt());
        }
    });

    auto* questionArea = new QVBoxLayout;
    questionArea->setSpacing(6);
    auto* questionRow = new QHBoxLayout;
    questionRow->setSpacing(8);
    question_ = new QuestionField(this);
    // A text area's frame shows no focus in this style: the shared ring is
    // drawn inside the field's text area, round the text.
    FocusRing::install(question_, 2, question_->viewport());
    question_->installEventFilter(this);
    connect(question_, &QPlainTextEdit::textChanged, this, [this] {
        if (model_ && !refreshing_) {
            model_->setDraft(question_->toPlainText().toStdString());
        }
    });
    questionRow->addWidget(question_, 1, Qt::AlignTop);
    ask_ = new QPushButton("Ask", this);
    ask_->setObjectName("live-assistant-ask");
    connect(ask_, &QPushButton::clicked, this, [this] {
        if (model_) {
            model_->submitDraft();
        }
    });
    auto* askShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    askShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(askShortcut, &QShortcut::activated, ask_, [this] {
        if (ask_->isVisible() && ask_->isEnabled()) {
            ask_->click();
        }
    });
    stop_ = new QPushButton("Stop", this);
    stop_->setObjectName("live-assistant-stop");
    style::setSymbol(*stop_, "stop.circle");
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (model_) {
            model_->cancelAnswer();
        }
    });
    questionRow->addWidget(ask_, 0, Qt::AlignTop);
    questionRow->addWidget(stop_, 0, Qt::AlignTop);
    questionArea->addLayout(questionRow);

    auto* languageRow = new QHBoxLayout;
    auto* languageLabel = new QLabel("Answer in", this);
    language_ = languagePicker(this, "live-assistant-language");
    languageLabel->setBuddy(language_);
    languageRow->addWidget(languageLabel);
    languageRow->addWidget(language_);
    languageRow->addStretch(1);
    questionArea->addLayout(languageRow);
    connect(language_, &QComboBox::activated, this, [this](int index) {
        if (model_ && !refreshing_) {
            model_->setLanguage({language_->itemData(index).toString().toStdString()});
        }
    });
    auto* hint = new QLabel("Text in the box is added as context to quick actions.", this);
    hint->setObjectName("live-assistant-hint");
    hint->setFont(textFont(font(), TextStyle::caption));
    setTextColor(hint, ColorRole::secondaryText);
    hint->setWordWrap(true);
    questionArea->addWidget(hint);
    layout->addLayout(questionArea);

    problem_ = new QWidget(this);
    problem_->setObjectName("live-assistant-problem");
    auto* problemRow = new QHBoxLayout(problem_);
    problemRow->setContentsMargins(0, 0, 0, 0);
    problemRow->setSpacing(6);
    QLabel* problemSymbol = style::symbolLabel("exclamationmark.triangle", problem_);
    setTextColor(problemSymbol, ColorRole::concern);
    problemRow->addWidget(problemSymbol, 0, Qt::AlignTop);
    problemText_ = new QLabel(problem_);
    problemText_->setFont(textFont(font(), TextStyle::callout));
    setTextColor(problemText_, ColorRole::concern);
    problemText_->setWordWrap(true);
    problemText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problemRow->addWidget(problemText_, 1);
    layout->addWidget(problem_);

    auto* translationArea = new QVBoxLayout;
    translationArea->setSpacing(4);
    translationRow_ = new QWidget(this);
    auto* translationLayout = new QHBoxLayout(translationRow_);
    translationLayout->setContentsMargins(0, 0, 0, 0);
    translationSwitch_ = new QCheckBox("Translate live lines into", translationRow_);
    translationSwitch_->setObjectName("live-assistant-live-translation");
    translationLanguage_ = languagePicker(translationRow_, "live-assistant-live-translation-language");
    translationLanguage_->setAccessibleName("Live translation language");
    translationLayout->addWidget(translationSwitch_, 0, Qt::AlignVCenter);
    translationLayout->addWidget(translationLanguage_, 0, Qt::AlignVCenter);
    translationLayout->addStretch(1);
    onUserToggled(translationSwitch_, this, [this](bool checked) {
        if (model_) {
            // The switch shows the session's value; the session decides.
            setCheckedQuietly(translationSwitch_, model_->liveTranslationEnabled());
            model_->setLiveTranslation(checked);
        }
    });
    connect(translationLanguage_, &QComboBox::activated, this, [this](int index) {
        if (model_ && !refreshing_) {
            model_->setLiveTranslationLanguage({translationLanguage_->itemData(index).toString().toStdString()});
        }
    });
    translationArea->addWidget(translationRow_);
    translationNote_ = new QLabel(this);
    translationNote_->setObjectName("live-assistant-live-translation-note");
    translationNote_->setFont(textFont(font(), TextStyle::caption));
    translationNote_->setWordWrap(true);
    translationArea->addWidget(translationNote_);
    layout->addLayout(translationArea);

    answers_ = new QVBoxLayout;
    answers_->setSpacing(14);
    layout->addLayout(answers_);
    layout->addStretch(1);

    connect(model_, &LiveAssistantPanelModel::changed, this, [this] {
        refresh();
        syncWhenFolderChanged();
    });
    refresh();
}

LiveAssistantPanel::~LiveAssistantPanel() {
    if (consentDialog_) {
        // Closing would decline from inside destruction; the session keeps
        // the request until the next panel shows it.
        consentDialog_->disconnect(this);
        delete consentDialog_.data();
    }
}

void LiveAssistantPanel::paintEvent(QPaintEvent*) {
    if (!showsHeader_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.1f * 0.4f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, fill);
}

void LiveAssistantPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncedFolder_.reset();
    syncWhenFolderChanged();
}

bool LiveAssistantPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == question_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Return submits the field; Shift+Return starts a new line, and
        // Ctrl+Return is the Ask button's own shortcut.
        if (enter && key->modifiers() == Qt::NoModifier) {
            submitFromField();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LiveAssistantPanel::submitFromField() {
    if (model_ && model_->canAsk()) {
        model_->submitDraft();
    }
}

void LiveAssistantPanel::syncWhenFolderChanged() {
    if (!model_ || !isVisible()) {
        return;
    }
    const auto folder = model_->activeDirectory();
    if (syncedFolder_ && *syncedFolder_ == folder) {
        return;
    }
    syncedFolder_ = folder;
    // Outside the model's own notification.
    QTimer::singleShot(0, this, [this] {
        if (model_) {
            model_->sync();
        }
    });
}

void LiveAssistantPanel::refresh() {
    if (!model_) {
        return;
    }
    refreshing_ = true;
    const LiveAssistantPanelModel& model = *model_;
    const LiveAssistantDocument* document = model.document();
    const TranscriptAvailability availability = model.transcriptAvailability();

    if (headerProvider_) {
        const bool consented = document && document->consent;
        headerProvider_->setVisible(consented);
        headerProvider_->setText(consented ? qt(document->consent->provider) : QString());
    }
    const auto notice = rules::availabilityNotice(availability);
    notice_->setVisible(notice.has_value());
    notice_->setText(qt(notice.value_or("")));

    quickActions_->setEnabled(model.canAsk());
    select(*minutes_, static_cast<int>(model.translateMinutes()));

    const QString draft = qt(model.draft());
    if (question_->toPlainText() != draft) {
        question_->setPlainText(draft);
        question_->moveCursor(QTextCursor::End);
    }
    const bool streaming = model.streamingID().has_value();
    ask_->setVisible(!streaming);
    stop_->setVisible(streaming);
    ask_->setEnabled(rules::askEnabled(model.canAsk(), model.draft()));
    select(*language_, qt(model.language().code));

    const auto problem = rules::problemLine(model.providerProblem(), model.storageProblem());
    problem_->setVisible(problem.has_value());
    problemText_->setText(qt(problem.value_or("")));

    translationRow_->setEnabled(rules::liveTranslationRowEnabled(document != nullptr, availability));
    setCheckedQuietly(translationSwitch_, model.liveTranslationEnabled());
    select(*translationLanguage_, qt(model.liveTranslationLanguage().code));
    const auto note = rules::translationNote(model.translationProblem(), model.liveTranslationEnabled());
    translationNote_->setVisible(note.has_value());
    if (note) {
        translationNote_->setText(qt(note->text));
        setTextColor(translationNote_, note->isProblem ? ColorRole::concern : ColorRole::secondaryText);
    }

    refreshAnswers();
    refreshing_ = false;
    refreshConsent();
}

void LiveAssistantPanel::refreshAnswers() {
    const LiveAssistantDocument* document = model_->document();
    const std::vector<LiveAssistantExchange> shown =
        document ? rules::shownExchanges(document->exchanges) : std::vector<LiveAssistantExchange>();
    const std::optional<std::string>& streamingID = model_->streamingID();

    // Views stay with their exchange while it is shown, so that a streamed
    // answer only updates its own text.
    std::vector<LiveAssistantAnswerView*> views;
    for (const LiveAssistantExchange& exchange : shown) {
        const bool streaming = streamingID == exchange.id;
        auto existing = std::find_if(answerViews_.begin(), answerViews_.end(),
                                     [&](LiveAssistantAnswerView* view) { return view->exchangeID() == exchange.id; });
        if (existing != answerViews_.end()) {
            (*existing)->present(exchange, streaming);
            views.push_back(*existing);
            answerViews_.erase(existing);
        } else {
            const LiveAssistantAction action = exchange.action;
            const std::string question = exchange.question;
            views.push_back(new LiveAssistantAnswerView(
                exchange, streaming, [this, action, question] {
                    if (model_) {
                        model_->ask(action, question);
                    }
                },
                this));
        }
    }
    for (LiveAssistantAnswerView* gone : answerViews_) {
        delete gone;
    }
    answerViews_ = std::move(views);
    while (dividers_.size() + 1 < std::max<std::size_t>(answerViews_.size(), 1)) {
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        dividers_.push_back(divider);
    }
    // Lay the list out again in order: answer, divider, answer, … .
    while (QLayoutItem* item = answers_->takeAt(0)) {
        delete item; // the item only, not its widget
    }
    for (std::size_t index = 0; index < answerViews_.size(); ++index) {
        answers_->addWidget(answerViews_[index]);
        answerViews_[index]->setVisible(true);
        if (index + 1 < answerViews_.size()) {
            answers_->addWidget(dividers_[index]);
        }
    }
    for (std::size_t index = 0; index < dividers_.size(); ++index) {
        dividers_[index]->setVisible(index + 1 < answerViews_.size());
    }
}

void LiveAssistantPanel::refreshConsent() {
    const std::optional<LiveAssistantConsentRequest>& request = model_->consentRequest();
    if (!request) {
        if (consentDialog_) {
            consentDialog_->close();
        }
        shownConsent_.reset();
        return;
    }
    if (shownConsent_ == request->id) {
        return;
    }
    if (consentDialog_) {
        consentDialog_->disconnect(this);
        consentDialog_->deleteLater();
    }
    shownConsent_ = request->id;
    // The dialog captures the request it presents: "Send to …" approves
    // that one, whatever the session holds by then.
    const LiveAssistantConsentRequest captured = *request;
    auto* dialog = new QMessageBox(this);
    dialog->setObjectName("live-assistant-consent");
    dialog->setWindowTitle("Ask About This Call");
    dialog->setIcon(QMessageBox::Question);
    dialog->setText(qt(rules::consentTitle(captured.provider)));
    dialog->setInformativeText(qt(rules::consentMessage(captured.provider)));
    QPushButton* send = dialog->addButton(qt(rules::consentApproveLabel(captured.provider)), QMessageBox::AcceptRole);
    send->setObjectName("live-assistant-consent-send");
    QPushButton* cancel = dialog->addButton("Cancel", QMessageBox::RejectRole);
    cancel->setObjectName("live-assistant-consent-cancel");
    dialog->setDefaultButton(send);
    dialog->setEscapeButton(cancel);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QMessageBox::finished, this, [this, dialog, send, captured] {
        const bool approved = dialog->clickedButton() == send;
        dialog->deleteLater();
        if (consentDialog_ == dialog) {
            consentDialog_ = nullptr;
        }
        if (!model_) {
            return;
        }
        if (approved) {
            model_->approveConsent(captured);
        }
        model_->declineConsent();
    });
    consentDialog_ = dialog;
    dialog->open();
}

} // namespace mirvak
