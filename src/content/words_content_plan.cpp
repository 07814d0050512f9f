/*
 * Builds the word tree in two passes. The first filters the emoji into candidates, groups them by
 * theme, sorts each theme by difficulty, splits it into episodes and appends its words to the
 * plan, which fixes their ids. The second makes the level and bonus episodes, which only refer to
 * those ids, so it can start only when the last theme is done. Both passes share one splitter,
 * which works on indices into whichever word list it is given.
 */
#include "content/words_content_plan.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace wordsky {

// Column 0 must stay English: the code below reads it as the CLDR English name, matches the rules
// against it and replaces it with the file-safe form.
const std::array<const char*, kWordColumnCount> kColumnLocales = {
    "en", "tr", "de", "ru", "es", "it", "az", "fr", "nl", "ar", "uk"};

namespace {

constexpr int kEpisodeTarget = 10;  // words per episode when a list is split
constexpr int kBonusEpisodes = 6;
// Used for a subgroup that the difficulty table does not list.
constexpr int kDefaultTier = 4;

// Latin letters with accents that CLDR English names use, folded to ASCII.
const std::map<std::string, char> kFolds = {
    {"à", 'a'}, {"á", 'a'}, {"â", 'a'}, {"ä", 'a'}, {"ã", 'a'}, {"å", 'a'}, {"ç", 'c'},
    {"è", 'e'}, {"é", 'e'}, {"ê", 'e'}, {"ë", 'e'}, {"ì", 'i'}, {"í", 'i'}, {"î", 'i'},
    {"ï", 'i'}, {"ñ", 'n'}, {"ò", 'o'}, {"ó", 'o'}, {"ô", 'o'}, {"ö", 'o'}, {"õ", 'o'},
    {"ù", 'u'}, {"ú", 'u'}, {"û", 'u'}, {"ü", 'u'}, {"ý", 'y'}, {"ÿ", 'y'}};

// Plain range checks keep the answer independent of the C locale and refuse the bytes of
// multi-byte characters.
bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Changes only the bytes A to Z, so UTF-8 text stays valid, but accented, Cyrillic and other
// letters keep their case.
std::string asciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A tier weighs ten points and the mean name length over all languages is added. Tier 2 with 66
// code points in 11 columns gives 20 + 6 = 26, so a lower tier sorts first unless its names are on
// average ten code points longer.
double difficultyOf(const ContentRules& rules, const std::string& subgroup,
                    const ColumnTexts& names) {
    const auto tier = rules.tiers.find(subgroup);
    double length = 0;
    for (const auto& name : names) length += static_cast<double>(codePointCount(name));
    return 10.0 * (tier == rules.tiers.end() ? kDefaultTier : tier->second) +
           length / kWordColumnCount;
}

// Splits `words` (in their order) into episodes of about ten, all between six and twelve, keeping
// words whose names clash out of the same episode where the sizes allow it.
std::vector<std::vector<int>> splitIntoEpisodes(const std::vector<int>& words,
                                                const std::vector<PlannedWord>& all) {
    const int count = static_cast<int>(words.size());
    // As many episodes of about ten as keep every episode at six words or more.
    const int episodes = std::max(
        1, std::min((count + kEpisodeTarget - 1) / kEpisodeTarget, count / kMinEpisodeWords));
    // 25 words give min(3, 4) = 3 episodes, and 11 words give min(2, 1) = 1, because two would
    // fall below six words each. The outer max keeps one list even for very few words.
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(episodes));
    auto clashes = [&](const std::vector<int>& list, int word) {
        return std::any_of(list.begin(), list.end(), [&](int other) {
            return namesClash(all[static_cast<std::size_t>(other)].names,
                              all[static_cast<std::size_t>(word)].names);
        });
    };
    std::vector<int> pending = words;
    for (int e = 0; e < episodes; ++e) {
        // The remainder goes to the first episodes, one word each: 25 words in three episodes make
        // 9, 8 and 8.
        const int size = count / episodes + (e < count % episodes ? 1 : 0);
        auto& list = lists[static_cast<std::size_t>(e)];
        // Each episode takes the earliest pending words that fit. A clashing word is passed over
        // but stays pending, so the next episode gets the first chance at it.
        for (auto it = pending.begin(); it != pending.end() && std::ssize(list) < size;) {
            if (clashes(list, *it)) {
                ++it;
                continue;
            }
            list.push_back(*it);
            it = pending.erase(it);
        }
    }
    // What is left clashes where it was due; put it where it clashes with nothing if possible.
    for (int word : pending) {
        auto target = std::find_if(lists.begin(), lists.end(), [&](const auto& list) {
            return std::ssize(list) < kMaxEpisodeWords && !clashes(list, word);
        });
        if (target == lists.end()) {
            // Every list is full or clashes, yet the word must not be lost, so the shortest list
            // takes it; the first one wins a tie.
            target = std::min_element(lists.begin(), lists.end(), [](const auto& a, const auto& b) {
                return a.size() < b.size();
            });
        }
        target->push_back(word);
    }
    return lists;
}

