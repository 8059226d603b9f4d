#pragma once

#include "MirvakCore/explore/ExplorePerson.h"

#include <QWidget>

#include <string>
#include <vector>

class QLabel;

namespace mirvak {

// The roles a person had in meetings as a row of symbols, 6 points apart,
// in the secondary text colour: "waveform" for spoke, "calendar" for
// attended, "text.bubble" for mentioned, in that order, each only when the
// person had that role. With titles each symbol has its title beside it;
// without, the title is the symbol's tooltip and accessible name.
class RoleIcons : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;

    struct Entry {
        std::int64_t role = 0;
        std::string title;
        std::string symbol;
        bool operator==(const Entry&) const = default;
    };
    // The roles `roles` holds, in drawing order.
    static std::vector<Entry> entries(ExplorePerson::Role roles);

    RoleIcons(ExplorePerson::Role roles, bool showsTitles, QWidget* parent = nullptr);

    ExplorePerson::Role roles() const { return roles_; }
    bool showsTitles() const { return showsTitles_; }
    // One symbol label per entry, in order.
    const std::vector<QLabel*>& symbols() const { return symbols_; }
    // The title labels beside them; empty without titles.
    const std::vector<QLabel*>& titles() const { return titles_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbols();

    ExplorePerson::Role roles_;
    bool showsTitles_;
    std::vector<Entry> entries_;
    std::vector<QLabel*> symbols_;
    std::vector<QLabel*> titles_;
};

} // namespace mirvak
