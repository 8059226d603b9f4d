#include "Mirvak/insights/SpeakerReviewSection.h"

#include "Mirvak/ui/ThemeFollower.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/insights/SpeakerAppearanceEditor.h"
#include "Mirvak/insights/SpeakerReviewRules.h"
#include "Mirvak/insights/SpeakerSummaryControls.h"
#include "Mirvak/insights/SpeakerSummaryRules.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/ReviewSection.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/platform/Error.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QHideEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <cmath>

namespace mirvak {

namespace {

using Rules = SpeakerReviewRules;

QString qt(const std::string& text) { return QString::fromStdString(text); }

QLabel* textLabel(const char* name, const QFont& font, bool secondary, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    if (secondary) {
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

// The text of `text` in `font` cut to `lines` lines of `width`, the last
// one elided.
QStringList wrapped(const QString& text, const QFont& font, double width, int lines) {
    QStringList result;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int consumed = 0;
    while (result.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        consumed = line.textStart() + line.textLength();
        result << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (consumed < text.size() && !result.isEmpty()) {
        result.back() =
            QFontMetricsF(font).elidedText(result.back() + " " + text.mid(consumed), Qt::ElideRight, width);
    }
    return result;
}

// One profile as a bordered button 100 wide: the avatar (its symbol, or
// the initials) in a 32 by 32 circle, the display name in caption type on
// at most two lines, and the source line in caption-2 type and the
// secondary colour. Tinted with the accent while selected.
// The profile a chip stands for.
constexpr char profileIDProperty[] = "mirvakProfileID";

class SpeakerChip : public QAbstractButton {
public:
    static constexpr int labelWidth = 100;
    static constexpr int avatarSide = 32;
    static constexpr int spacing = 4;
    static constexpr int padding = 8;
    static constexpr double radius = 8;

    SpeakerChip(std::string name, std::string sourceLine, std::optional<std::string> symbol, std::string initials,
                QColor tint, bool selected, QWidget* parent)
        : QAbstractButton(parent), name_(qt(name)), sourceLine_(qt(sourceLine)), symbol_(std::move(symbol)),
          initials_(qt(initials)), tint_(std::move(tint)) {
        setObjectName("speakerChip");
        setCheckable(true);
        setChecked(selected);
        CheckableButtonAccessible::install(this);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    const QString& name() const { return name_; }
    const QString& sourceLine() const { return sourceLine_; }
    const std::optional<std::string>& symbol() const { return symbol_; }
    const QString& initials() const { return initials_; }

    QSize sizeHint() const override {
        const QFontMetricsF caption(textFont(font(), TextStyle::caption));
        const QFontMetricsF caption2(textFont(font(), TextStyle::caption2));
        const double height = padding + avatarSide + spacing + 2 * caption.lineSpacing() + spacing +
                              caption2.lineSpacing() + padding;
        return {labelWidth + 2 * padding, static_cast<int>(std::ceil(height))};
    }

    // Called with the place (in the chip) of a context-menu request, and
    // whether it came from the keyboard (Shift+F10, the Menu key) rather
    // than the mouse.
    std::function<void(QPoint, bool)> menuRequested;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (!menuRequested) {
            QAbstractButton::contextMenuEvent(event);
            return;
        }
        event->accept();
        menuRequested(event->pos(), event->reason() == QContextMenuEvent::Keyboard);
    }
    void nextCheckState() override {} // the review decides the selection

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = tint_;
        fill.setAlphaF(isDown() ? 0.24 : (isChecked() ? 0.16 : 0.08));
        QColor edge = tint_;
        edge.setAlphaF(isChecked() ? 0.6 : 0.25);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(frame, radius, radius);

        const QColor primary = roleColor(palette(), ColorRole::primaryText);
        const QColor secondary = roleColor(palette(), ColorRole::secondaryText);
        const double left = padding;
        double y = padding;
        const QRectF avatar(left + (labelWidth - avatarSide) / 2.0, y, avatarSide, avatarSide);
        QColor disc = tint_;
        disc.setAlphaF(0.18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        painter.drawEllipse(avatar);
        const QPixmap symbol =
            symbol_ ? SymbolIcon::tinted(*symbol_, 22, devicePixelRatioF(), isChecked() ? tint_ : primary) : QPixmap();
        if (!symbol.isNull()) {
            painter.drawPixmap(QRectF(avatar.center().x() - 11, avatar.center().y() - 11, 22, 22), symbol,
                               QRectF(symbol.rect()));
        } else if (symbol_) {
            // No icon for the symbol in this theme: its name stands in.
            painter.setPen(primary);
            painter.setFont(textFont(font(), TextStyle::caption2));
            painter.drawText(avatar, Qt::AlignCenter, qt(symbol_->substr(0, 1)));
        } else {
            painter.setPen(isChecked() ? tint_ : primary);
            painter.setFont(textFont(font(), TextStyle::headline));
            painter.drawText(avatar, Qt::AlignCenter, initials_);
        }
        y += avatarSide + spacing;

        const QFont caption = textFont(font(), TextStyle::caption);
        const QFontMetricsF captionMetrics(caption);
        painter.setFont(caption);
        painter.setPen(primary);
        const QStringList lines = wrapped(name_, caption, labelWidth, 2);
        for (const QString& line : lines) {
            painter.drawText(QRectF(left, y, labelWidth, captionMetrics.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop,
                             line);
            y += captionMetrics.lineSpacing();
        }
        y = padding + avatarSide + spacing + 2 * captionMetrics.lineSpacing() + spacing;
        const QFont caption2 = textFont(font(), TextStyle::caption2);
        painter.setFont(caption2);
        painter.setPen(secondary);
        painter.drawText(QRectF(left, y, labelWidth, QFontMetricsF(caption2).lineSpacing()),
                         Qt::AlignHCenter | Qt::AlignTop,
                         QFontMetricsF(caption2).elidedText(sourceLine_, Qt::ElideRight, labelWidth));

        if (hasFocus()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = rect().adjusted(2, 2, -2, -2);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }

private:
    QString name_;
    QString sourceLine_;
    std::optional<std::string> symbol_;
    QString initials_;
    QColor tint_;
};

} // namespace

SpeakerReviewSection::Save SpeakerReviewSection::saveOf(CatalogService& service) {
    return [&service](SpeakerProfileAppearance appearance, std::string profileID, ArchiveEntry entry) {
        return service.saveSpeakerProfile(std::move(appearance), std::move(profileID), std::move(entry));
    };
}

SpeakerReviewSection::SpeakerReviewSection(Theme theme, Inputs inputs, SpeakerReviewModel& model, Save save,
                                           Select select, Play play, RecorderStore* store, QWidget* parent)
    : QWidget(parent), theme_(theme), inputs_(std::move(inputs)), model_(model), save_(std::move(save)),
      select_(std::move(select)), play_(std::move(play)), store_(store) {
    setObjectName("speakerReviewSection");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    section_ = new ReviewSection(Rules::title, Rules::systemImage, ColorRole::secondaryText, this);
    section_->setObjectName("speakersSection");
    outer->addWidget(section_);
    QVBoxLayout* content = section_->content();
    const QFont body = font();

    // 1. The chips, scrolled sideways.
    chipArea_ = new QScrollArea(section_);
    chipArea_->setObjectName("speakerChips");
    // Tab goes from chip to chip, each scrolled into view; the strip
    // itself would be a nameless stop between them and the control before.
    chipArea_->setFocusPolicy(Qt::NoFocus);
    chipArea_->setFrameShape(QFrame::NoFrame);
    chipArea_->setWidgetResizable(true);
    chipArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    chipArea_->viewport()->setAutoFillBackground(false);
    chipRow_ = new QWidget(chipArea_);
    chipRow_->setAutoFillBackground(false);
    chipLayout_ = new QHBoxLayout(chipRow_);
    chipLayout_->setContentsMargins(0, 0, 0, 0);
    chipLayout_->setSpacing(12);
    chipLayout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    all_ = new QPushButton(SymbolIcon::icon(Rules::allSpeakersSymbol), Rules::allSpeakers, chipRow_);
    all_->setObjectName("speakerAll");
    all_->setToolTip("Play and show all speakers");
    chipLayout_->addWidget(all_, 0, Qt::AlignTop);
    chipLayout_->addStretch(1);
    chipArea_->setWidget(chipRow_);
    // The chips sit on the card itself (the scroll area would fill its row).
    chipRow_->setAutoFillBackground(false);
    content->addWidget(chipArea_);
    connect(all_, &QPushButton::clicked, this, [this] {
        if (select_) {
            select_(std::nullopt);
        }
    });

    // 2. The empty state.
    empty_ = textLabel("speakersEmpty", textFont(body, TextStyle::callout), true, section_);
    empty_->setText(Rules::emptyText);
    content->addWidget(empty_);

    // 3. The selected profile.
    details_ = new QWidget(section_);
    details_->setObjectName("speakerDetails");
    auto* rows = new QVBoxLayout(details_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    passages_ = textLabel("speakerPassages", textFont(body, TextStyle::caption), true, details_);
    noPlayable_ = textLabel("speakerNoPlayable", body, true, details_);
    noPlayable_->setText(Rules::noPlayableText);
    groupNote_ = textLabel("speakerGroupNote", textFont(body, TextStyle::caption), true, details_);
    groupNote_->setText(Rules::groupNote);
    edit_ = new QPushButton(Rules::editTitle, details_);
    edit_->setObjectName("speakerEdit");
    edit_->setToolTip("Give this speaker a name and avatar for this meeting");
    controls_ = new SpeakerSummaryControls(
        store, model_, [this](std::optional<std::string> problem) { setProblem(std::move(problem)); }, details_);
    notesCaption_ = textLabel("speakerNotesCaption", textFont(body, TextStyle::caption), true, details_);
    notesCaption_->setText(SpeakerSummaryRules::notesCaption);
    notes_ = new SummaryReviewView(
        theme_, {},
        [this](const SummaryCitation& citation) {
            if (play_) {
                play_(citation);
            }
        },
        SpeakerSummaryRules::notesHeading, true, std::nullopt, details_);
    rows->addWidget(passages_);
    rows->addWidget(noPlayable_);
    rows->addWidget(groupNote_);
    rows->addWidget(edit_, 0, Qt::AlignLeft);
    rows->addWidget(controls_);
    rows->addWidget(notesCaption_);
    rows->addWidget(notes_);
    content->addWidget(details_);
    connect(edit_, &QPushButton::clicked, this, [this] { openEditor(); });

    // 4. Loading.
    loading_ = new QWidget(section_);
    loading_->setObjectName("speakersLoading");
    auto* loadingRow = new QHBoxLayout(loading_);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(8);
    loadingRow->addWidget(new LoadingSpinner(14, loading_));
    auto* loadingText = textLabel("speakersLoadingText", textFont(body, TextStyle::caption), true, loading_);
    loadingText->setText(Rules::loadingText);
    loadingText->setWordWrap(false);
    loadingRow->addWidget(loadingText);
    loadingRow->addStretch(1);
    loading_->setAccessibleName(Rules::loadingText);
    content->addWidget(loading_);

    // 5. The problem.
    problemLabel_ = new ProblemLabel(QString(), Rules::problemSymbol, section_);
    problemLabel_->setObjectName("speakersProblem");
    problemLabel_->setTextFont(textFont(body, TextStyle::caption));
    problemLabel_->setSelectable(true);
    problemLabel_->setWrapping(true);
    content->addWidget(problemLabel_);

    connect(&model_, &SpeakerReviewModel::changed, this, [this] { refresh(); });
    // The chips and the tints are made again in the colours the section
    // shows after each change of them.
    followTheme(this, ThemedAspect::look, [this](const Theme& shown) {
        theme_ = shown;
        notes_->setTheme(shown);
        chipFacts_.reset();
        refresh();
    });
}

SpeakerReviewSection::~SpeakerReviewSection() = default;

void SpeakerReviewSection::setInputs(Inputs inputs) {
    // The review tells of every playback tick; the section redraws only for
    // inputs that differ in what it shows or acts on.
    const bool same = inputs.selection == inputs_.selection && inputs.playbackPlan == inputs_.playbackPlan &&
                      inputs.entry.directory == inputs_.entry.directory &&
                      inputs.entry.meeting.id() == inputs_.entry.meeting.id() &&
                      inputs.entry.meeting.sources == inputs_.entry.meeting.sources &&
                      inputs.summaries == inputs_.summaries;
    if (same) {
        return;
    }
    const bool newSelection = inputs.selection != inputs_.selection;
    inputs_ = std::move(inputs);
    if (newSelection) {
        // The selection's editor, request and problem end with it.
        if (editor_) {
            editor_->close();
        }
        problem_.reset();
    }
    refresh();
    if (newSelection && editAfterSelection_) {
        const bool asked = inputs_.selection == editAfterSelection_;
        editAfterSelection_.reset();
        if (asked) {
            openEditor();
        }
    }
}

void SpeakerReviewSection::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    notes_->setTheme(theme);
    refresh();
}

void SpeakerReviewSection::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The summary request is let go when the section disappears (not when
    // its window is merely minimised).
    if (!event->spontaneous()) {
        controls_->abandonRequest();
    }
}

QColor SpeakerReviewSection::tint(bool selected) const {
    return selected ? Theme::toQColor(theme_.accent()) : roleColor(palette(), ColorRole::secondaryText);
}

void SpeakerReviewSection::rebuildChips() {
    ChipFacts facts{model_.profiles(), model_.appearances(), inputs_.selection, inputs_.entry.meeting.sources, theme_};
    if (chipFacts_ == facts) {
        return;
    }
    chipFacts_ = std::move(facts);
    ++chipBuilds_;
    // The chip the keyboard is on (the one just chosen with Space) keeps
    // the focus in its new make; hidden, Qt would hand it on to a control
    // further down the review.
    std::optional<std::string> focusedID;
    for (QAbstractButton* chip : chips_) {
        if (chip->hasFocus()) {
            focusedID = chip->property(profileIDProperty).toString().toStdString();
        }
    }
    for (QAbstractButton* chip : chips_) {
        chip->deleteLater();
        chip->hide();
    }
    chips_.clear();
    // "All Speakers" is tinted only while no profile is chosen at all.
    const ThemedColor allTint(!inputs_.selection ? ColorRole::accent : ColorRole::secondaryText);
    setButtonTextColor(all_, allTint);
    SymbolIcon::showTinted(all_, Rules::allSpeakersSymbol, 16, allTint);
    int index = 1;
    for (const MeetingSpeakerProfile& profile : model_.profiles()) {
        const std::string name = Rules::displayName(profile, model_.appearances());
        const std::string source = Rules::sourceName(inputs_.entry.meeting, profile.sourceID);
        const bool selected = inputs_.selection == profile.id;
        auto* chip = new SpeakerChip(name, Rules::chipSourceLine(profile, source),
                                     Rules::avatarSymbol(profile, model_.appearances()), Rules::initials(name),
                                     tint(selected), selected, chipRow_);
        chip->setAccessibleName(qt(Rules::chipAccessibleName(name, source, profile.passageCount)));
        chip->setToolTip(qt(name));
        chip->setProperty(profileIDProperty, qt(profile.id));
        const std::string id = profile.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] {
            if (select_) {
                select_(id);
            }
        });
        chip->menuRequested = [this, chip, id](QPoint at, bool fromKeyboard) {
            showChipMenu(chip, id, at, fromKeyboard);
        };
        chipLayout_->insertWidget(index++, chip, 0, Qt::AlignTop);
        chips_.push_back(chip);
        if (focusedID == profile.id) {
            chip->show();
            chip->setFocus(Qt::OtherFocusReason);
        }
    }
    // Tall enough for the chips and the scroll bar below them.
    int rowHeight = all_->sizeHint().height();
    for (QAbstractButton* chip : chips_) {
        rowHeight = std::max(rowHeight, chip->sizeHint().height());
    }
    chipArea_->setFixedHeight(rowHeight + chipArea_->horizontalScrollBar()->sizeHint().height());
}

void SpeakerReviewSection::refresh() {
    rebuildChips();
    empty_->setVisible(Rules::showsEmptyText(!model_.profiles().empty(), model_.isLoading()));

    const MeetingSpeakerProfile* profile = Rules::selectedProfile(model_.profiles(), inputs_.selection);
    details_->setVisible(profile != nullptr);
    const Rules::Offer offer = profile ? Rules::offer(*profile) : Rules::Offer::nothing;
    if (profile) {
        passages_->setText(qt(Rules::passagesText(profile->passageCount)));
        noPlayable_->setVisible(Rules::showsNoPlayable(inputs_.playbackPlan, model_.isLoading()));
        groupNote_->setVisible(offer == Rules::Offer::groupNote);
        edit_->setVisible(offer == Rules::Offer::editAndSummaries);
    }
    controls_->setProfile(inputs_.entry, offer == Rules::Offer::editAndSummaries && profile
                                             ? std::optional<std::string>(profile->id)
                                             : std::nullopt);
    const std::vector<SummaryDocument> summaries = Rules::selectedSummaries(inputs_.summaries, inputs_.selection);
    const bool hasNotes = profile && !summaries.empty();
    notesCaption_->setVisible(hasNotes);
    notes_->setVisible(hasNotes);
    notes_->setSummaries(summaries);
    notes_->setCurrentInputFingerprint(model_.fingerprint());

    loading_->setVisible(model_.isLoading());
    const std::optional<std::string> shown = Rules::shownProblem(problem_, model_.problem());
    problemLabel_->setVisible(shown.has_value());
    problemLabel_->setText(qt(shown.value_or(std::string())));
    if (editor_) {
        editor_->setSaving(saving_);
    }
}

void SpeakerReviewSection::setProblem(std::optional<std::string> problem) {
    problem_ = std::move(problem);
    refresh();
}

void SpeakerReviewSection::showChipMenu(QWidget* chip, const std::string& profileID, QPoint at, bool fromKeyboard) {
    if (chipMenu_) {
        chipMenu_->close();
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Named after the speaker it acts on, as a screen reader reads it.
    if (auto* speaker = dynamic_cast<SpeakerChip*>(chip)) {
        menu->setAccessibleName(speaker->name());
    }
    menu->addAction(Rules::editTitle, this, [this, profileID] { editProfile(profileID); });
    chipMenu_ = menu;
    menu->popup(chip->mapToGlobal(at));
    // Opened from the keyboard, the menu starts on its first entry, as a
    // menu bar's menus do: the entry takes the focus, so a screen reader
    // speaks the menu and the entry (it speaks no menu merely showing),
    // and Return acts on it at once.
    if (fromKeyboard && !menu->actions().isEmpty()) {
        menu->setActiveAction(menu->actions().front());
    }
}

void SpeakerReviewSection::editProfile(const std::string& profileID) {
    if (inputs_.selection == profileID) {
        openEditor();
        return;
    }
    // The editor is for the selected profile: it opens once the review has
    // made this one the selection.
    editAfterSelection_ = profileID;
    if (select_) {
        select_(profileID);
    }
}

void SpeakerReviewSection::openEditor() {
    const MeetingSpeakerProfile* profile = Rules::selectedProfile(model_.profiles(), inputs_.selection);
    if (!profile) {
        return;
    }
    if (editor_) {
        editor_->close();
    }
    const auto stored = model_.appearances().find(profile->id);
    auto* editor = new SpeakerAppearanceEditor(
        *profile, stored != model_.appearances().end() ? stored->second : SpeakerProfileAppearance{}, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setSaving(saving_);
    editor_ = editor;
    connect(editor, &SpeakerAppearanceEditor::saveRequested, this, [this] { saveEditor(); });
    editor->openBelow(edit_);
}

void SpeakerReviewSection::saveEditor() {
    if (!editor_ || saving_ || !save_) {
        return;
    }
    const SpeakerProfileAppearance entered = editor_->entered();
    const SpeakerProfileAppearance appearance{Rules::savedName(entered.name), entered.symbol};
    const std::string profileID = editor_->profileID();
    saving_ = true;
    refresh();
    std::future<void> saved;
    try {
        saved = save_(appearance, profileID, inputs_.entry);
    } catch (...) {
        std::promise<void> failed;
        failed.set_exception(std::current_exception());
        saved = failed.get_future();
    }
    continueOnGuiThread(this, std::move(saved), [this, appearance, profileID](std::future<void> ready) {
        saving_ = false;
        try {
            ready.get();
        } catch (...) {
            if (!isCancellation(std::current_exception())) {
                problem_ = describe(std::current_exception());
            }
            refresh();
            return;
        }
        model_.setAppearance(profileID, appearance);
        if (editor_ && editor_->profileID() == profileID) {
            editor_->close();
        }
        refresh();
    });
}

} // namespace mirvak
