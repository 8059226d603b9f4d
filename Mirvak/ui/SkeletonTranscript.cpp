#include "Mirvak/ui/SkeletonTranscript.h"

#include "Mirvak/ui/SkeletonBlock.h"
#include "Mirvak/ui/SkeletonParagraph.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace mirvak {
namespace {

QWidget* utterances(int count, QWidget* parent) {
    auto* list = new QWidget(parent);
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 6, 0, 6);
    stack->setSpacing(22);
    for (int utterance = 0; utterance < count; ++utterance) {
        auto* item = new QVBoxLayout;
        item->setSpacing(10);
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        header->addWidget(new SkeletonBlock(84, 10, 4, list), 0, Qt::AlignVCenter);
        header->addWidget(new SkeletonBlock(36, 10, 4, list), 0, Qt::AlignVCenter);
        header->addStretch(1);
        item->addLayout(header);
        item->addWidget(new SkeletonParagraph(SkeletonTranscript::lineSet(utterance), 10, list));
        stack->addLayout(item);
    }
    stack->addStretch(1);
    return list;
}

} // namespace

SkeletonTranscript::SkeletonTranscript(int count, QWidget* parent)
    : SkeletonShimmer(
          "Loading transcript", [count](QWidget* host) { return utterances(std::max(count, 0), host); }, parent),
      count_(std::max(count, 0)) {
    setObjectName("skeletonTranscript");
}

const std::vector<double>& SkeletonTranscript::lineSet(int utterance) {
    static const std::array<std::vector<double>, 4> sets{
        std::vector<double>{1.0, 0.94, 0.7}, std::vector<double>{1.0, 0.5}, std::vector<double>{1.0, 0.97, 0.9, 0.42},
        std::vector<double>{0.8}};
    return sets[static_cast<std::size_t>(utterance) % sets.size()];
}

} // namespace mirvak