ColumnTexts numberedNames(const ColumnTexts& names, int number) {
    ColumnTexts numbered;
    for (int column = 0; column < kWordColumnCount; ++column) {
        numbered[column] = names[column] + " " + std::to_string(number);
    }
    return numbered;
}

// Takes the first word of the English name for every language, so number 3 of "A1 LEVEL" is "A1.3"
// in all columns. A name without a space is used whole, since substr accepts npos as a length.
ColumnTexts levelEpisodeNames(const ColumnTexts& names, int number) {
    const std::string code = names[0].substr(0, names[0].find(' '));  // "A1 LEVEL" -> "A1"
    ColumnTexts numbered;
    numbered.fill(code + "." + std::to_string(number));
    return numbered;
}

// Keeps the original CLDR name beside the word, whose own English text gets replaced, so that an
// error can quote the name the rule files use.
struct Candidate {
    PlannedWord word;
    std::string cldrEnglish;
};

// Passes the emoji through a chain of tests in file order. One without an English name, without a
// theme or excluded by name is dropped silently; failing any later test adds a line to `notes`.
std::vector<Candidate> chooseWords(const ContentSources& sources, const ContentRules& rules,
                                   std::vector<std::string>& notes) {
    std::map<std::string, int> themeOfSubgroup;
    for (const auto& category : rules.categories) {
        // A subgroup listed under two categories goes to the later one.
        for (const auto& subgroup : category.subgroups) themeOfSubgroup[subgroup] = category.id;
    }
    std::vector<Candidate> chosen;
    std::set<std::string> englishTaken;
    for (const EmojiEntry& entry : sources.emoji) {
        // The name tables are keyed without variation selectors. Dropping them also lets U+2764
        // U+FE0F count as the single code point U+2764 in the size test below.
        const std::u32string bare = [&] {
            std::u32string cps;
            for (char32_t c : entry.codePoints) {
                if (c != 0xFE0F && c != 0xFE0E) cps += c;
            }
            return cps;
        }();
        const std::string key = toUtf8(bare);
        const auto english = sources.names[0].find(key);
        if (english == sources.names[0].end()) continue;
        const std::string& cldrName = english->second;
        const auto override = rules.wordThemes.find(cldrName);
        const auto bySubgroup = themeOfSubgroup.find(entry.subgroup);
        // Either source of a theme is enough, so a word named in the overrides gets in even when
        // no category lists its subgroup. Where both exist, the override wins.
        if (override == rules.wordThemes.end() && bySubgroup == themeOfSubgroup.end()) continue;
        if (isExcludedName(rules, cldrName)) continue;
        if (bare.size() != 1) {
            notes.push_back(cldrName + ": a sequence of several code points");
            continue;
        }
        Candidate candidate;
        candidate.cldrEnglish = cldrName;
        candidate.word.emoji = bare[0];
        candidate.word.subgroup = entry.subgroup;
        candidate.word.categoryId =
            override != rules.wordThemes.end() ? override->second : bySubgroup->second;
        bool complete = true;
        // Stops at the first language without a name, so an emoji gets at most one such note.
        for (int column = 0; column < kWordColumnCount && complete; ++column) {
            const auto name = sources.names[column].find(key);
            complete = name != sources.names[column].end();
            if (complete)
                candidate.word.names[column] = name->second;
            else
                notes.push_back(cldrName + ": no name in " + kColumnLocales[column]);
        }
        if (!complete) continue;
        // The loop stored the raw CLDR name in column 0; the other columns keep their CLDR text as
        // it is.
        candidate.word.names[0] = fileSafeEnglish(cldrName);
        if (candidate.word.names[0].empty()) {
            notes.push_back(cldrName + ": no file-safe English form");
            continue;
        }
        // The set holds lowercase forms, so names that differ only in ASCII case count as one. The
        // first emoji to reach this point takes the name.
        if (!englishTaken.insert(asciiLower(candidate.word.names[0])).second) {
            notes.push_back(cldrName + ": English text \"" + candidate.word.names[0] +
                            "\" is taken");
            continue;
        }
        if (!sources.hasPicture(candidate.word.emoji)) {
            notes.push_back(cldrName + ": no picture in the emoji font");
            continue;
        }
        candidate.word.difficulty = difficultyOf(rules, entry.subgroup, candidate.word.names);
        chosen.push_back(std::move(candidate));
    }
    return chosen;
}

