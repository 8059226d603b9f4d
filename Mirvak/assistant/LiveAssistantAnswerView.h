#pragma once

#include "MirvakCore/llm/LiveAssistantDocument.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QUrl;

namespace mirvak {

// Whether a link in an answer may be opened: http and https only, since
// the text comes from a provider.
bool isWebLink(const QUrl& url);

// One exchange of the live assistant's answer list: the title, the
// stretch of live transcript it used, the user's context, the answer (as
// inline Markdown, selectable) and how it ended. Keeps no state of its own;
// the panel hands it each changed exchange.
class LiveAssistantAnswerView : public QWidget {
    Q_OBJECT
public:
    LiveAssistantAnswerView(const LiveAssistantExchange& exchange, bool streaming, std::function<void()> retry,
                            QWidget* parent = nullptr);

    void present(const LiveAssistantExchange& exchange, bool streaming);
    const std::string& exchangeID() const { return exchange_.id; }

private:
    void showAnswer();

    LiveAssistantExchange exchange_;
    bool streaming_ = false;
    bool hasShownAnswer_ = false;
    std::string shownAnswer_;
    // The shown answer's bytes up to its last line break, and where their
    // text ends in the view.
    std::size_t renderedLinesBytes_ = 0;
    int renderedLinesEnd_ = 0;
    std::function<void()> retry_;
    QLabel* title_ = nullptr;
    QLabel* window_ = nullptr;
    QLabel* context_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTextBrowser* answer_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    QLabel* stopped_ = nullptr;
};

} // namespace mirvak
