/*
 * A line edit that keeps the store's search in step with its text and offers recent searches in a
 * popup below it. Edits go to the store first and then to updateSuggestions, which reads the
 * store's search, not the field's text, to decide whether to show the list. Changes made elsewhere
 * come in through refresh. Recent searches are held in the user defaults as one string, newest
 * first and one per line; static functions parse and update it, and Return adds to it. The popup
 * does not take the focus, so the field's key handler moves through its rows.
 */
#include "Mirvak/archive/ArchiveSearchField.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/SearchFieldClearButton.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>

#include <exception>

namespace mirvak {

std::vector<std::string> ArchiveSearchField::recentSearchList(const std::string& stored) {
    std::vector<std::string> list;
    std::size_t start = 0;
    while (start <= stored.size()) {
        // find gives npos for the last line, and min turns that into the string's end. Empty lines
        // are dropped: \"a\\n\\nb\" gives \"a\" and \"b\", after which start is 5, past the size
        // of 4, and the loop ends.
        const std::size_t end = std::min(stored.find('\n', start), stored.size());
        if (end > start) {
            list.push_back(stored.substr(start, end - start));
        }
        start = end + 1;
    }
    return list;
}

std::optional<std::string> ArchiveSearchField::rememberedSearches(const std::string& stored, std::string_view text) {
    const std::string entry = text::trimmed(text);
    // Blank text gives no result, which tells rememberSearch to leave the stored list as it is.
    if (entry.empty()) {
        return std::nullopt;
    }
    // Canonically equivalent texts are one entry; case and accents count.
    const std::string key = text::nfc(entry);
    std::string result = entry;
    // The new entry counts towards the limit. Storing \"a\" over \"b\\na\\nc\" gives
    // \"a\\nb\\nc\": the old \"a\" is skipped without being counted, so it moves to the front and
    // pushes nothing out.
    std::size_t kept = 1;
    for (const std::string& old : recentSearchList(stored)) {
        if (kept == recentSearchLimit) {
            break;
        }
        if (text::nfc(old) == key) {
            continue;
        }
        result += '\n';
        result += old;
        ++kept;
    }
    return result;
}

void ArchiveSearchField::rememberSearch(UserDefaults& defaults, std::string_view text) {
    const std::optional<std::string> stored =
        rememberedSearches(defaults.string(recentSearchesKey).value_or(std::string()), text);
    if (stored) {
        defaults.setString(recentSearchesKey, *stored);
    }
}

std::vector<std::string> ArchiveSearchField::suggestions(const std::string& search,
                                                         const std::vector<std::string>& recent) {
    // Recent searches are offered only for an empty search, so the first typed character hides
    // them.
    return search.empty() ? recent : std::vector<std::string>{};
}

std::string ArchiveSearchField::prompt(ArchiveSearchMode mode) {
    switch (mode) {
    case ArchiveSearchMode::meaning:
        return "Describe what was discussed, like \u201Cbudget cuts\u201D";
    case ArchiveSearchMode::exact:
        return "Search titles, transcripts, or saved notes";
    }
    // Reached only by a value outside the named modes, which gets the same prompt as exact.
    return "Search titles, transcripts, or saved notes";
}

bool ArchiveSearchField::canPublishSearchFocus(bool renamePending, bool newCollectionPending,
                                               std::optional<bool> organizationEditorPresented) {
    // An empty optional counts as no editor being presented.
    return !renamePending && !newCollectionPending && !organizationEditorPresented.value_or(false);
}

ArchiveSearchField::ArchiveSearchField(RecorderStore& store, QWidget* parent) : QLineEdit(parent), store_(store) {
    setObjectName("archiveSearch");
    enableNamedClearButton(*this);
    setMinimumWidth(260);
    setMaximumWidth(360);
    // textEdited comes only from the user's edits, so text set by refresh or choose is not sent
    // back to the store from here.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        store_.setSearch(text.toStdString());
        updateSuggestions();
    });
    // The clear button empties the field without an edit signal.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The second test skips the store when its search is already empty, as it is after refresh
        // has cleared the field.
        if (text.isEmpty() && !store_.search().empty()) {
            store_.setSearch(std::string());
        }
        if (hasFocus()) {
            updateSuggestions();
        }
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        hideSuggestions();
        rememberSearch(store_.search());
    });

    // A window of its own that never takes the focus, so that typing stays
    // in the field while it shows.
    popup_ = new QListWidget(this);
    popup_->setObjectName("recentSearches");
    popup_->setAccessibleName(QString::fromUtf8(suggestionsHeader.data(), suggestionsHeader.size()));
    popup_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    popup_->setAttribute(Qt::WA_ShowWithoutActivating);
    popup_->setFocusPolicy(Qt::NoFocus);
    popup_->setUniformItemSizes(true);
    popup_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    popup_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(popup_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(popup_->row(item)); });
    // The prompt names the search mode, which the browser's picker changes.
    connect(&store_.semanticSearch(), &SemanticSearchModel::modeChanged, this, &ArchiveSearchField::refresh);
    refresh();
}

ArchiveSearchField::~ArchiveSearchField() = default;

