#include "engine/device.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>

#include "engine/log.h"

namespace wordsky {

Device::Device(std::filesystem::path dataFolder, std::string language)
    : dataFolder_(std::move(dataFolder)), language_(std::move(language)) {
    if (language_.empty()) {
        const char* lang = std::getenv("LC_ALL");
        if (!lang || !*lang) lang = std::getenv("LC_MESSAGES");
        if (!lang || !*lang) lang = std::getenv("LANG");
        language_ = languageFromLocale(lang ? lang : "");
    }
    std::error_code ec;
    std::filesystem::create_directories(dataFolder_, ec);
    const auto idFile = dataFolder_ / "device-id";
    std::ifstream in(idFile);
    std::getline(in, uniqueId_);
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
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".cache";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    auto folder = base / "wordsky";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::string Device::languageFromLocale(const std::string& locale) {
    static const std::map<std::string, std::string> names{
        {"en", "English"}, {"tr", "Turkish"}, {"de", "German"},    {"ru", "Russian"},
        {"es", "Spanish"}, {"it", "Italian"}, {"az", "Azerbaijani"}, {"fr", "French"},
        {"nl", "Dutch"},   {"ar", "Arabic"},  {"uk", "Ukrainian"},  {"ja", "Japanese"},
        {"zh", "Chinese"}, {"pt", "Portuguese"}, {"pl", "Polish"},  {"ko", "Korean"}};
    const std::string code = locale.substr(0, 2);
    if (auto it = names.find(code); it != names.end()) return it->second;
    return "Unknown";
}

}  // namespace wordsky
