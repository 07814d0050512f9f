// The word database's two XML files ("Words/words" and "Words/words2") and the lookups the game
// makes on what they loaded.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "content/language_index.h"
#include "content/words_database.h"
#include "fuzz/fuzz_check.h"

using namespace wordsky;

// Feeds the same bytes to both loaders of one database, then looks up ids that need not exist and
// checks that each loaded word is found by its own id.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    WordDatabase database;
    database.LoadXML(text, "words.xml");
    database.LoadXML2(text, "words2.xml");
    (void)parseWordNumber(text);

    // The extremes are ids where computing id - 1 or id + 1 would overflow.
    constexpr std::int32_t kProbes[] = {std::numeric_limits<std::int32_t>::min(), -1, 0, 1, 2,
                                        std::numeric_limits<std::int32_t>::max()};
    for (std::int32_t id : kProbes) {
        const Word& word = database.getWord(id);
        for (int column = 0; column < kLanguageCount; ++column) (void)word.text(column);
        (void)wordPicture(word);
        (void)wordSound(word, languageName(0));
        (void)database.getCategory(id).text(0);
        (void)database.getEpisode(id).text(0);
        (void)database.getEpisodeWords(id);
        (void)database.getCategoryID(id);
    }
    // Compares ids, not addresses, so entries sharing an id pass if the lookup returns either.
    for (const Word& word : database.words()) FUZZ_CHECK(database.getWord(word.id).id == word.id);
    // Taken after loading because it depends on the input: with 5 episodes it probes 5, one past
    // the last zero-based index.
    const auto episodes = static_cast<std::int32_t>(database.episodes().size());
    (void)database.getCategoryID(episodes);
    return 0;
}
