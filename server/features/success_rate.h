#pragma once

#include <cstdint>
#include <string>

namespace wordsky::server {

/// The share of `correct` among `correct` + `wrong`, in percent with one decimal, written in
/// its shortest form: 2 and 1 give "66.7", 1 and 0 give "100", 0 and 0 give "0". The client's
/// rule for its own rates (`successRate`), so both show the same figure.
std::string successRateText(std::int64_t correct, std::int64_t wrong);

}  // namespace wordsky::server
