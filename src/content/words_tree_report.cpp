/*
 * Formats the category tree as a fixed-width table for reading, scanning the episodes and words of
 * the database once per category.
 */
#include "content/words_tree_report.h"

#include <cstdio>
#include <set>

namespace wordsky {

std::string categoryTreeReport(const WordDatabase& database) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "%3s  %-24s %8s %6s %5s  %s\n", "id", "category", "episodes",
                  "words", "home", "words per episode");
    out += line;
    int episodeTotal = 0;
    for (const Category& category : database.categorys()) {
        int episodes = 0;
        int home = 0;
        // A set, so a word played in two episodes of the category counts once.
        std::set<std::int32_t> played;
        std::string sizes;
        for (const Episode& episode : database.episodes()) {
            if (episode.category_id != category.id) continue;
            ++episodes;
            const auto& list = database.getEpisodeWords(episode.id);
            played.insert(list.begin(), list.end());
            sizes += (sizes.empty() ? "" : " ") + std::to_string(list.size());
        }
        // Counted from the words' own category, not from the play lists, so it can differ from the
        // number of played words.
        for (const Word& word : database.words()) home += word.category_id == category.id ? 1 : 0;
        episodeTotal += episodes;
        std::snprintf(line, sizeof line, "%3d  %-24s %8d %6zu %5d  ", category.id,
                      category.english.c_str(), episodes, played.size(), home);
        // The sizes are joined outside the fixed buffer because their length grows with the number
        // of episodes; snprintf cuts the rest of the row to the buffer.
        out += line + sizes + "\n";
    }
    out += std::to_string(database.categorys().size()) + " categories, " +
           std::to_string(episodeTotal) + " episodes, " + std::to_string(database.words().size()) +
           " words\n";
    return out;
}

}  // namespace wordsky