// The English name breaks ties. Chosen words all differ there, so the order is fixed by the words
// themselves and not by their place in the input.
bool easier(const PlannedWord& a, const PlannedWord& b) {
    if (a.difficulty != b.difficulty) return a.difficulty < b.difficulty;
    return a.names[0] < b.names[0];
}

}  // namespace

std::string fileSafeEnglish(const std::string& name) {
    std::string text = name;
    // This is the curly apostrophe. A straight one is not matched here, and the last loop then
    // refuses the whole name. With several owners, rfind keeps only what follows the last.
    const std::string possessive = "’s ";
    if (const auto at = text.rfind(possessive); at != std::string::npos) {
        text = text.substr(at + possessive.size());
    }
    std::string folded;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            folded += text[i++];
            continue;
        }
        // Each key of the table is two bytes long in UTF-8, so two bytes are looked up and
        // skipped. Any other character is not found and refuses the name.
        const auto fold = kFolds.find(text.substr(i, 2));
        if (fold == kFolds.end()) return {};
        folded += fold->second;
        i += 2;
    }
    // Checking both ends first makes the look at folded[i + 1] below valid: a separator can never
    // be the last character.
    if (folded.empty() || !isAsciiAlnum(folded.front()) || !isAsciiAlnum(folded.back())) return {};
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const char c = folded[i];
        if (isAsciiAlnum(c)) continue;
        if (c != ' ' && c != '-') return {};
        if (!isAsciiAlnum(folded[i + 1])) return {};  // no doubled separators
    }
    return folded;
}

bool namesClash(const ColumnTexts& a, const ColumnTexts& b) {
    for (int column = 0; column < kWordColumnCount; ++column) {
        // One shared column is enough. Case is ignored for ASCII letters only; everything else
        // must match byte for byte.
        if (asciiLower(a[column]) == asciiLower(b[column])) return true;
    }
    return false;
}

