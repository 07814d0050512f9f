#pragma once

#include <cstdint>
#include <string>

namespace wordsky {

class Node;
class Resources;
class World;

/// `text` with every "{value}" replaced by `value` in decimal.
std::string replaceValue(const std::string& text, std::int64_t value);

/// Picture `index` (from 0) of the achievement icon sheet "Images/Icons/Achivements/<icon>",
/// the folder's pictures in name order; "" (no picture) when the sheet has no such picture.
std::string achievementSheetPicture(Resources& resources, const std::string& icon, int index);

/// The single picture of a quest's icon: "Images/Icons/Tasks/<icon>".
std::string questPicture(const std::string& icon);

/// The text of a completion banner: the title, the word for success in green and the reached
/// value twice in orange, on three lines (`targetValue` as the server wrote it).
std::string completionBannerText(const std::string& title, const std::string& successWord,
                                 const std::string& targetValue);

/// Shows the hub's completion banner on top of the current screen ("FrontCanvas", else
/// "Canvas") with `text` and the picture `icon`; the template's animation takes it away.
/// Returns the banner, null when the screen has no canvas.
Node* showCompletionBanner(World& world, const std::string& text, const std::string& icon);

}  // namespace wordsky
