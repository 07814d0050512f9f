#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "menu/portfolio_groups.h"

namespace wordsky {

namespace net {
struct SocketIOEvent;
}

class Node;
struct Word;

/// The word portfolio of the profile page: a grid of the categories whose words the player
/// has met, each with how much of the category's episode lists they cover; a tap on a
/// category opens a popup of its words with their right and wrong answers, and a tap on a
/// word opens a large card of it and says it. The screen that holds the grid sends
/// "getPortfolyo" and hands the reply to `SocketPortfolyo`.
///
/// The template names the grid container `PortfolyoCategoryContainer` (with its heading
/// "HeadTitle") somewhere under this element, and gives the prefabs of the rows, tiles, the
/// word popup and the large card as attributes. Category tiles are named "Category<id>" and
/// word tiles "Word<kelime_id>"; a category tile's optional "Frame/Picture" shows the first
/// word met in it, and a word tile's optional "Sound" button says the word. The word popup
/// and the card go on top of the screen ("FrontCanvas", else "Canvas").
class Portfolio : public Component {
  public:
    std::string typeName() const override { return "Portfolio"; }
    /// Attributes (prefab names under "Prefabs/"): categoryRow, categoryTile, wordsPopup,
    /// wordRow, wordTile, bigWord.
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void awake() override;

    /// Handler of "Portfolyo": keeps both lists and rebuilds the category grid. A reply whose
    /// lists cannot be read leaves the grid as it was.
    void SocketPortfolyo(const net::SocketIOEvent& e);
    /// Fills the word popup with the words of `category` and opens it.
    void showPortfolioWords(const PortfolyoCategorys& category);
    /// Opens the large card of one word and says the word.
    void PortfolioBigWords(const PortfolyoWords& word);
    /// Says a word in the target language on the shared sound-effect player.
    void playWord(const PortfolyoWords& word);

    /// The groups of the latest reply, in grid order.
    const std::vector<PortfolyoCategorys>& categories() const { return categories_; }

    std::vector<PortfolyoWords> portfolyoSingleWords;
    std::vector<PortfolyoWords> portfolyoMultiWords;

  private:
    const WordDatabase& database() const;
    /// Writes one word's texts, picture, rate and counts into a word tile or card.
    void fillWord(Node& element, const Word& word, const PortfolyoWords& entry);
    /// The word popup on top of the screen, made on first use and reused.
    Node* wordsPopup();

    std::string categoryRow_ = "Menu/PortfolioCategoryRow";
    std::string categoryTile_ = "Menu/PortfolioCategoryTile";
    std::string wordsPopup_ = "Menu/PortfolioWordsPopup";
    std::string wordRow_ = "Menu/PortfolioWordRow";
    std::string wordTile_ = "Menu/PortfolioWordTile";
    std::string bigWord_ = "Menu/PortfolioBigWord";

    Node* categoryContainer_ = nullptr;
    Node* popup_ = nullptr;
    std::vector<PortfolyoCategorys> categories_;
};

}  // namespace wordsky
