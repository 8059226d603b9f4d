#include "Mirvak/assistant/LiveAssistantAnswerView.h"

#include "Mirvak/assistant/LiveAssistantMarkdown.h"
#include "Mirvak/assistant/LiveAssistantPanelRules.h"
#include "Mirvak/assistant/LiveAssistantStyle.h"
#include "Mirvak/ui/TextStyle.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace mirvak {

namespace {

namespace style = liveAssistantStyle;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

bool isWebLink(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

namespace {

// Read-only, selectable text as tall as its content at the width it gets,
// so the answers lay out one below the other without scroll bars of their
// own. Its size hints follow that height too, or the layouts above would
// reserve a text browser's usual height for every answer.
class AnswerText : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QSize sizeHint() const override { return {QTextBrowser::sizeHint().width(), height()}; }
    QSize minimumSizeHint() const override { return {QTextBrowser::minimumSizeHint().width(), height()}; }
};

QTextBrowser* answerText(QWidget* parent) {
    auto* view = new AnswerText(parent);
    view->setObjectName("live-assistant-answer-text");
    view->setFrameShape(QFrame::NoFrame);
    // Answers come from a provider: only web links open, in the browser,
    // and nothing navigates the view itself away from the answer.
    view->setOpenLinks(false);
    view->setOpenExternalLinks(false);
    QObject::connect(view, &QTextBrowser::anchorClicked, view, [](const QUrl& url) {
        if (isWebLink(url)) {
            QDesktopServices::openUrl(url);
        }
    });
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setTextInteractionFlags(Qt::TextBrowserInteraction);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    view->viewport()->setAutoFillBackground(false);
    view->setStyleSheet("QTextBrowser { background: transparent; }");
    view->document()->setDocumentMargin(0);
    QObject::connect(view->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, view,
                     [view](const QSizeF& size) {
                         view->setFixedHeight(static_cast<int>(std::ceil(size.height())));
                         view->updateGeometry();
                     });
    return view;
}

// Inserts text whose line feeds start new paragraphs, so that a long
// answer is laid out line by line and appending relays out only its end.
void insertLines(QTextCursor& cursor, const QString& text, const QTextCharFormat& format) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (index > 0) {
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        }
        if (!lines[index].isEmpty()) {
            cursor.insertText(lines[index], format);
        }
    }
}

// Appends part of an answer (whole lines, or its unfinished last line) as
// inline Markdown, or as plain text when md4c cannot read it.
void append(QTextCursor& cursor, const QPalette& palette, std::string_view source) {
    const auto runs = readInlineMarkdown(source);
    if (!runs) {
        insertLines(cursor, QString::fromUtf8(source.data(), static_cast<qsizetype>(source.size())), {});
        return;
    }
    for (const MarkdownRun& run : *runs) {
        QTextCharFormat format;
        if (run.strong) {
            format.setFontWeight(QFont::Bold);
        }
        if (run.emphasis) {
            format.setFontItalic(true);
        }
        if (run.code) {
            format.setFontFixedPitch(true);
            format.setFontFamilies({QStringLiteral("monospace")});
        }
        if (run.strikethrough) {
            format.setFontStrikeOut(true);
        }
        if (!run.link.empty()) {
            format.setAnchor(true);
            format.setAnchorHref(qt(run.link));
            format.setFontUnderline(true);
            format.setForeground(palette.color(QPalette::Link));
        }
        insertLines(cursor, qt(run.text), format);
    }
}

} // namespace

