// The review's insight sections, offscreen. Goals: the "Sentiment
// signals" section with 20 moments and 16 speakers built and laid out
// < 30 ms; the "Meeting notes" of a summary of 120 claims with 3
// citations each built and laid out < 50 ms, and its picker switched
// between two such revisions < 50 ms; 200 transcript rows of which 50
// carry a signal badge painted < 2 ms slower than 200 without.
#include "bench/OffscreenApplication.h"
#include "Mirvak/insights/SentimentReviewView.h"
#include "Mirvak/insights/SummaryReviewView.h"
#include "Mirvak/review/transcript/TranscriptFindModel.h"
#include "Mirvak/review/transcript/TranscriptFollowModel.h"
#include "Mirvak/review/transcript/TranscriptPassageList.h"
#include "MirvakCore/archive/transcripts/TranscriptReadingLayout.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionViewItem>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace mirvak;

// Times how long the insight sections and transcript rows take to build, lay out and paint, using
// invented meetings. Two builders fill a sentiment reading and a summary outside the timed loops,
// so the loops measure widgets and not test data. The first three benchmarks host a section in a
// Column and settle it, so that work Qt defers to the event loop is counted. The last drives the
// list's delegate directly against an image. Each benchmark calls this function first, because a
// QWidget needs an existing QApplication.
QApplication& application() { return bench::offscreenApplication(true); }

// Needs speakers above zero whenever moments is, since an utterance picks its speaker by
// remainder. With 16 speakers and 20 moments, moments 16 to 19 go back to s0 to s3, so those four
// hold two moments and the others one.
MeetingSentiment toneReading(int speakers, int moments) {
    SentimentDocument document;
    document.transcriptID = "T1";
    document.meetingID = "M1";
    document.sourceID = "app-audio";
    for (int s = 0; s < speakers; ++s) {
        SpeakerSentiment speaker;
        speaker.key = "s" + std::to_string(s);
        speaker.name = "Speaker number " + std::to_string(s + 1);
        speaker.speakingSeconds = 60.0 * (s + 1) + 7;
        speaker.valence = (s % 5) * 0.4 - 0.8;
        speaker.flaggedCounts.concern = s % 3;
        speaker.flaggedCounts.excitement = s % 2;
        document.speakers.push_back(speaker);
    }
    for (int m = 0; m < moments; ++m) {
        UtteranceSentiment utterance;
        utterance.utteranceID = "u" + std::to_string(m);
        utterance.start = 30.0 * m + 4;
        utterance.end = utterance.start + 5;
        utterance.speakerKey = "s" + std::to_string(m % speakers);
        utterance.flagged = true;
        // The remainder steps through the first four signals, so 20 moments give five of each;
        // allSentimentSignals must hold at least four entries.
        utterance.scores[allSentimentSignals[static_cast<std::size_t>(m % 4)]] = 0.8;
        utterance.evidence = {"not sure about this", "tone", "voice"};
        utterance.valence = -0.3;
        document.utterances.push_back(utterance);
    }
    MeetingSentiment sentiment;
    sentiment.summary = SentimentMeetingSummary({document}, 20);
    return sentiment;
}

// For claims of 1 or more, makes exactly that many: claim 0 is the overview and the rest are dealt
// over four lists. 120 gives 29 topics and 30 each of decisions, actions and questions, with 360
// citations at three each.
SummaryDocument longSummary(const std::string& id, int claims, int citations) {
    SummaryDocument summary;
    summary.id = id;
    summary.model = "model";
    summary.title = "Quarterly planning " + id;
    summary.transcriptIDs = {"T1", "T2"};
    auto claim = [&](int n) {
        SummaryClaim made;
        made.text = "Statement " + std::to_string(n) + " of the summary, long enough to wrap in a narrow column.";
        for (int c = 0; c < citations; ++c) {
            // Citations of one claim share an utterance and overlap in time: claim 2 gets 22 to
            // 25, 23 to 26 and 24 to 27 seconds.
            const double start = 11.0 * n + c;
            made.evidence.push_back({"T1", "mic-1", "u" + std::to_string(n), start, start + 3,
                                     "a quoted passage that supports the statement"});
        }
        if (n % 4 == 0) {
            made.owner = "Ana";
        }
        return made;
    };
    summary.overview = claim(0);
    for (int n = 1; n < claims; ++n) {
        std::vector<SummaryClaim>& list =
            n % 4 == 0 ? summary.topics : n % 4 == 1 ? summary.decisions
                                      : n % 4 == 2   ? summary.actions
                                                     : summary.questions;
        list.push_back(claim(n));
    }
    return summary;
}

