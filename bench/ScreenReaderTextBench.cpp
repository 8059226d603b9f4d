// What a screen reader's questions about a text field cost on the GUI
// thread, which answers them between the user's keys: the word at the end
// of the text (asked after each Ctrl+Left or Ctrl+Right, for the caret's
// new and previous places) for a title, a long note and the longest text a
// field holds, and the boxes of every character of the longest field (a
// reader reviewing the screen asks for a whole line's extents, which Qt's
// bridge answers one character at a time). Each should stay well below a
// millisecond or two, whatever the field holds.
#include "Mirvak/ui/AccessibleTextUnit.h"
#include "Mirvak/ui/LineEditAccessible.h"
#include "bench/OffscreenApplication.h"

#include <QLineEdit>

#include <benchmark/benchmark.h>

namespace {

// `length` characters of words and spaces, as typed.
QString words(int length) {
    const QString pattern = QStringLiteral("Budget review two, quarterly plan. ");
    QString text;
    while (text.size() < length) {
        text += pattern;
    }
    return text.left(length);
}

void wordAtTheEnd(benchmark::State& state) {
    const QString text = words(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(mirvak::AccessibleTextUnit::of(text, static_cast<int>(text.size()),
                                                                QAccessible::WordBoundary,
                                                                mirvak::AccessibleTextUnit::Side::at));
    }
}

void everyCharacterBox(benchmark::State& state) {
    mirvak::bench::offscreenApplication();
    QLineEdit field(words(static_cast<int>(state.range(0))));
    field.resize(400, 30);
    field.show();
    mirvak::LineEditAccessible node(&field);
    for (auto _ : state) {
        for (int offset = 0; offset < node.characterCount(); ++offset) {
            benchmark::DoNotOptimize(node.characterRect(offset));
        }
    }
}

} // namespace

// 32,767 characters: the most a text field takes by default.
BENCHMARK(wordAtTheEnd)->Arg(17)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(everyCharacterBox)->Arg(17)->Arg(32767)->Unit(benchmark::kMillisecond);
