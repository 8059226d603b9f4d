#include "Mirvak/search-views/CommandPaletteOverlay.h"

#include "Mirvak/search-views/CommandPaletteModel.h"
#include "Mirvak/search-views/CommandPaletteView.h"
#include "Mirvak/search-views/PaletteDateLabel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace mirvak {

CommandPaletteOverlay::CommandPaletteOverlay(RecorderStore& store, const CommandPalettePresenter::Request& request,
                                             std::function<void()> dismiss, PaletteAction::Services services,
                                             Theme theme, QWidget* content)
    : QWidget(content), requestID_(request.id), dismiss_(std::move(dismiss)) {
    setObjectName("commandPaletteOverlay");
    setAttribute(Qt::WA_NoSystemBackground);
    const PaletteReviewContext review = request.review;
    QPointer<RecorderStore> weakStore(&store);
    auto perform = [weakStore, review, services](const PaletteAction& action) {
        if (weakStore) {
            action.perform(*weakStore, review, services);
        }
    };
    model_ = new CommandPaletteModel(store, review,
                                     PaletteQueryInterpreter::make(ZonedCalendar::current(), PaletteDateLabel::userLocale(), true),
                                     std::move(perform), dismiss_, {}, this);
    panel_ = new CommandPaletteView(*model_, theme, this);
    content->installEventFilter(this);
    // The panel grows and shrinks with its list.
    panel_->installEventFilter(this);
    setGeometry(content->rect());
    model_->refresh(true);
    place();
    // The meetings load once the palette is on screen.
    QPointer<CommandPaletteModel> model(model_);
    QTimer::singleShot(0, this, [model] {
        if (model) {
            model->prepare();
        }
    });
}

CommandPaletteOverlay::~CommandPaletteOverlay() = default;

QRect CommandPaletteOverlay::panelFrame(QSize content, int panelHeight) {
    const int width = std::min(CommandPaletteView::maximumWidth, std::max(0, content.width() - 2 * sideSpace));
    return {(content.width() - width) / 2, topSpace, width, panelHeight};
}

bool CommandPaletteOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    if (watched == panel_ && event->type() == QEvent::LayoutRequest) {
        QTimer::singleShot(0, this, &CommandPaletteOverlay::place);
    }
    return QWidget::eventFilter(watched, event);
}

void CommandPaletteOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void CommandPaletteOverlay::place() {
    panel_->setGeometry(panelFrame(size(), panel_->sizeHint().height()));
}

void CommandPaletteOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 36));
}

void CommandPaletteOverlay::mousePressEvent(QMouseEvent* event) {
    // Clicks on the panel stop there; this one landed on the dimmed area.
    event->accept();
    const std::function<void()> dismiss = dismiss_;
    if (dismiss) {
        dismiss();
    }
}

} // namespace mirvak