// As the review column holds a section: in a scroll area of the window's
// size, laid out and painted as far as it shows.
class Column {
public:
    // Takes ownership of the section: setWidget makes it a child of the scroll area, which deletes
    // it along with the Column. Callers pass a bare new and must not delete it themselves.
    explicit Column(QWidget* section) {
        // Lets the section follow the viewport's width, so that its text wraps as in a real
        // column.
        area_.setWidgetResizable(true);
        area_.setWidget(section);
        area_.resize(760, 900);
        // Hidden widgets get no paint events, so without this settle would leave the painting out.
        area_.show();
    }
    void settle() {
        // Layout requests and repaints are posted, not done on the spot. Delivering them here puts
        // them inside the measured time.
        QApplication::processEvents();
        benchmark::DoNotOptimize(area_.widget()->height());
    }

private:
    QScrollArea area_;
};

void BM_ToneSectionBuilt(benchmark::State& state) {
    application();
    const MeetingSentiment sentiment = toneReading(16, 20);
    for (auto _ : state) {
        // The Column dies at the end of each pass, so tearing the section down is timed as well.
        Column column(new SentimentReviewView(Theme{}, sentiment, [](const SentimentMeetingSummary::Moment&) {}));
        column.settle();
    }
}

void BM_SummaryReviewBuilt(benchmark::State& state) {
    application();
    const std::vector<SummaryDocument> summaries{longSummary("a", 120, 3)};
    const auto play = [](const SummaryCitation&) {};
    for (auto _ : state) {
        Column column(new SummaryReviewView(Theme{}, summaries, play, "Meeting notes"));
        column.settle();
    }
}

void BM_SummaryRevisionSwitched(benchmark::State& state) {
    application();
    const std::vector<SummaryDocument> summaries{longSummary("a", 120, 3), longSummary("b", 120, 3)};
    const auto play = [](const SummaryCitation&) {};
    auto* view = new SummaryReviewView(Theme{}, summaries, play, "Meeting notes");
    Column column(view);
    // Finishes the first build outside the loop, so that the passes measure switches only.
    column.settle();
    bool first = true;
    for (auto _ : state) {
        // As the user's choice of a row does.
        emit view->picker()->activated(first ? 0 : 1);
        first = !first;
        column.settle();
    }
}

// Paints 200 passage rows through the list's delegate, `range(0)` of them
// with a flagged reading.
void BM_TranscriptRowsPainted(benchmark::State& state) {
    application();
    std::vector<TranscriptUtterance> utterances(200);
    for (std::size_t i = 0; i < utterances.size(); ++i) {
        utterances[i].id = "u" + std::to_string(i);
        utterances[i].start = 6.0 * static_cast<double>(i);
        utterances[i].end = utterances[i].start + 5;
        utterances[i].text = "We should look at the numbers for the next release before the review.";
        utterances[i].speaker = i % 2 ? "Ada Lovelace" : "Grace Hopper";
    }
    const TranscriptDocument document("rev", "meeting", "app", "model", "en", utterances);
    TranscriptPassageListInputs inputs;
    inputs.transcripts = {document};
    inputs.displayedDocument = document;
    inputs.selectedTranscriptID = document.id;
    inputs.reading = TranscriptReadingLayout(document, TranscriptReadingLayout::defaultTimestampInterval);
    for (int i = 0; i < state.range(0); ++i) {
        UtteranceSentiment reading;
        // Every fourth row gets a reading: u0, u4 and on to u196 for an argument of 50. A larger
        // argument would name ids past u199, which no utterance has.
        reading.utteranceID = "u" + std::to_string(i * 4);
        reading.flagged = true;
        reading.scores[allSentimentSignals[static_cast<std::size_t>(i % 4)]] = 0.7;
        reading.evidence = {"worried"};
        inputs.sentimentSignals[reading.utteranceID] = reading;
    }
    TranscriptFindModel find;
    TranscriptFollowModel follow;
    TranscriptPassageList list(&find, &follow);
    list.resize(420, 900);
    list.setInputs(inputs);
    QAbstractItemDelegate* delegate = list.itemDelegate();
    QAbstractItemModel* model = list.model();
    QImage image(420, 240, QImage::Format_ARGB32_Premultiplied);
    QStyleOptionViewItem option;
    option.initFrom(&list);
    for (auto _ : state) {
        QPainter painter(&image);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            // Offers sizeHint the real width first; the height of 200 is provisional and gives way
            // to the row's own on the next line.
            option.rect = QRect(QPoint(0, 0), QSize(420, 200));
            option.rect.setHeight(delegate->sizeHint(option, index).height());
            // Rows are painted over each other at the top left corner, so one small image serves
            // them all; what a row draws below 240 pixels is clipped.
            delegate->paint(&painter, option, index);
        }
    }
    state.counters["rows"] = model->rowCount();
}

} // namespace

BENCHMARK(BM_ToneSectionBuilt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryReviewBuilt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryRevisionSwitched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranscriptRowsPainted)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond);
