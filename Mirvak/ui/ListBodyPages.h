#pragma once

#include "Mirvak/ui/ListBody.h"

#include <QStackedWidget>

namespace mirvak {

class SkeletonListRows;

// The body of a list screen: one page for each `ListBody`, one shown at a
// time. The loading page is its own (skeleton rows at the top, the rest
// left blank) and shows first; the screen makes the empty and the list
// pages and hands them over once each, right after construction.
//
// Threading: GUI thread only.
class ListBodyPages : public QStackedWidget {
    Q_OBJECT

public:
    // `loadingRowCount` skeleton rows, read by assistive technology as
    // `loadingLabel`.
    ListBodyPages(int loadingRowCount, const QString& loadingLabel, QWidget* parent = nullptr);

    // The pages take `page` over.
    void setEmptyPage(QWidget* page);
    void setListPage(QWidget* page);

    void showBody(ListBody body);
    ListBody body() const { return body_; }

    SkeletonListRows* loadingRows() const { return loadingRows_; }
    // The page shown, the skeleton rows standing for the loading page.
    QWidget* shownPage() const;

private:
    QWidget* pageOf(ListBody body) const;

    ListBody body_ = ListBody::loading;
    SkeletonListRows* loadingRows_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QWidget* listPage_ = nullptr;
};

} // namespace mirvak
