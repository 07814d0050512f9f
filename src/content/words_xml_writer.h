#pragma once

#include <string>

#include "content/words_content_plan.h"

namespace wordsky {

/// The text of "Words/words": categories, episodes and words numbered from 1 in document order,
/// one element or attribute list per line so that changes diff well.
std::string wordsXml(const ContentPlan& plan);

/// The text of "Words/words2": one entry per episode, in the same order and numbering.
std::string episodeWordsXml(const ContentPlan& plan);

/// `text` with the five XML special characters escaped.
std::string xmlEscape(const std::string& text);

}  // namespace wordsky
