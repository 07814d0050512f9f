#pragma once

#include <string>

namespace wordsky {

/// Turns a plain text into Pango markup that shows it literally (escapes & < > ' ").
std::string plainTextMarkup(const std::string& text);

/// Turns rich text ("<color=#FFCE00>", "<color=#888>", "<color=green>", <b>, <i>,
/// <size=N>, each with its closing tag) into balanced Pango markup. `pixelsPerUnit` scales
/// <size=N> from screen units to pixels. The markup shows exactly the characters of
/// `RichText::stripTags(text)`: a known tag with a value it cannot use (a colour that is
/// not one) is dropped without effect, a closing tag without its opening is dropped, tags
/// left open close at the end, and crossed tags are closed and reopened in order.
std::string richTextMarkup(const std::string& text, float pixelsPerUnit);

}  // namespace wordsky
