/*
 * Hands a picture to the opener as an absolute path, independent of the working directory, and
 * records it only once it has opened.
 */
#include "sdk/share_sheet.h"

#include "engine/log.h"

namespace wordsky::sdk {

bool DesktopShareSheet::sharePicture(const std::filesystem::path& file) {
    if (!opener_ || !opener_->openFile(std::filesystem::absolute(file))) {
        log().warn("share: {} could not be opened", file.string());
        return false;
    }
    shared_.push_back(file);
    log().info("share: opened {}", file.string());
    return true;
}

}  // namespace wordsky::sdk
