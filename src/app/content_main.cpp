// wordsky-content: builds the word files and the generated media of the game.
//
//   wordsky-content words [--check]     choose the vocabulary and write resources/Words/*.xml
//   wordsky-content media --out DIR     make the word pictures, pronunciations and icons
//   wordsky-content --tree              print the category tree of the word files

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "content/words_content_plan.h"
#include "content/words_content_rules.h"
#include "content/words_database.h"
#include "content/words_emoji_font.h"
#include "content/words_media_builder.h"
#include "content/words_resource_files.h"
#include "content/words_source_data.h"
#include "content/words_tree_report.h"
#include "content/words_xml_writer.h"

namespace fs = std::filesystem;
using namespace wordsky;

namespace {

const fs::path kSourceRoot = fs::path(WORDSKY_RESOURCES_DIR).parent_path();

// Defaults for a Debian system with the source tree in place; each option of the `words` command
// replaces one of them.
struct WordsOptions {
    fs::path cldr = "/usr/share/unicode/cldr/common/annotations";
    fs::path emojiTest = "/usr/share/unicode/emoji/emoji-test.txt";
    fs::path font = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    fs::path rules = kSourceRoot / "tools/words";
    fs::path out = fs::path(WORDSKY_RESOURCES_DIR) / "Words";
    bool check = false;
    bool verbose = false;
};

// Every data file the word choice reads, with the package that ships it.
bool reportMissingWordSources(const WordsOptions& options) {
    std::vector<std::pair<fs::path, std::string>> needed = {
        {options.emojiTest, "unicode-data"}, {options.font, "fonts-noto-color-emoji"}};
    // One annotation file is needed per word column, so a new locale in `kColumnLocales` is
    // checked without a change here.
    for (const char* locale : kColumnLocales) {
        needed.emplace_back(options.cldr / (std::string(locale) + ".xml"), "unicode-cldr-core");
    }
    bool missing = false;
    for (const auto& [file, package] : needed) {
        // The loop goes on after a missing file, so that one run names everything there is to
        // install.
        if (fs::exists(file)) continue;
        std::cerr << "wordsky-content: " << file.string()
                  << " is missing: install the Debian package " << package
                  << " (tools/setup installs it)\n";
        missing = true;
    }
    return missing;
}

// A file that cannot be opened reads as empty text, which `runWords` then finds different from its
// output and writes anew. Binary mode keeps the comparison exact to the byte.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string hexOf(char32_t c) {
    std::ostringstream out;
    // The cast makes the stream print a number instead of treating the value as a character:
    // U+1F34E becomes "1F34E", without prefix or padding.
    out << std::hex << std::uppercase << static_cast<std::uint32_t>(c);
    return out.str();
}

int runWords(const WordsOptions& options) {
    // Checked before anything is read, so a missing package gives an install hint rather than a
    // reader's error.
    if (reportMissingWordSources(options)) return 1;
    const ContentRules rules = readContentRules(options.rules);
    const EmojiFont font(options.font);
    ContentSources sources;
    sources.emoji = readEmojiTest(options.emojiTest);
    for (int column = 0; column < kWordColumnCount; ++column) {
        // The column number ties a locale to its names; both arrays must keep the same order.
        sources.names[column] =
            readCldrShortNames(options.cldr / (std::string(kColumnLocales[column]) + ".xml"));
    }
    // Holds a reference to `font`, so the plan has to be made while the font is alive. An emoji
    // counts as having a picture when the font yields a PNG for it.
    sources.hasPicture = [&font](char32_t c) { return font.png(c).has_value(); };
    const ContentPlan plan = planContent(sources, rules);
    if (options.verbose) {
        for (const auto& note : plan.notes) std::cerr << "left out: " << note << "\n";
    }

    std::string emojiTable =
        "# The emoji each word's picture is made from. Written by `wordsky-content words`.\n";
    // One row per word: its name in the first column, a tab and the code point, such as "apple",
    // tab, "1F34E".
    for (const auto& word : plan.words)
        emojiTable += word.names[0] + "\t" + hexOf(word.emoji) + "\n";
    // The emoji table goes to the rules folder, not to `out`. With the default paths it is the
    // table the `media` command reads, so a changed vocabulary needs `words` to run before
    // `media`.
    const std::vector<std::pair<fs::path, std::string>> outputs = {
        {options.out / "words.xml", wordsXml(plan)},
        {options.out / "words2.xml", episodeWordsXml(plan)},
        {options.rules / "word-emoji.tsv", emojiTable}};
    bool stale = false;
    for (const auto& [file, text] : outputs) {
        // Equal files are left untouched, which keeps their modification times and spares whatever
        // is built from them.
        if (readText(file) == text) continue;
        // With --check nothing is written. The loop still visits the remaining files so that each
        // outdated one is named.
        if (options.check) {
            std::cerr << "wordsky-content: " << file.string()
                      << " is not what the generator makes\n";
            stale = true;
            continue;
        }
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the text is flushed before
        // the next line reports it.
        std::ofstream(file, std::ios::binary) << text;
        std::cout << "wrote " << file.string() << "\n";
    }
    std::cout << plan.words.size() << " words in " << plan.categories.size() << " categories ("
              << plan.notes.size() << " candidate emoji left out; --verbose lists them)\n";
    // `stale` is set under --check alone; a run that writes the files returns 0.
    return stale ? 1 : 0;
}

