/*
 * Makes the picture and sound files of the vocabulary and the icon table, redoing only what has
 * changed. Planning gives each output file a job with a key hashed from the inputs that shape its
 * bytes. A build compares those keys with the manifest of the last run, then looks in the cache,
 * and leaves the remaining jobs to a group of threads. After the threads have joined, it removes
 * outputs that are no longer wanted and writes the new manifest. The check for missing
 * requirements stands apart and returns its findings as text.
 */
#include "content/words_media_builder.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "content/language_index.h"
#include "content/words_database.h"
#include "content/words_emoji_font.h"
#include "content/words_process.h"
#include "content/words_resource_files.h"
#include "content/words_speech.h"

namespace wordsky {
namespace {

namespace fs = std::filesystem;

// Bump when the way a file is made changes, so that caches and outputs are remade.
constexpr const char* kImageRecipe = "image-v1";
// This text only feeds the key. The trim, loudness and quality values that take effect are the
// arguments in `speak`, so a change there needs a matching change here, or old sounds still count
// as current.
constexpr const char* kSoundRecipe = "sound-v1 trim=-40dB/0.03s rms=-20dB peak=-1dB ogg-q4";
constexpr const char* kManifestName = ".wordsky-media";

// espeak-ng voice of each language column.
constexpr const char* kVoices[kWordColumnCount] = {"en-us", "tr",    "de", "ru", "es", "it",
                                                   "az",    "fr-fr", "nl", "ar", "uk"};

// 64-bit FNV-1a: the XOR comes before the multiplication, which wraps modulo 2^64. Passing another
// start value gives a different hash of the same bytes.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ULL) {
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Fills the digits from the right and keeps leading zeros, so 0x1F gives "000000000000001f". The
// fixed width makes each key 32 characters long.
std::string hex(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return out;
}

// Two independent 64-bit hashes: a 128-bit key keeps chance collisions out of reach.
std::string keyOf(const std::string& inputs) {
    return hex(fnv1a(inputs)) + hex(fnv1a(inputs, 0x84222325cbf29ce4ULL ^ fnv1a("salt")));
}

// A planned output file. Planning does not run `make`; a worker thread calls it later, and only if
// neither the output nor the cache can serve the key. Whatever changes the bytes that `make`
// returns must therefore be part of `key`.
struct MediaJob {
    std::string path;  // relative to the output root, with extension
    std::string key;
    std::function<std::string()> make;  // the file's bytes; throws on failure
};

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The version line becomes part of the sound keys, so changing either tool to one with another
// version line remakes the sounds. The error output is used when the standard output is empty.
std::string toolVersion(const std::vector<std::string>& command) {
    const ProcessResult result = runProcess(command, "");
    if (result.exitCode != 0) throw std::runtime_error("cannot run " + command[0]);
    return firstLine(result.output.empty() ? result.errors : result.output);
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Writes beside the target and then renames, so a half-written file does not appear under the
// final name. The thread id in the temporary name keeps workers apart when they write the same
// target, as two jobs with equal keys do in the cache.
void writeFileAtomically(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    const fs::path temporary =
        file.string() + ".tmp" +
        std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    // The stream's block has ended by now, so the file is flushed and closed before it takes its
    // final name.
    fs::rename(temporary, file);
}

std::string speak(const std::string& text, const char* voice) {
    const ProcessResult speech =
        runProcess({"espeak-ng", "-v", voice, "-b", "1", "--stdout"}, text);
    if (speech.exitCode != 0)
        throw std::runtime_error("espeak-ng failed: " + firstLine(speech.errors));
    auto audio = parseWav(speech.output);
    if (!audio) throw std::runtime_error("espeak-ng gave no 16-bit mono WAV");
    // Silence is cut before the level is set, so that the loudness step works on the speech
    // without its silent ends.
    SpeechAudio trimmed = trimSilence(*audio, -40.0, 0.03);
    // Failing here keeps an empty sound out of the cache, where later runs would reuse it.
    if (trimmed.samples.empty()) throw std::runtime_error("espeak-ng gave silence");
    const SpeechAudio level = normaliseLoudness(trimmed, -20.0, -1.0);
    const ProcessResult ogg =
        runProcess({"oggenc", "-Q", "-q", "4", "-o", "-", "-"}, wavBytes(level));
    if (ogg.exitCode != 0 || ogg.output.empty()) {
        throw std::runtime_error("oggenc failed: " + firstLine(ogg.errors));
    }
    return ogg.output;
}

// Each line is a key, a space and a path. Keys contain no space, so splitting at the first one
// leaves paths with spaces whole: "3fa9 Words/ice cream.png" gives the path "Words/ice cream.png".
// If there is no manifest the map is empty and no output counts as up to date.
std::map<std::string, std::string> readManifest(const fs::path& file) {
    std::map<std::string, std::string> entries;  // path -> key
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space != std::string::npos) entries[line.substr(space + 1)] = line.substr(0, space);
    }
    return entries;
}

void writeManifest(const fs::path& file, const std::map<std::string, std::string>& entries) {
    std::string text;
    for (const auto& [path, key] : entries) text += key + " " + path + "\n";
    writeFileAtomically(file, text);
}

struct IconRow {
    std::string path;
    char32_t emoji;
};

std::vector<IconRow> readIconTable(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read the icon table " + file.string());
    std::vector<IconRow> rows;
    std::string line;
    // The counter also moves on for blank lines and comments, so the number in an error is the
    // real line in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            throw std::runtime_error(file.string() + ":" + std::to_string(number) +
                                     ": expected a tab");
        }
        // The code point is hexadecimal: "2B50" after the tab gives U+2B50. std::stoul stops at
        // the first character that is not a digit of the number, so text after it is ignored, and
        // throws when there is no number at all.
        rows.push_back({line.substr(0, tab),
                        static_cast<char32_t>(std::stoul(line.substr(tab + 1), nullptr, 16))});
    }
    return rows;
}

}  // namespace

