#pragma once

#include <string>
#include <vector>

#include "content/words_database.h"

namespace wordsky::test {

/// One episode of a made-up word file: how many words have it as their home, and the word ids
/// its playable list names (any words of the file).
struct EpisodePlan {
    int homeWords = 0;
    std::vector<int> listed;
};

/// One category and its episodes.
struct CategoryPlan {
    std::string name;
    std::vector<EpisodePlan> episodes;
};

/// The two word files ("Words/words" and "Words/words2") of a made-up word database.
struct WordFiles {
    std::string words;
    std::string lists;
};

/// The word files of `plan`, numbered in order as the shipped files are. Category `name` is
/// called name + "_" + column in each language column; word `n` is "word<n>" in English and
/// "word<n>_<column>" in the other columns.
inline WordFiles wordFiles(const std::vector<CategoryPlan>& plan) {
    auto names = [](const std::string& base) {
        std::string out;
        for (int c = 0; c < kWordColumnCount; ++c)
            out += " L_" + std::to_string(c) + "=\"" + base + "_" + std::to_string(c) + "\"";
        return out;
    };
    std::string words = "<words>";
    std::string lists = "<words>";
    int category = 0, episode = 0, word = 0;
    for (const auto& c : plan) {
        words += "<category id=\"" + std::to_string(++category) + "\"" + names(c.name) + ">";
        for (const auto& e : c.episodes) {
            ++episode;
            words += "<episode id=\"" + std::to_string(episode) + "\"" +
                     names(c.name + " " + std::to_string(episode)) + ">";
            for (int i = 0; i < e.homeWords; ++i, ++word) {
                const std::string english = "word" + std::to_string(word);
                words +=
                    "<word><ID>" + std::to_string(word + 1) + "</ID><L_0>" + english + "</L_0>";
                for (int col = 1; col < kWordColumnCount; ++col) {
                    const std::string tag = "L_" + std::to_string(col);
                    words +=
                        "<" + tag + ">" + english + "_" + std::to_string(col) + "</" + tag + ">";
                }
                words += "</word>";
            }
            words += "</episode>";
            lists += "<episode id=\"" + std::to_string(episode) + "\">";
            for (int id : e.listed) lists += "<word><ID>" + std::to_string(id + 1) + "</ID></word>";
            lists += "</episode>";
        }
        words += "</category>";
    }
    return {words + "</words>", lists + "</words>"};
}

/// The word database of `plan` (see `wordFiles`).
inline WordDatabase wordDatabase(const std::vector<CategoryPlan>& plan) {
    const WordFiles files = wordFiles(plan);
    WordDatabase db;
    db.LoadXML(files.words, "words");
    db.LoadXML2(files.lists, "words2");
    return db;
}

}  // namespace wordsky::test
