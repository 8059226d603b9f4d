#pragma once

#include <QWidget>

#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/artifacts/ActionItemChange.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <functional>
#include <optional>
#include <string>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mirvak {

class ProblemLabel;

// One of an action item's three detail editors (due date, owner, notes),
// shown in a popup under the row's More button. It is seeded from the item
// when it opens and hands its one change to `save`; the row runs the save,
// tells it `setSaving` (every control disabled meanwhile) and, after a
// refusal, `setProblem`. "Cancel", Escape or a click outside close it;
// `closed` then tells the row. The rules of each editor are the static
// functions.
class ActionItemEditorPopover : public QWidget {
    Q_OBJECT

public:
    enum class Editor { dueDate,
                        owner,
                        notes };

    struct Handlers {
        std::function<void(const ActionItemChange&)> save;
        std::function<void()> closed;
    };

    ActionItemEditorPopover(Editor editor, const ActionItem& item, const ZonedCalendar& calendar, Date now,
                            Handlers handlers, QWidget* parent = nullptr);
    ~ActionItemEditorPopover() override;

    Editor editor() const { return editor_; }
    void setSaving(bool saving);
    void setProblem(const std::optional<std::string>& problem);
    // Shows the popup under `anchor`, kept on the anchor's screen.
    void popUp(QWidget* anchor);
    // Drops the handlers: the row is going away and wants no more calls.
    void forget() { handlers_ = {}; }

    // The owner draft can be saved through "Save": not blank after
    // trimming, and at most 240 characters as typed.
    // The pop-up's name to assistive technologies (the headline it shows,
    // where it shows one).
    static QString accessibleTitle(Editor editor);
    static bool ownerSaveEnabled(const std::string& draft);
    // Notes of at most 4,000 characters, empty ones included.
    static bool notesSaveEnabled(const std::string& draft);
    // "12 / 4,000", both numbers in the system locale's grouping.
    static QString notesCounter(const std::string& draft);
    // The stored due date, else this moment tomorrow (the same time of day),
    // else this moment.
    static Date dueDateSeed(const ActionItem& item, const ZonedCalendar& calendar, Date now);
    // 12:00 of the chosen day in the calendar's zone (the next existing time
    // when noon is skipped); `day` unchanged when no such time can be formed.
    static Date noonOf(Date day, const ZonedCalendar& calendar);

    // Pieces, for tests and the real-window checks.
    QCalendarWidget* calendarWidget() const { return calendar_; }
    QLineEdit* nameField() const { return name_; }
    QPushButton* useOriginalButton() const { return useOriginal_; }
    QLabel* originalOwnerLabel() const { return original_; }
    QPlainTextEdit* notesEditor() const { return notes_; }
    QLabel* counterLabel() const { return counter_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    ProblemLabel* problemLabel() const { return problem_; }
    // The editor's save, as its default button or Return would run it.
    void submit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildDueDate(const ActionItem& item, Date now);
    void buildOwner(const ActionItem& item);
    void buildNotes(const ActionItem& item);
    QWidget* buttonRow(QWidget* leading, const QString& saveTitle);
    void updateSaveEnabled();

    Editor editor_;
    std::string itemID_;
    ZonedCalendar zoned_;
    Handlers handlers_;
    bool saving_ = false;
    bool closedTold_ = false;

    QWidget* content_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton* useOriginal_ = nullptr;
    QLabel* original_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QLabel* counter_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    ProblemLabel* problem_ = nullptr;
};

} // namespace mirvak
