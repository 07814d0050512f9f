/*
 * Serves resource texts and picture checks from a list of folders, where an earlier folder takes
 * precedence over a later one.
 */
#include "content/words_resource_files.h"

#include <fstream>
#include <sstream>

namespace wordsky {

ResourceTextLookup folderTextLookup(std::vector<std::filesystem::path> roots) {
    // The returned function owns the folder list, so it stays valid after this call.
    return [roots = std::move(roots)](const std::string& path) -> std::optional<std::string> {
        for (const auto& root : roots) {
            std::ifstream in(root / (path + ".xml"), std::ios::binary);
            if (!in) continue;
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }
        return std::nullopt;
    };
}

PictureExists folderPictureExists(std::vector<std::filesystem::path> roots) {
    return [roots = std::move(roots)](const std::string& path) {
        // With an error code, an unreadable folder counts as "not here" instead of throwing.
        std::error_code error;
        for (const auto& root : roots) {
            if (std::filesystem::is_regular_file(root / (path + ".png"), error)) return true;
        }
        return false;
    };
}

}  // namespace wordsky
