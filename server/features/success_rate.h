#pragma once

#include <cstdint>
#include <string>

namespace wordsky::server {

/// The share of `correct` among `correct` + `wrong`, in percent with one decimal (halves to
/// the even neighbour), written in its shortest form: 2 and 1 give "66.7", 1 and 0 give "100",
/// 0 and 0 give "0". The same rule the client uses for its own rates.
std::string successRateText(std::int64_t correct, std::int64_t wrong);

}  // namespace wordsky::server