LiveAssistantAnswerView::LiveAssistantAnswerView(const LiveAssistantExchange& exchange, bool streaming,
                                                 std::function<void()> retry, QWidget* parent)
    : QWidget(parent), retry_(std::move(retry)) {
    setObjectName("live-assistant-answer");
    // As tall as its content; the list's spare height stays below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    title_ = new QLabel(this);
    title_->setObjectName("live-assistant-answer-title");
    title_->setFont(textFont(font(), TextStyle::headline));
    title_->setWordWrap(true);
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    window_ = new QLabel(this);
    window_->setObjectName("live-assistant-answer-window");
    QFont digits = textFont(font(), TextStyle::caption);
    digits.setFamilies({QStringLiteral("monospace")});
    window_->setFont(digits);
    setTextColor(window_, ColorRole::secondaryText);
    header->addWidget(title_, 1, Qt::AlignBaseline);
    header->addWidget(window_, 0, Qt::AlignBaseline | Qt::AlignRight);
    layout->addLayout(header);

    context_ = new QLabel(this);
    context_->setObjectName("live-assistant-answer-context");
    context_->setFont(textFont(font(), TextStyle::callout));
    setTextColor(context_, ColorRole::secondaryText);
    context_->setWordWrap(true);
    layout->addWidget(context_);

    progress_ = new QProgressBar(this);
    progress_->setObjectName("live-assistant-answer-progress");
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumSize(48, 6);
    layout->addWidget(progress_);

    answer_ = answerText(this);
    layout->addWidget(answer_);

    failure_ = new QWidget(this);
    auto* failureRow = new QHBoxLayout(failure_);
    failureRow->setContentsMargins(0, 0, 0, 0);
    failureRow->setSpacing(6);
    QLabel* warningSymbol = style::symbolLabel("exclamationmark.triangle", failure_);
    setTextColor(warningSymbol, ColorRole::concern);
    warningSymbol->setFont(textFont(font(), TextStyle::caption));
    failureText_ = new QLabel(failure_);
    failureText_->setObjectName("live-assistant-answer-failure");
    failureText_->setFont(textFont(font(), TextStyle::caption));
    setTextColor(failureText_, ColorRole::concern);
    failureText_->setWordWrap(true);
    auto* retryButton = new QPushButton("Retry", failure_);
    retryButton->setObjectName("live-assistant-answer-retry");
    retryButton->setFlat(true);
    retryButton->setFont(textFont(font(), TextStyle::caption));
    connect(retryButton, &QPushButton::clicked, this, [this] {
        if (retry_) {
            retry_();
        }
    });
    failureRow->addWidget(warningSymbol, 0, Qt::AlignVCenter);
    failureRow->addWidget(failureText_, 1, Qt::AlignVCenter);
    failureRow->addWidget(retryButton, 0, Qt::AlignVCenter);
    layout->addWidget(failure_);

    stopped_ = new QLabel("Stopped", this);
    stopped_->setObjectName("live-assistant-answer-stopped");
    stopped_->setFont(textFont(font(), TextStyle::caption));
    setTextColor(stopped_, ColorRole::secondaryText);
    layout->addWidget(stopped_);

    present(exchange, streaming);
}

void LiveAssistantAnswerView::present(const LiveAssistantExchange& exchange, bool streaming) {
    exchange_ = exchange;
    streaming_ = streaming;
    namespace rules = liveAssistantPanel;
    title_->setText(qt(rules::answerTitle(exchange_)));
    window_->setText(qt(rules::answerWindowText(exchange_)));
    window_->setToolTip(qt(rules::answerWindowToolTip(exchange_)));
    const auto context = rules::answerContextLine(exchange_);
    context_->setVisible(context.has_value());
    context_->setText(qt(context.value_or("")));

    const bool progress = rules::answerShowsProgress(exchange_, streaming_);
    progress_->setVisible(progress);
    answer_->setVisible(!progress);
    showAnswer();

    const auto outcome = rules::answerOutcome(exchange_);
    failure_->setVisible(outcome && outcome->failed);
    stopped_->setVisible(outcome && !outcome->failed);
    if (outcome && outcome->failed) {
        failureText_->setText(qt(outcome->text));
    }
}

void LiveAssistantAnswerView::showAnswer() {
    // Rebuilding the text costs as much as the answer is long; streaming
    // hands over the same answer again with every change of another
    // exchange, so unchanged text is left alone.
    const std::string& answer = exchange_.answer;
    if (hasShownAnswer_ && shownAnswer_ == answer) {
        return;
    }
    // The answer is read line by line, so while it only grows, the lines
    // before its last line break stay as they are shown: only what follows
    // them is taken away and read again.
    QTextDocument& document = *answer_->document();
    std::size_t from = 0;
    if (hasShownAnswer_ && answer.size() >= renderedLinesBytes_ &&
        answer.compare(0, renderedLinesBytes_, shownAnswer_, 0, renderedLinesBytes_) == 0) {
        QTextCursor tail(&document);
        tail.setPosition(renderedLinesEnd_);
        tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        tail.removeSelectedText();
        from = renderedLinesBytes_;
    } else {
        document.clear();
        renderedLinesBytes_ = 0;
        renderedLinesEnd_ = 0;
    }
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    const std::size_t lastBreak = answer.rfind('\n');
    if (lastBreak != std::string::npos && lastBreak + 1 > from) {
        append(cursor, answer_->palette(), std::string_view(answer).substr(from, lastBreak + 1 - from));
        renderedLinesBytes_ = lastBreak + 1;
        renderedLinesEnd_ = cursor.position();
        from = lastBreak + 1;
    }
    append(cursor, answer_->palette(), std::string_view(answer).substr(from));
    shownAnswer_ = answer;
    hasShownAnswer_ = true;
}

} // namespace mirvak
