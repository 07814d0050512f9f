/*
 * Prepares the texts and picture names for achievement and quest displays and puts a completion
 * banner on the current screen. The banner is instantiated under the popup parent, then its text
 * and icon are filled in by looking up child nodes by path.
 */
#include "core/completion_banner.h"

#include "core/languages.h"
#include "core/popup.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace wordsky {

std::string replaceValue(const std::string& text, std::int64_t value) {
    static const std::string kPlaceholder = "{value}";
    const std::string number = std::to_string(value);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(kPlaceholder); at != std::string::npos;
         at = text.find(kPlaceholder, from)) {
        out.append(text, from, at - from).append(number);
        // The search resumes behind the placeholder in the source text, so inserted digits are not
        // scanned again: "{value} of {value}" with 5 gives "5 of 5".
        from = at + kPlaceholder.size();
    }
    return out.append(text, from, std::string::npos);
}

std::string achievementSheetPicture(Resources& resources, const std::string& icon, int index) {
    const auto sheet = resources.sprites("Images/Icons/Achivements/" + icon);
    // The negative test must come first, because the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= sheet.size()) {
        // The key includes the icon and the index, so different missing pictures are reported
        // separately.
        warnOnce("sheet:" + icon + ":" + std::to_string(index),
                 "achievement icon sheet \"" + icon + "\" has no picture " + std::to_string(index));
        return "";
    }
    return sheet[static_cast<std::size_t>(index)]->name;
}

std::string questPicture(const std::string& icon) {
    return "Images/Icons/Tasks/" + icon;
}

// The target appears on both sides to show the goal as reached: "10" gives "10 / 10".
std::string completionBannerText(const std::string& title, const std::string& successWord,
                                 const std::string& targetValue) {
    return title + " \n<color=green>" + successWord + "</color>\n<color=orange>" + targetValue +
           " / " + targetValue + "</color>";
}

// Returns null when there is no parent or the banner cannot be instantiated, so callers must
// check. A banner lacking the text or icon node is still shown, without that part filled in.
Node* showCompletionBanner(World& world, const std::string& text, const std::string& icon) {
    Node* parent = popupParent(world);
    if (!parent) {
        log().warn("completion banner: the screen has no canvas");
        return nullptr;
    }
    Node* banner = world.instantiate(world.services().get<Languages>().completionBanner(), *parent);
    if (!banner) return nullptr;
    banner->scale = {1.0f, 1.0f, 1.0f};
    banner->rect.anchoredPosition = {0.0f, 0.0f};
    if (Node* label = banner->find("Banner/Text")) {
        if (auto* t = label->getComponent<Text>()) t->setText(text);
    }
    if (Node* picture = banner->find("Banner/Icon")) {
        if (auto* image = picture->getComponent<Image>()) image->setSprite(icon);
    }
    return banner;
}

}  // namespace wordsky
