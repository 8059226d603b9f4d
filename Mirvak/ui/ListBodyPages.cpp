/*
 * Stacks the loading, empty and list pages and switches between them by `ListBody`, so that a
 * screen hands over its two pages and then only calls `showBody` as its state changes.
 */
#include "Mirvak/ui/ListBodyPages.h"

#include "Mirvak/ui/SkeletonListRows.h"

#include <QVBoxLayout>

namespace mirvak {

ListBodyPages::ListBodyPages(int loadingRowCount, const QString& loadingLabel, QWidget* parent)
    : QStackedWidget(parent) {
    loadingRows_ = new SkeletonListRows(loadingRowCount, loadingLabel, this);
    loadingPage_ = new QWidget(this);
    auto* column = new QVBoxLayout(loadingPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(loadingRows_);
    // The stretch takes the spare height; without it the rows would be laid out over the whole
    // page.
    column->addStretch(1);
    // The first page added to a QStackedWidget becomes its current one, which agrees with `body_`
    // starting as `loading`.
    addWidget(loadingPage_);
}

void ListBodyPages::setEmptyPage(QWidget* page) {
    emptyPage_ = page;
    addWidget(page);
}

void ListBodyPages::setListPage(QWidget* page) {
    listPage_ = page;
    addWidget(page);
}

QWidget* ListBodyPages::pageOf(ListBody body) const {
    switch (body) {
    case ListBody::loading:
        return loadingPage_;
    case ListBody::empty:
        return emptyPage_;
    case ListBody::list:
        return listPage_;
    }
    return loadingPage_;
}

void ListBodyPages::showBody(ListBody body) {
    body_ = body;
    // A page not handed over yet is null: `body_` changes but the page on screen stays, so hand
    // the pages over first.
    if (QWidget* page = pageOf(body)) {
        setCurrentWidget(page);
    }
}

QWidget* ListBodyPages::shownPage() const {
    QWidget* page = currentWidget();
    return page == loadingPage_ ? loadingRows_ : page;
}

} // namespace mirvak
