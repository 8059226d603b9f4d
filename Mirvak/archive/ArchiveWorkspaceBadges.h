#pragma once

#include "MirvakCore/search/MeetingWorkspaceMetadata.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

namespace mirvak {

class ArchiveWorkspaceModel;

// A meeting's organisation marks beside its title: a yellow star for a
// favourite, a bookmark for review later and, in the full form, its tags
// as "a · b" (tooltip "a, b"). It follows the model's document and reads
// nothing from disk; with no model, or no marks, it is hidden and takes no
// space. Drawn as one accessible element that names the marks. GUI thread
// only.
class ArchiveWorkspaceBadges : public QWidget {
    Q_OBJECT

public:
    // What the row shows for one meeting's record.
    struct Content {
        bool favorite = false;
        bool reviewLater = false;
        QString tags;     // "a · b"; empty in the compact form
        QString tagsHelp; // "a, b"
        bool isEmpty() const { return !favorite && !reviewLater && tags.isEmpty(); }
        // "Favorite, Review later, a · b".
        QString accessibleText() const;
        bool operator==(const Content&) const = default;
    };

    ArchiveWorkspaceBadges(ArchiveWorkspaceModel* workspace, std::string meetingID, bool compact,
                           QWidget* parent = nullptr);

    static Content content(const MeetingWorkspaceMetadata& marks, bool compact);
    // The tags as the badges read them: joined by " · ".
    static QString tagsText(const std::vector<std::string>& tags);
    // Their help text: joined by ", ".
    static QString tagsHelp(const std::vector<std::string>& tags);
    // The star's tint.
    static QColor favoriteColor();

    const Content& shown() const { return content_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QFont badgeFont() const;
    int symbolSide() const;

    QPointer<ArchiveWorkspaceModel> workspace_;
    std::string meetingID_;
    bool compact_;
    Content content_;
};

} // namespace mirvak