ContentPlan planContent(const ContentSources& sources, const ContentRules& rules) {
    ContentPlan plan;
    std::vector<Candidate> candidates = chooseWords(sources, rules, plan.notes);
    const int categoryCount = static_cast<int>(rules.categories.size());

    // Home words per theme, easiest first, numbered in tree order.
    std::vector<std::vector<PlannedWord>> homes(static_cast<std::size_t>(categoryCount));
    for (auto& candidate : candidates) {
        const int id = candidate.word.categoryId;
        // An id from the override table can be any number, so its range is tested before it is
        // used as an index. The kind test catches words sent to a level, bonus or all-words
        // category.
        if (id < 0 || id >= categoryCount ||
            rules.categories[static_cast<std::size_t>(id)].kind != CategoryKind::Theme) {
            throw std::runtime_error("\"" + candidate.cldrEnglish + "\" is given category " +
                                     std::to_string(id) + ", which is not a theme");
        }
        homes[static_cast<std::size_t>(id)].push_back(std::move(candidate.word));
    }
    // Word ids per category id, kept for the bonus episodes; the entries of categories that are
    // not themes stay empty.
    std::vector<std::vector<int>> themeWords(static_cast<std::size_t>(categoryCount));
    for (const auto& rule : rules.categories) {
        // Each category gets its entry here, in rule order. Level and bonus categories stay
        // without episodes until the second pass.
        plan.categories.push_back({rule.id, rule.kind, rule.names, {}});
        if (rule.kind != CategoryKind::Theme) continue;
        auto& home = homes[static_cast<std::size_t>(rule.id)];
        if (std::ssize(home) < kMinEpisodeWords) {
            throw std::runtime_error("theme " + std::to_string(rule.id) + " (" + rule.names[0] +
                                     ") has " + std::to_string(home.size()) +
                                     " words; it needs at least " +
                                     std::to_string(kMinEpisodeWords));
        }
        // Sorting comes before splitting and numbering, so early episodes get the easier words and
        // ids follow the tree.
        std::stable_sort(home.begin(), home.end(), easier);
        // Ids do not exist yet, so the splitter gets positions within this theme.
        std::vector<int> local(home.size());
        for (std::size_t i = 0; i < home.size(); ++i) local[i] = static_cast<int>(i);
        auto& category = plan.categories.back();
        int number = 1;
        for (const auto& episodeList : splitIntoEpisodes(local, home)) {
            PlannedEpisode episode{numberedNames(rule.names, number++), {}, {}};
            for (int index : episodeList) {
                // Read before the push, so the id equals the position the word is about to take.
                const int id = static_cast<int>(plan.words.size());
                plan.words.push_back(home[static_cast<std::size_t>(index)]);
                episode.homeWords.push_back(id);
                themeWords[static_cast<std::size_t>(rule.id)].push_back(id);
            }
            // A theme episode plays its own words. Level and bonus episodes fill only the play
            // list, which leaves each word with a single home.
            episode.playList = episode.homeWords;
            category.episodes.push_back(std::move(episode));
        }
    }

    // Sorts ids and leaves plan.words alone, because moving a word would change its id.
    std::vector<int> byDifficulty(plan.words.size());
    for (std::size_t i = 0; i < byDifficulty.size(); ++i) byDifficulty[i] = static_cast<int>(i);
    std::stable_sort(byDifficulty.begin(), byDifficulty.end(), [&](int a, int b) {
        return easier(plan.words[static_cast<std::size_t>(a)],
                      plan.words[static_cast<std::size_t>(b)]);
    });

    const auto levelCount =
        std::count_if(rules.categories.begin(), rules.categories.end(),
                      [](const auto& r) { return r.kind == CategoryKind::Level; });
    int levelIndex = 0;
    std::vector<int> themes;
    for (const auto& rule : rules.categories) {
        if (rule.kind == CategoryKind::Theme) themes.push_back(rule.id);
    }
    for (auto& category : plan.categories) {
        std::vector<int> pool;
        if (category.kind == CategoryKind::Level) {
            const auto total = static_cast<std::ptrdiff_t>(byDifficulty.size());
            // Multiplying before dividing spreads the remainder, and each end is the next level's
            // begin, so no word is lost or repeated. 100 words in six levels are cut at 0, 16, 33,
            // 50, 66, 83 and 100.
            const auto begin = total * levelIndex / levelCount;
            const auto end = total * (levelIndex + 1) / levelCount;
            pool.assign(byDifficulty.begin() + begin, byDifficulty.begin() + end);
            ++levelIndex;
        } else if (category.kind == CategoryKind::Bonus) {
            // One of the easiest words of a different theme in each slot: a mixed review.
            for (int slot = 0; slot < kBonusEpisodes * kEpisodeTarget; ++slot) {
                // Slots go round the themes, and the rank rises by one after each full round. With
                // 8 themes, slot 19 takes the theme at position 3 and rank 2, its third easiest
                // word.
                const auto& words = themeWords[static_cast<std::size_t>(
                    themes[static_cast<std::size_t>(slot) % themes.size()])];
                const auto rank = static_cast<std::size_t>(slot) / themes.size();
                std::vector<int> sorted = words;
                std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
                    return easier(plan.words[static_cast<std::size_t>(a)],
                                  plan.words[static_cast<std::size_t>(b)]);
                });
                // A theme with fewer words than rounds starts again at its easiest. A word drawn
                // twice clashes with itself, so the splitter keeps the copies in different
                // episodes where it can.
                pool.push_back(sorted[rank % sorted.size()]);
            }
        } else {
            // Themes already have their episodes, and the all-words category gets none.
            continue;
        }
        int number = 1;
        // The pool holds ids, which are positions in plan.words, so the returned lists can serve
        // as play lists unchanged.
        for (auto& list : splitIntoEpisodes(pool, plan.words)) {
            PlannedEpisode episode;
            episode.names = category.kind == CategoryKind::Level
                                ? levelEpisodeNames(category.names, number)
                                : numberedNames(category.names, number);
            ++number;
            episode.playList = std::move(list);
            category.episodes.push_back(std::move(episode));
        }
    }
    return plan;
}

}  // namespace wordsky
