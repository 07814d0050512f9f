/*
 * Fills a WordDatabase from the resource folder, logs its issues and copies what the server needs
 * into a WordCatalog. The database is local and ends with the call, so the catalogue keeps its own
 * strings and lists. Items are added in the database's order, which lets the catalogue find an id
 * by position when ids and positions agree.
 */
#include "content/words_database.h"
#include "content/words_resource_files.h"
#include "server/log.h"
#include "server/word_catalog.h"

namespace wordsky::server {

WordCatalog loadWordCatalog(const std::filesystem::path& resourcesDir) {
    WordDatabase database;
    database.load(folderTextLookup({resourcesDir}));
    // Issues are read after the load and only logged, so whatever did load is still copied.
    for (const WordsLoadIssue& issue : database.issues()) {
        logLine(
            spdlog::level::warn, "word_database_issue",
            {{"file", issue.file}, {"line", std::to_string(issue.line)}, {"reason", issue.reason}});
    }
    WordCatalog catalog;
    for (const Category& c : database.categorys()) catalog.addCategory({c.id, c.english});
    for (const Episode& e : database.episodes()) catalog.addEpisode({e.id, e.category_id});
    for (const Word& w : database.words()) {
        WordCatalog::Word word;
        word.id = w.id;
        word.categoryId = w.category_id;
        for (int column = 0; column < kLanguageCount; ++column) {
            // Column and language index are the same number: column 0 fills names[0], which the
            // picture and sound lookups use as the English name.
            word.names[static_cast<std::size_t>(column)] = w.text(column);
        }
        catalog.addWord(std::move(word));
    }
    for (const EpisodeWords& list : database.episodeWords()) {
        catalog.addEpisodeWords({list.id, std::vector<int>(list.words.begin(), list.words.end())});
    }
    logLine(spdlog::level::info, "word_database",
            {{"categories", std::to_string(catalog.categories().size())},
             {"episodes", std::to_string(catalog.episodes().size())},
             {"words", std::to_string(catalog.words().size())},
             {"episode_lists", std::to_string(catalog.episodeWords().size())}});
    return catalog;
}

}  // namespace wordsky::server
