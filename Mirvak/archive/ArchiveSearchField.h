#pragma once

#include "Mirvak/search/SemanticSearchModel.h"

#include <QLineEdit>
#include <QPointer>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QListWidget;

namespace mirvak {

class RecorderStore;
class UserDefaults;

// The main window's archive search field, placed in the toolbar while the
// archive lists meetings or a collection and nothing records. Its text is
// the recorder's search: every edit writes RecorderStore::setSearch, which
// restarts the searches. Its prompt follows the search mode (exact or
// meaning). While it is empty and has the focus, a popup under it lists the
// recent searches ("Recent Searches", newest first); choosing one puts it
// into the field as typing would. Return remembers the text among the
// recent searches, stored under "archive.recentSearches" (at most five
// entries joined by line feeds, each trimmed, none twice by canonical
// equivalence).
//
// The rules are static functions so that tests reach them without a
// display. GUI thread only.
class ArchiveSearchField : public QLineEdit {
    Q_OBJECT

public:
    static constexpr std::string_view recentSearchesKey = "archive.recentSearches";
    static constexpr std::size_t recentSearchLimit = 5;
    static constexpr std::string_view suggestionsHeader = "Recent Searches";

    // The stored list as read: split at every line feed, empty pieces
    // dropped, nothing else changed.
    static std::vector<std::string> recentSearchList(const std::string& stored);
    // The stored text after submitting `text`; none when the trimmed text
    // is empty (the setting stays as it is).
    static std::optional<std::string> rememberedSearches(const std::string& stored, std::string_view text);
    // Updates the setting in `defaults` for a submitted text.
    static void rememberSearch(UserDefaults& defaults, std::string_view text);
    // The rows of the suggestions: the list while the search is the empty
    // text (one blank is not empty), nothing otherwise.
    static std::vector<std::string> suggestions(const std::string& search, const std::vector<std::string>& recent);
    static std::string prompt(ArchiveSearchMode mode);
    // The Find command may move the focus here: no rename or new collection
    // pending, and no organisation sheet of the browser open (absent counts
    // as closed).
    static bool canPublishSearchFocus(bool renamePending, bool newCollectionPending,
                                      std::optional<bool> organizationEditorPresented);

    explicit ArchiveSearchField(RecorderStore& store, QWidget* parent = nullptr);
    ~ArchiveSearchField() override;

    std::vector<std::string> recentSearchList() const;
    void rememberSearch(std::string_view text);
    // The popup of recent searches (hidden unless shown).
    QListWidget* suggestionsPopup() const { return popup_; }
    // Shows the recent searches under the field when they apply; hides
    // them otherwise.
    void updateSuggestions();
    // Follows the recorder's search text and mode.
    void refresh();

signals:
    // The keyboard focus came or went.
    void focusChanged(bool focused);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int row);
    void hideSuggestions();

    RecorderStore& store_;
    QListWidget* popup_ = nullptr;
};

} // namespace mirvak