// Gathers all the problems instead of stopping at the first, so that one call tells the user
// everything to install. An empty result means none was found.
std::vector<std::string> missingMediaRequirements(const MediaSettings& settings) {
    std::vector<std::string> missing;
    if (!fs::exists(settings.font)) {
        missing.push_back("the emoji font " + settings.font.string() +
                          " is missing: install the Debian package fonts-noto-color-emoji");
    }
    if (!programInPath("espeak-ng")) {
        missing.push_back("espeak-ng is missing: install the Debian package espeak-ng");
    } else {
        const ProcessResult voices = runProcess({"espeak-ng", "--voices"}, "");
        for (const char* voice : kVoices) {
            // The spaces on both sides demand a whole column of the listing; without them "en-us"
            // would also match a longer name such as "en-us-nyc".
            if (voices.output.find(std::string(" ") + voice + " ") == std::string::npos) {
                missing.push_back(std::string("espeak-ng has no voice ") + voice +
                                  ": install the Debian package espeak-ng-data");
            }
        }
    }
    if (!programInPath("oggenc")) {
        missing.push_back("oggenc is missing: install the Debian package vorbis-tools");
    }
    return missing;
}

namespace {

std::vector<MediaJob> planJobs(const MediaSettings& settings, const EmojiFont& font) {
    WordDatabase database;
    database.load(folderTextLookup({settings.resourcesRoot}));
    // Loading tolerates malformed records, but a build does not: the first issue ends planning
    // before any output is touched.
    if (!database.issues().empty()) {
        const auto& issue = database.issues().front();
        throw std::runtime_error(issue.file + ":" + std::to_string(issue.line) + ": " +
                                 issue.reason);
    }
    std::map<std::string, char32_t> emojiOf;
    for (const auto& row : readIconTable(settings.wordEmojiTable)) emojiOf[row.path] = row.emoji;

    const std::string fontHash = hex(fnv1a(font.bytes()));
    const std::string tools =
        toolVersion({"espeak-ng", "--version"}) + "|" + toolVersion({"oggenc", "--version"});
    std::vector<MediaJob> jobs;
    // The font's hash and the code point are in the key but the path is not, so icons with the
    // same emoji share one cache file. The job holds the font by reference, so the font must
    // outlive the job list.
    auto addPicture = [&](const std::string& path, char32_t emoji) {
        jobs.push_back(
            {path + ".png",
             keyOf(std::string(kImageRecipe) + "|" + fontHash + "|" + std::to_string(emoji)),
             [&font, emoji, path] {
                 auto png = font.png(emoji);
                 if (!png) throw std::runtime_error("the emoji font has no picture for " + path);
                 return *png;
             }});
    };
    std::set<std::string> seen;
    for (const Word& word : database.words()) {
        if (!seen.insert(word.english).second) continue;  // same English text, same media
        const auto emoji = emojiOf.find(word.english);
        if (emoji == emojiOf.end()) {
            throw std::runtime_error("no emoji is recorded for \"" + word.english + "\" in " +
                                     settings.wordEmojiTable.string() +
                                     "; regenerate the word files with `wordsky-content words`");
        }
        addPicture(wordPicture(word), emoji->second);
        // The column number picks the text, the voice and the language name alike, so `kVoices`
        // must keep the order of the word columns.
        for (int column = 0; column < kWordColumnCount; ++column) {
            const std::string text = word.text(column);
            const char* voice = kVoices[column];
            jobs.push_back(
                {wordSound(word, languageName(column)) + ".ogg",
                 keyOf(std::string(kSoundRecipe) + "|" + tools + "|" + voice + "|" + text),
                 [text, voice] { return speak(text, voice); }});
        }
    }
    for (const auto& icon : readIconTable(settings.iconTable)) addPicture(icon.path, icon.emoji);
    return jobs;
}

// The first two digits of the key name a subfolder, which spreads the files over up to 256
// folders: a picture with key 3fa9... goes to 3f/3fa9....png.
fs::path cachePathOf(const fs::path& cache, const MediaJob& job) {
    return cache / job.key.substr(0, 2) / (job.key + fs::path(job.path).extension().string());
}

}  // namespace

