#pragma once

#include "MirvakCore/explore/ExploreTopic.h"

#include <string>
#include <vector>

namespace mirvak::test {

// A topic with the fields the Topics page reads; the rest as a test sets.
inline ExploreTopic topicNamed(const std::string& term, const std::string& title, double score,
                               ExploreTopic::Trend trend = ExploreTopic::Trend::steady) {
    ExploreTopic topic;
    topic.term = term;
    topic.title = title;
    topic.score = score;
    topic.trend = trend;
    topic.meetingIDs = {"m-" + term + "-2", "m-" + term + "-1"};
    topic.mentions = 4;
    topic.weekly = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 1};
    return topic;
}

} // namespace mirvak::test