std::vector<std::string> ArchiveSearchField::recentSearchList() const {
    return recentSearchList(store_.defaults().string(recentSearchesKey).value_or(std::string()));
}

void ArchiveSearchField::rememberSearch(std::string_view text) {
    try {
        rememberSearch(store_.defaults(), text);
    } catch (const std::exception& error) {
        // The list is a convenience: the search itself went ahead.
        qWarning("Could not remember the search: %s", error.what());
    }
}

void ArchiveSearchField::refresh() {
    const QString prompt = QString::fromStdString(ArchiveSearchField::prompt(store_.semanticSearch().mode()));
    if (placeholderText() != prompt) {
        setPlaceholderText(prompt);
        setAccessibleName(prompt);
    }
    const QString search = QString::fromStdString(store_.search());
    // Setting equal text would still move the cursor to the end and drop the selection, which
    // would disturb typing whenever the store echoes the search back.
    if (text() != search) {
        setText(search);
    }
}

void ArchiveSearchField::updateSuggestions() {
    // No focus, a hidden field and a search with text all give an empty list, and so all close the
    // popup.
    const std::vector<std::string> rows = hasFocus() && isVisible()
                                              ? suggestions(store_.search(), recentSearchList())
                                              : std::vector<std::string>{};
    if (rows.empty()) {
        hideSuggestions();
        return;
    }
    popup_->clear();
    auto* header = new QListWidgetItem(QString::fromUtf8(suggestionsHeader.data(), suggestionsHeader.size()));
    // Having no flags makes the heading disabled, which is how choose tells it from an entry. It
    // is row 0, so the entries start at row 1.
    header->setFlags(Qt::NoItemFlags);
    header->setFont(textFont(font(), TextStyle::footnote, QFont::DemiBold));
    // The heading cannot be chosen, but it is text to read: secondary text
    // (the list is filled again each time it shows, in the colours of now),
    // not the disabled grey an item that cannot be chosen would take.
    header->setForeground(roleColor(popup_->palette(), ColorRole::secondaryText));
    popup_->addItem(header);
    const QIcon icon = QIcon::fromTheme("document-open-recent", SymbolIcon::icon("clock"));
    for (const std::string& entry : rows) {
        auto* item = new QListWidgetItem(icon, QString::fromStdString(entry));
        item->setData(Qt::UserRole, QString::fromStdString(entry));
        popup_->addItem(item);
    }
    // Row 1 exists because an empty list returned above. With a row height of 24, a frame of 1 and
    // 3 entries, the popup is 24 * 4 + 2 * 1 + 4 = 102 high, the heading being the fourth row.
    const int rowHeight = std::max(popup_->sizeHintForRow(1), fontMetrics().height() + 8);
    popup_->setFixedSize(width(), rowHeight * popup_->count() + 2 * popup_->frameWidth() + 4);
    // The popup is a window, so it needs screen coordinates although the field is its parent.
    popup_->move(mapToGlobal(QPoint(0, height() + 2)));
    // With no row chosen, Return searches for the field's text instead of picking an entry.
    popup_->setCurrentRow(-1);
    popup_->show();
    popup_->raise();
}

void ArchiveSearchField::hideSuggestions() { popup_->hide(); }

void ArchiveSearchField::choose(int row) {
    QListWidgetItem* item = popup_->item(row);
    if (!item || !(item->flags() & Qt::ItemIsEnabled)) {
        return;
    }
    const QString entry = item->data(Qt::UserRole).toString();
    hideSuggestions();
    // As if typed: the store's search follows, and with it the searches.
    store_.setSearch(entry.toStdString());
    // Must follow the store's update. setText emits textChanged, which runs updateSuggestions
    // while the field has the focus; a store search that was still empty would open the popup
    // again.
    setText(entry);
}

void ArchiveSearchField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    updateSuggestions();
    emit focusChanged(true);
}

void ArchiveSearchField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A press on the popup may take the focus away before the click is complete. Hiding the list
    // then would lose the choice, so it stays and choose hides it.
    if (!popup_->underMouse()) {
        hideSuggestions();
    }
    emit focusChanged(false);
}

void ArchiveSearchField::keyPressEvent(QKeyEvent* event) {
    if (popup_->isVisible()) {
        const int rows = popup_->count();
        switch (event->key()) {
        case Qt::Key_Down:
            // Goes round the entries and passes over the heading: with 4 rows, the current row
            // runs from -1 to 1, 2, 3 and back to 1.
            popup_->setCurrentRow(popup_->currentRow() + 1 < rows ? std::max(1, popup_->currentRow() + 1) : 1);
            return;
        case Qt::Key_Up:
            // From the first entry, or with none chosen, this goes to the last row.
            popup_->setCurrentRow(popup_->currentRow() > 1 ? popup_->currentRow() - 1 : rows - 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Without a chosen entry the key goes on to QLineEdit, whose returnPressed signal
            // hides the popup and remembers the search.
            if (popup_->currentRow() > 0) {
                choose(popup_->currentRow());
                return;
            }
            break;
        case Qt::Key_Escape:
            // Escape is used up here, so while the popup shows it closes only the popup.
            hideSuggestions();
            return;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace mirvak
