#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/llm/SummaryEvidence.h"

#include <string>
#include <vector>

namespace mirvak::test {

// Two small revisions of one meeting, from the sentences the speech tests
// have flite speak, and a speaker attribution of the first.
//   "rev-a" (source "mic"):  a1 0–3 s, a2 3–7 s, a3 7–10 s (the question)
//   "rev-b" (source "app"):  b1 1.5–5 s, b2 5–8 s, b3 8–12 s (owner, deadline)
inline constexpr const char* fixtureMeetingID = "7F1D2C4B-0000-4000-8000-000000000001";

TranscriptDocument revisionA();
TranscriptDocument revisionB();
// "rev-a-speakers": rev-a attributed to Speaker 1 (a1, a3) and Speaker 2 (a2).
TranscriptDocument speakerRevision();

// Evidence of rev-a and rev-b: e0 a1, e1 b1, e2 a2, e3 b2, e4 a3, e5 b3.
std::vector<SummaryEvidence> fixtureEvidence();

// A minimal valid answer over `fixtureEvidence()`, as JSON text.
std::string validAnswer();

} // namespace mirvak::test
