#include "install/data_folders.h"

#include <system_error>

namespace wordsky::install {

DataFolders dataFoldersFor(const std::filesystem::path& executable) {
    std::error_code ec;
    const auto share = executable.parent_path().parent_path() / "share" / "wordsky";
    DataFolders installed{share / "resources", share / "generated"};
    if (!executable.empty() && std::filesystem::is_directory(installed.resources, ec) &&
        std::filesystem::is_directory(installed.generated, ec))
        return installed;
    return {WORDSKY_RESOURCES_DIR, WORDSKY_GENERATED_DIR};
}

DataFolders dataFolders() {
    std::error_code ec;
    // The link's target, not argv[0]: a program started through PATH or a symlink in
    // ~/.local/bin still finds the prefix it was installed into.
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self.clear();
    return dataFoldersFor(self);
}

}  // namespace wordsky::install