// Errors while opening the font or planning are thrown to the caller. An error while making a
// single file is collected in `failures` instead, and the other jobs go on.
MediaReport buildMedia(const MediaSettings& settings, std::ostream& progress) {
    const auto started = std::chrono::steady_clock::now();
    MediaReport report;
    const EmojiFont font(settings.font);
    const std::vector<MediaJob> jobs = planJobs(settings, font);
    const fs::path manifestFile = settings.outputRoot / kManifestName;
    const auto previous = readManifest(manifestFile);

    std::map<std::string, std::string> manifest;
    std::vector<const MediaJob*> toMake;
    for (const MediaJob& job : jobs) {
        const fs::path output = settings.outputRoot / job.path;
        const auto old = previous.find(job.path);
        // The key alone is not enough: an output deleted by hand still has its manifest entry, so
        // the file must exist too.
        if (old != previous.end() && old->second == job.key && fs::exists(output)) {
            manifest[job.path] = job.key;
            ++report.upToDate;
            continue;
        }
        const fs::path cached = cachePathOf(settings.cacheFolder, job);
        if (fs::exists(cached)) {
            writeFileAtomically(output, readFile(cached));
            manifest[job.path] = job.key;
            ++report.fromCache;
            continue;
        }
        // The pointer stays valid because `jobs` is const and outlives the workers.
        toMake.push_back(&job);
    }
    progress << jobs.size() << " media files: " << report.upToDate << " up to date, "
             << report.fromCache << " from the cache, " << toMake.size() << " to make on "
             << settings.jobs << " threads" << std::endl;

    std::mutex lock;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic increment hands each index to exactly one thread, so no job is made twice and
        // a quick thread simply takes more of them.
        for (std::size_t i = next++; i < toMake.size(); i = next++) {
            const MediaJob& job = *toMake[i];
            try {
                const std::string bytes = job.make();
                // The cache is filled first, so if writing the output fails, the next run can copy
                // the finished bytes instead of making them again.
                writeFileAtomically(cachePathOf(settings.cacheFolder, job), bytes);
                writeFileAtomically(settings.outputRoot / job.path, bytes);
                // Making and writing happen outside the lock so that the threads can run side by
                // side. It guards the manifest, the report and the progress stream, which they
                // share.
                std::lock_guard guard(lock);
                manifest[job.path] = job.key;
                if (++report.generated % 500 == 0)
                    progress << "  made " << report.generated << std::endl;
            } catch (const std::exception& error) {
                std::lock_guard guard(lock);
                report.failures.push_back(job.path + ": " + error.what());
            }
        }
    };
    std::vector<std::thread> workers;
    // Counting starts at 1 because the calling thread works too: 4 jobs start 3 threads, and 1 or
    // less starts none.
    for (int i = 1; i < std::max(1, settings.jobs); ++i) workers.emplace_back(work);
    work();
    // After the joins the manifest and the report belong to this thread alone and can be used
    // without the lock.
    for (auto& worker : workers) worker.join();

    for (const auto& [path, key] : previous) {
        // What remains was written by an earlier run but is not in the new manifest: paths no
        // longer planned, and old outputs of jobs that failed this time. Files that the old
        // manifest does not list are left alone.
        if (manifest.count(path) != 0) continue;
        std::error_code error;
        if (fs::remove(settings.outputRoot / path, error)) ++report.removed;
    }
    // Written last, so a run that breaks off earlier leaves the old manifest. Outputs already
    // replaced then have a key that does not match and are fetched from the cache next time.
    writeManifest(manifestFile, manifest);
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
}

}  // namespace wordsky
