/*
 * Turns extensionless resource paths into text, sprite and sound records, and measures images and
 * sounds from their header bytes. The loaders share one path: look in their own map, otherwise
 * search the roots, build the record, and store the outcome under the requested path even when it
 * is empty. A folder listing gathers names from the roots and passes each through the
 * single-sprite loader, so both hand out the same cached objects. The maps are filled without a
 * lock, so threads sharing one object need their own synchronisation.
 */
#include "engine/resources.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/log.h"
#include "install/data_folders.h"

namespace wordsky {
namespace {

// Order matters: within one root, apple.png is taken before apple.jpg.
const std::vector<std::string> kImageExts{".png", ".jpg", ".jpeg"};
const std::vector<std::string> kSoundExts{".ogg", ".wav"};
const std::vector<std::string> kTextExts{".xml", ".txt", ".json"};

// Each byte is widened to unsigned 32 bits before shifting; as a plain int, a top byte of 0x80 or
// more would shift into the sign bit.
std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

Resources::Resources(std::vector<std::filesystem::path> roots) : roots_(std::move(roots)) {}

std::vector<std::filesystem::path> Resources::defaultRoots() {
    const auto folders = install::dataFolders();
    return {folders.resources, folders.generated};
}

// The kind is part of the warning key, so a path missing both as text and as sprite is reported
// once for each.
void Resources::reportMissing(const std::string& kind, const std::string& path) const {
    warnOnce(kind + ":" + path, "resource missing: " + kind + " \"" + path + "\"");
}

std::optional<std::filesystem::path> Resources::find(
    const std::string& path, const std::vector<std::string>& extensions) const {
    // Resource paths come from data files; keep them inside the roots.
    if (path.empty() || path.front() == '/' || path.find("..") != std::string::npos)
        return std::nullopt;
    // Roots are the outer loop, so an earlier root wins whatever the extension: a .jpeg in the
    // first root hides a .png in the second.
    for (const auto& root : roots_) {
        for (const auto& ext : extensions) {
            auto candidate = root / (path + ext);
            // With an error code, an unreadable or absent candidate counts as not found instead of
            // throwing.
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Resources::text(const std::string& path) {
    if (auto it = texts_.find(path); it != texts_.end()) return it->second;
    std::optional<std::string> result;
    if (auto file = find(path, kTextExts)) {
        result = readAll(*file);
    } else {
        reportMissing("text", path);
    }
    // A miss is stored as nullopt too, so later calls skip the disk; a file added afterwards is
    // not noticed.
    texts_[path] = result;
    return result;
}

std::shared_ptr<const Sprite> Resources::sprite(const std::string& path) {
    if (auto it = sprites_.find(path); it != sprites_.end()) return it->second;
    std::shared_ptr<const Sprite> result;
    if (auto file = find(path, kImageExts)) {
        auto s = std::make_shared<Sprite>();
        s->name = path;
        s->file = *file;
        // The result is ignored on purpose: a file with an unreadable header still yields a
        // sprite, with its size left at 0 x 0.
        readImageSize(*file, s->width, s->height);
        result = s;
    } else {
        reportMissing("sprite", path);
    }
    sprites_[path] = result;
    return result;
}

std::vector<std::shared_ptr<const Sprite>> Resources::sprites(const std::string& folder) {
    if (auto it = folders_.find(folder); it != folders_.end()) return it->second;
    std::vector<std::string> names;
    if (folder.find("..") == std::string::npos) {
        for (const auto& root : roots_) {
            std::error_code ec;
            // A root without this folder sets the error code and gives an empty range, so the
            // other roots still contribute.
            for (const auto& entry : std::filesystem::directory_iterator(root / folder, ec)) {
                const auto ext = entry.path().extension().string();
                if (std::find(kImageExts.begin(), kImageExts.end(), ext) == kImageExts.end())
                    continue;
                auto name = entry.path().stem().string();
                // The same name can occur in several roots or with several extensions. It is
                // listed once, and the search order in find decides which file it stands for.
                if (std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            }
        }
    }
    std::sort(names.begin(), names.end(), naturalLess);
    std::vector<std::shared_ptr<const Sprite>> result;
    for (const auto& name : names) {
        if (auto s = sprite(folder + "/" + name)) result.push_back(s);
    }
    if (result.empty()) reportMissing("sprite folder", folder);
    folders_[folder] = result;
    return result;
}

std::shared_ptr<const AudioClip> Resources::sound(const std::string& path) {
    if (auto it = sounds_.find(path); it != sounds_.end()) return it->second;
    std::shared_ptr<const AudioClip> result;
    if (auto file = find(path, kSoundExts)) {
        auto c = std::make_shared<AudioClip>();
        c->name = path;
        c->file = *file;
        c->durationSeconds = readSoundDuration(*file);
        result = c;
    } else {
        reportMissing("sound", path);
    }
    sounds_[path] = result;
    return result;
}

bool readImageSize(const std::filesystem::path& file, int& width, int& height) {
    return readImageSizeFromBytes(readAll(file), width, height);
}

bool readImageSizeFromBytes(std::string_view bytes, int& width, int& height) {
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
    // A PNG has an 8-byte signature, then the length and type of its first chunk, so width sits at
    // byte 16 and height at byte 20; 24 bytes cover both.
    if (bytes.size() >= 24 && std::memcmp(head, "\x89PNG", 4) == 0) {
        width = static_cast<int>(be32(head + 16));
        height = static_cast<int>(be32(head + 20));
        return true;
    }
    if (bytes.size() < 4 || head[0] != 0xFF || head[1] != 0xD8) return false;
    // Walk the JPEG markers to the first start-of-frame.
    for (std::size_t at = 2; at + 4 <= bytes.size();) {
        const unsigned char* m = head + at;
        if (m[0] != 0xFF) return false;
        // The length counts its own two bytes but not the two marker bytes, so a segment with
        // length 16 puts the next marker 18 bytes on.
        const std::size_t len = (std::size_t(m[2]) << 8) | m[3];
        // C4, C8 and CC lie inside the start-of-frame range but do not carry a frame size.
        if (m[1] >= 0xC0 && m[1] <= 0xCF && m[1] != 0xC4 && m[1] != 0xC8 && m[1] != 0xCC) {
            if (at + 9 > bytes.size()) return false;
            height = (m[5] << 8) | m[6];
            width = (m[7] << 8) | m[8];
            return true;
        }
        if (len < 2) return false;
        at += 2 + len;
    }
    return false;
}

double readSoundDuration(const std::filesystem::path& file) {
    const std::string data = readAll(file);
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    if (data.size() >= 44 && data.compare(0, 4, "RIFF") == 0 && data.compare(8, 4, "WAVE") == 0) {
        std::uint32_t byteRate = 0;
        // Chunks start after the 12-byte RIFF header, each with a 4-byte id and a 4-byte size. The
        // byte rate must be read before the data chunk, which ends the walk: 352800 data bytes at
        // 176400 bytes per second give 2.0 seconds.
        for (std::size_t pos = 12; pos + 8 <= data.size();) {
            const std::uint32_t size = le32(p + pos + 4);
            if (data.compare(pos, 4, "fmt ") == 0 && pos + 20 <= data.size())
                byteRate = le32(p + pos + 16);
            if (data.compare(pos, 4, "data") == 0) return byteRate ? double(size) / byteRate : 0.0;
            // Chunks are padded to an even length, and the size field leaves out the pad byte.
            pos += 8 + size + (size & 1);
        }
        return 0.0;
    }
    if (data.size() < 64 || data.compare(0, 4, "OggS") != 0) return 0.0;
    // Sample rate from the Vorbis identification header, length from the last page's granule.
    const auto ident = data.find("\x01vorbis");
    if (ident == std::string::npos || ident + 16 > data.size()) return 0.0;
    // The rate follows the 7-byte signature, a 4-byte version and one channel byte, hence offset
    // 12.
    const std::uint32_t rate = le32(p + ident + 12);
    const auto last = data.rfind("OggS");
    if (rate == 0 || last == std::string::npos || last + 14 > data.size()) return 0.0;
    std::uint64_t granule = 0;
    // The granule is little-endian, so it is built from its highest byte down. It counts samples:
    // 88200 at a rate of 44100 is 2.0 seconds.
    for (int i = 7; i >= 0; --i) granule = (granule << 8) | p[last + 6 + i];
    return double(granule) / rate;
}

// Walks both names together, comparing digit runs by value and other characters one by one. For
// "egg2" and "egg10" the letters match, then 2 < 10 decides.
bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t i2 = i, j2 = j;
            while (i2 < a.size() && std::isdigit(static_cast<unsigned char>(a[i2]))) ++i2;
            while (j2 < b.size() && std::isdigit(static_cast<unsigned char>(b[j2]))) ++j2;
            // Eighteen digits always fit in 64 bits, so stoull cannot throw on a long run.
            const auto na = std::stoull(a.substr(i, std::min<std::size_t>(i2 - i, 18)));
            const auto nb = std::stoull(b.substr(j, std::min<std::size_t>(j2 - j, 18)));
            if (na != nb) return na < nb;
            // Equal numbers may differ in width, as "02" and "2" do, so each index jumps to the
            // end of its own run.
            i = i2;
            j = j2;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name ran out first; the one with less left sorts first, so "egg" comes before "egg2".
    return a.size() - i < b.size() - j;
}

}  // namespace wordsky
