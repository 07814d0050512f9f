#pragma once

#include <string_view>

namespace wordsky {

/// Marks a string literal as a UI text key where it is not passed straight to `GetText`,
/// `notificationPopup` or a label's `textName` (a table of keys, a key chosen by a switch), so
/// that the localization tests find it and check that every language file holds it. Returns
/// `key` unchanged.
constexpr std::string_view uiTextKey(std::string_view key) {
    return key;
}

}  // namespace wordsky