int runMedia(MediaSettings settings) {
    // All unmet requirements are listed first, and a single one is enough to stop before any media
    // is made.
    const auto missing = missingMediaRequirements(settings);
    for (const auto& message : missing) std::cerr << "wordsky-content: " << message << "\n";
    if (!missing.empty()) {
        std::cerr << "wordsky-content: no media made; run tools/setup\n";
        return 1;
    }
    const MediaReport report = buildMedia(settings, std::cout);
    for (const auto& failure : report.failures) std::cerr << "wordsky-content: " << failure << "\n";
    std::cout << "media: " << report.upToDate << " up to date, " << report.fromCache
              << " from the cache, " << report.generated << " made, " << report.removed
              << " removed, " << report.failures.size() << " failed in " << report.seconds
              << " s\n";
    // Failed items do not hide the rest: the summary is printed with its counts, and the status
    // then tells a build that something is absent.
    return report.failures.empty() ? 0 : 1;
}

// Tries the XDG cache variable, then the home folder, then the temporary folder. A variable that
// is set but empty counts as unset; HOME=/home/user alone gives /home/user/.cache/wordsky/content.
fs::path defaultCache() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache != '\0') {
        return fs::path(cache) / "wordsky/content";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".cache/wordsky/content";
    }
    return fs::temp_directory_path() / "wordsky-content-cache";
}

}  // namespace

int main(int argc, char** argv) {
    // Children that stop reading their input must not end this program.
    std::signal(SIGPIPE, SIG_IGN);

    CLI::App app{"wordsky-content: the word files and generated media of the game"};
    // No subcommand is allowed too, because --tree stands on its own.
    app.require_subcommand(0, 1);
    bool tree = false;
    fs::path treeRoot = WORDSKY_RESOURCES_DIR;
    app.add_flag("--tree", tree, "print the category tree of the word files");
    app.add_option("--resources", treeRoot, "resource folder holding Words/ (for --tree)");

    // The options are bound to the fields of this object, so those not given keep their defaults.
    WordsOptions words;
    CLI::App* wordsCommand =
        app.add_subcommand("words", "choose the vocabulary and write the word files");
    wordsCommand->add_option("--cldr", words.cldr, "CLDR annotations folder");
    wordsCommand->add_option("--emoji-test", words.emojiTest, "Unicode emoji-test.txt");
    wordsCommand->add_option("--font", words.font, "colour emoji font");
    wordsCommand->add_option("--rules", words.rules, "folder of the generator's rule tables");
    wordsCommand->add_option("--out", words.out, "folder for words.xml and words2.xml");
    wordsCommand->add_flag("--check", words.check, "only check that the files are up to date");
    wordsCommand->add_flag("--verbose", words.verbose, "list the emoji left out and why");

    MediaSettings media;
    media.resourcesRoot = WORDSKY_RESOURCES_DIR;
    media.outputRoot = WORDSKY_GENERATED_DIR;
    media.cacheFolder = defaultCache();
    media.iconTable = kSourceRoot / "tools/icons.tsv";
    media.wordEmojiTable = kSourceRoot / "tools/words/word-emoji.tsv";
    // `hardware_concurrency` may return 0 when the number is unknown; at least one worker is kept.
    media.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    CLI::App* mediaCommand =
        app.add_subcommand("media", "make word pictures, pronunciations and icons");
    mediaCommand->add_option("--resources", media.resourcesRoot, "resource folder holding Words/");
    mediaCommand->add_option("--out", media.outputRoot, "generated resource folder");
    mediaCommand->add_option("--cache", media.cacheFolder, "media cache kept across builds");
    mediaCommand->add_option("--font", media.font, "colour emoji font");
    mediaCommand->add_option("--icons", media.iconTable, "icon table");
    mediaCommand->add_option("--word-emoji", media.wordEmojiTable, "emoji of each word");
    mediaCommand->add_option("-j,--jobs", media.jobs, "worker threads")->check(CLI::PositiveNumber);

    CLI11_PARSE(app, argc, argv);
    try {
        // A subcommand converts to true when it was named on the command line. It is tested before
        // --tree and so wins if both are given.
        if (*wordsCommand) return runWords(words);
        if (*mediaCommand) return runMedia(media);
        if (tree) {
            WordDatabase database;
            database.load(folderTextLookup({treeRoot}));
            // Issues go to the error stream and do not stop the report: the tree of what could be
            // loaded is still printed, and the status is then 1.
            for (const auto& issue : database.issues()) {
                std::cerr << issue.file << ":" << issue.line << ": " << issue.reason << "\n";
            }
            std::cout << categoryTreeReport(database);
            return database.issues().empty() ? 0 : 1;
        }
        // Called without anything to do: the help is shown, and status 2 sets this apart from a
        // failed run, which gives 1.
        std::cout << app.help();
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "wordsky-content: " << error.what() << "\n";
        return 1;
    }
}
