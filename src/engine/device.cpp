/*
 * Settles the device's language and a persistent random id once, in the constructor, and works out
 * the cache folder again on each call.
 */
#include "engine/device.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "engine/log.h"

namespace wordsky {

Device::Device(std::filesystem::path dataFolder, std::string language,
               std::filesystem::path cacheFolder)
    : dataFolder_(std::move(dataFolder)),
      cacheFolder_(std::move(cacheFolder)),
      language_(std::move(language)) {
    if (language_.empty()) {
        // An empty variable counts as unset: LC_ALL="" with LC_MESSAGES unset and LANG="de" gives
        // "de". With none of them set, the language stays empty.
        const char* lang = std::getenv("LC_ALL");
        if (!lang || !*lang) lang = std::getenv("LC_MESSAGES");
        if (!lang || !*lang) lang = std::getenv("LANG");
        language_ = lang ? lang : "";
    }
    std::error_code ec;
    std::filesystem::create_directories(dataFolder_, ec);
    const auto idFile = dataFolder_ / "device-id";
    std::ifstream in(idFile);
    std::getline(in, uniqueId_);
    // Only the length is checked. A missing or unreadable file leaves the string empty, so it
    // falls through and a new id is made.
    if (uniqueId_.size() == 32) return;
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    uniqueId_.clear();
    for (int i = 0; i < 32; ++i) uniqueId_ += hex[rd() % 16];
    std::ofstream out(idFile, std::ios::trunc);
    out << uniqueId_ << '\n';
    if (!out) log().warn("device: cannot keep the device id in {}", idFile.string());
}

std::filesystem::path Device::cacheFolder() const {
    std::error_code ec;
    // A folder given to the constructor is used as it is; only the fallbacks below get the
    // "wordsky" subfolder.
    if (!cacheFolder_.empty()) {
        std::filesystem::create_directories(cacheFolder_, ec);
        return cacheFolder_;
    }
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".cache";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    auto folder = base / "wordsky";
    std::filesystem::create_directories(folder, ec);
    return folder;
}

}  // namespace wordsky
