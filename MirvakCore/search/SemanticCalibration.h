#pragma once

#include "MirvakCore/search/SemanticLanguage.h"

#include <string>
#include <vector>

namespace mirvak::SemanticCalibration {

// Ten fixed everyday sentences per language, about matters meetings do not
// discuss. Their mean similarity to a query is that query's baseline: what
// "no match at all" looks like for it.
std::vector<std::string> referenceSentences(SemanticLanguage language);

} // namespace mirvak::SemanticCalibration
