#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wordsky {

/// A picture found by `Resources`. Pixels are decoded by the renderer when first drawn.
struct Sprite {
    std::string name;  ///< resource path without extension, e.g. "Words/Images/apple"
    std::filesystem::path file;
    int width = 0;  ///< in pixels, 0 when the header could not be read
    int height = 0;
};

/// A sound found by `Resources`; decoded by the audio output when first played.
struct AudioClip {
    std::string name;
    std::filesystem::path file;
    double durationSeconds = 0.0;  ///< 0 when the header could not be read
};

/// Loads the game's files by path without extension, like "Words/Images/apple" or
/// "Languages/English", looking through the resource roots in order (the committed
/// resources, then the generated media). Results are cached; a missing resource returns
/// empty and is logged once.
class Resources {
  public:
    explicit Resources(std::vector<std::filesystem::path> roots);
    /// The roots of this checkout: "resources/" and the build's generated media.
    static std::vector<std::filesystem::path> defaultRoots();

    /// Text of "<path>.xml", ".txt" or ".json"; nullopt when missing.
    std::optional<std::string> text(const std::string& path);
    std::shared_ptr<const Sprite> sprite(const std::string& path);
    /// Every sprite directly inside `folder`, in name order (numbers compare as numbers).
    std::vector<std::shared_ptr<const Sprite>> sprites(const std::string& folder);
    std::shared_ptr<const AudioClip> sound(const std::string& path);
    /// The first existing file "<root>/<path><ext>" for the given extensions, or nullopt.
    std::optional<std::filesystem::path> find(const std::string& path,
                                              const std::vector<std::string>& extensions) const;
    const std::vector<std::filesystem::path>& roots() const { return roots_; }

  private:
    void reportMissing(const std::string& kind, const std::string& path) const;

    std::vector<std::filesystem::path> roots_;
    std::map<std::string, std::optional<std::string>> texts_;
    std::map<std::string, std::shared_ptr<const Sprite>> sprites_;
    std::map<std::string, std::vector<std::shared_ptr<const Sprite>>> folders_;
    std::map<std::string, std::shared_ptr<const AudioClip>> sounds_;
};

/// Reads the size of a PNG or JPEG from its header; false when it is neither.
bool readImageSize(const std::filesystem::path& file, int& width, int& height);
/// Reads the size of the PNG or JPEG held in `bytes` from its header; false when it is neither
/// or the header is cut short.
bool readImageSizeFromBytes(std::string_view bytes, int& width, int& height);
/// Length of an Ogg Vorbis or WAV file from its headers, in seconds; 0 when unknown.
double readSoundDuration(const std::filesystem::path& file);
/// Orders names like a file browser: "egg2" before "egg10".
bool naturalLess(const std::string& a, const std::string& b);

}  // namespace wordsky
