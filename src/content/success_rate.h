#pragma once

#include <string>

namespace wordsky {

/// The success rate of `correct` right and `wrong` wrong answers, in percent with one
/// decimal: 0 when there are none or no right ones, 100 when there are no wrong ones.
/// Computed in single precision, each step rounded to float, then rounded to tenths with
/// halves to the even neighbour, so that the client and the server show the same figure for
/// the same counts (1 and 7 give 12.5; 23 and 57 give 28.8, where double would give 28.7).
float successRate(float correct, float wrong);

/// A rate in its shortest decimal form: "50", "33.3", "62.5".
std::string successRateNumber(float rate);

}  // namespace wordsky
