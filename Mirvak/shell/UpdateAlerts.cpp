#include "Mirvak/shell/UpdateAlerts.h"

#include "Mirvak/recorder/FeedUpdateEngine.h"
#include "Mirvak/recorder/MirvakUpdater.h"

#include <QMessageBox>
#include <QPushButton>

namespace mirvak {

void UpdateAlerts::install(MirvakUpdater& updates) {
    updates.showCheckFailure = [](const std::string& description) {
        QMessageBox box(QMessageBox::Warning, "Mirvak", "Could Not Check for Updates", QMessageBox::Ok);
        box.setInformativeText(QString::fromStdString(description));
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
    };
    updates.confirmRestart = [] {
        QMessageBox box(QMessageBox::Question, "Mirvak", "Restart Mirvak to Install Update?");
        box.setInformativeText("Recordings and processing must finish before restarting.");
        QPushButton* restart = box.addButton("Restart Now", QMessageBox::AcceptRole);
        box.addButton("Later", QMessageBox::RejectRole);
        box.setDefaultButton(restart);
        box.exec();
        return box.clickedButton() == restart;
    };
    if (auto* feed = dynamic_cast<FeedUpdateEngine*>(&updates.engine())) {
        feed->presentUpdate = [](const std::optional<UpdateItem>& item) {
            QMessageBox box(QMessageBox::Information, "Mirvak",
                            item ? "A New Version of Mirvak Is Available" : "Mirvak Is Up to Date", QMessageBox::Ok);
            box.setInformativeText(
                item ? QString::fromStdString("Mirvak " + item->displayVersion +
                                              " is available. Install it with your system\u2019s package manager.")
                     : QString("You have the newest version of Mirvak."));
            box.exec();
        };
    }
}

} // namespace mirvak
