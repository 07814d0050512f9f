#pragma once

#include <string>

namespace wordsky {

/// One problem found while reading a word file: where it is and what is wrong. Loading goes on
/// past a problem, so the records read before and after it stay usable.
struct WordsLoadIssue {
    std::string file;    ///< the resource or file name the text came from, e.g. "Words/words"
    int line = 0;        ///< 1-based line of the offending element; 0 when the file is missing
    std::string reason;  ///< what is wrong, for people
};

}  // namespace wordsky
