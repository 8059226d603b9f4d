#pragma once

#include <string>

namespace mirvak {

// A short duration as the chapters and insights panels write it: ICU's
// narrow unit style in the user's locale ("1h 2m", "45s", "1h" in US
// English), at most two adjacent units counted from the largest that is
// not zero, zero units left out, no fractions. The value is rounded to
// whole seconds, halves away from zero; a negative value or NaN counts as
// 0, and a value too large to write in seconds is written in whole hours.
// `locale` names an ICU locale; empty is the user's.
std::string compactDurationText(double seconds, const std::string& locale = {});

} // namespace mirvak
