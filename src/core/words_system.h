#pragma once

#include "content/words_database.h"
#include "engine/component.h"

namespace wordsky {

/// The word database service (tag "WordsSystem"): loads "Words/words" and "Words/words2"
/// through the resources when it wakes. Lookups never fail (see `WordDatabase`).
class WordsSystem : public Component {
  public:
    static constexpr const char* kServiceName = "WordsSystem (the word database)";
    std::string typeName() const override { return "WordsSystem"; }
    void awake() override;
    void onDestroy() override;

    const WordDatabase& database() const { return database_; }
    const Word& getWord(std::int32_t id) const { return database_.getWord(id); }
    const Category& getCategory(std::int32_t id) const { return database_.getCategory(id); }
    const Episode& getEpisode(std::int32_t id) const { return database_.getEpisode(id); }
    const std::vector<std::int32_t>& getEpisodeWords(std::int32_t id) const {
        return database_.getEpisodeWords(id);
    }
    std::int32_t getCategoryID(std::int32_t episodePosition) const {
        return database_.getCategoryID(episodePosition);
    }
    /// Logs and returns the words without a picture.
    std::vector<std::string> gorselTest();

  private:
    WordDatabase database_;
};

}  // namespace wordsky
