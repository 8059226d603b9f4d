#pragma once

#include <QLineEdit>

#include <functional>
#include <string>

namespace mirvak {

// The search field of an Explore list, bound both ways to the page's search
// text: each edit the user makes writes the field's whole text through
// `write` (clearing with the clear button too), and `update` brings the
// page's text to the field only when it differs, so an update arriving
// while the user types leaves the cursor and the selection alone. The
// prompt is the placeholder (it follows every update) and, as made, the
// accessible name.
class ExploreSearchField : public QLineEdit {
    Q_OBJECT

public:
    using Write = std::function<void(const std::string& text)>;

    ExploreSearchField(const std::string& prompt, Write write, QWidget* parent = nullptr);

    // The page's search text and prompt after a change on its side.
    void update(const std::string& text, const std::string& prompt);

private:
    Write write_;
};

} // namespace mirvak
