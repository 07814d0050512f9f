/*
 * Turns the server's two word lists into a grid of category tiles, from which a popup of one
 * category's words and a large card of one word open. A reply is read completely, grouped against
 * the word database and only then drawn. Click handlers carry their own copy of the category or
 * entry they stand for, so a tap does not depend on the groups stored at that moment. Word tiles
 * and the large card are filled by the same method and so share one layout of element names. The
 * grid container is found in `awake`; a reply that comes earlier is dropped.
 */
#include "menu/portfolio.h"

#include <string_view>

#include "content/words_database.h"
#include "core/get_language_text.h"
#include "core/languages.h"
#include "core/popup.h"
#include "core/words_system.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/node_binder.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "menu/tile_grid.h"
#include "net/json_helper.h"
#include "net/socket_io_event.h"

namespace wordsky {
namespace {

// These names must match the templates. The word heading is also the parent of "Title/Text", which
// is written after the old tiles are cleared, so the heading has to outlast the clearing.
constexpr std::string_view kCategoryContainer = "PortfolyoCategoryContainer";
constexpr std::string_view kCategoryHeading = "HeadTitle";
constexpr std::string_view kWordContainer = "PortfolyoKelimeContainer";
constexpr std::string_view kWordHeading = "Title";
constexpr std::string_view kWordsPopupName = "porfolioCatWordsPopupObject";

/// The element at `path` under `root`; a template that lacks it is reported once.
Node* part(Node& root, std::string_view path) {
    // Callers take null as "skip this element", so the rest of a tile is still filled.
    Node* n = root.find(path);
    if (!n)
        warnOnce("portfolio:" + root.name() + "/" + std::string(path),
                 "Portfolio: " + root.name() + " has no element \"" + std::string(path) + "\"");
    return n;
}

// Returns the label so that the caller can go on to set its font, or null when the element or its
// Text is missing.
Text* setText(Node& root, std::string_view path, const std::string& text) {
    Node* n = part(root, path);
    auto* label = n ? n->getComponent<Text>() : nullptr;
    if (label) label->setText(text);
    return label;
}

/// A text in the native language, in that language's font.
void setNativeText(Node& root, std::string_view path, const std::string& text, const Prefs& prefs) {
    if (Text* label = setText(root, path, text)) useNativeLanguageFont(*label, prefs);
}

void setPicture(Node& root, std::string_view path, std::string sprite) {
    Node* n = part(root, path);
    auto* image = n ? n->getComponent<Image>() : nullptr;
    if (image) image->setSprite(std::move(sprite));
}

/// A rate in percent on the progress bar "ProgPercent": the bar's value, and the label on
/// its handle, which rides along the bar with the value.
void showRate(Node& root, float percent) {
    // A percent of 75 gives a share of 0.75 for the slider and the handle, while the label is made
    // from the 75 itself.
    Node* bar = part(root, "ProgPercent");
    if (!bar) return;
    const float share = percent / 100.0f;
    if (auto* slider = bar->getComponent<Slider>()) slider->setValue(share, false);
    if (Node* handle = bar->find("Handle Slide Area/Handle")) {
        // Both anchors get the same x, so the handle sits at one point of the bar instead of
        // stretching between two.
        handle->rect.anchorMin.x = share;
        handle->rect.anchorMax.x = share;
    }
    setText(*bar, "Handle Slide Area/Handle/Text", percentText(percent));
}

// Accepts null and elements without a Button, which lets callers pass the result of a `find` for
// an optional element directly.
void onClick(Node* element, std::function<void()> fn) {
    auto* button = element ? element->getComponent<Button>() : nullptr;
    if (button) button->onClick().addListener(std::move(fn));
}

void playOpen(Node& popup) {
    if (auto* animator = popup.getComponent<Animator>()) animator->play("OpenPopup");
}

/// The node `candidate` when it is still a live child of `parent` with that name; a pointer
/// to a node that went away is only compared, never followed.
Node* liveChild(Node& parent, const Node* candidate, std::string_view name) {
    // The name is compared as well as the address, because a new node may occupy the memory of one
    // that is gone. A child marked as destroyed does not count even while it is still in the list.
    for (const auto& child : parent.children()) {
        if (child.get() == candidate && !child->isDestroyed() && child->name() == name)
            return child.get();
    }
    return nullptr;
}

// An absent list is read as empty, so a reply with only one of the two is still drawn. A list of
// the wrong shape throws JsonMappingError, which the caller has to catch.
std::vector<PortfolyoWords> listOf(const net::SocketIOEvent& e, const char* key) {
    if (!e.data || !e.data->is_object() || !e.data->contains(key)) return {};
    return net::JsonHelper::mapJsonArray<PortfolyoWords>((*e.data)[key]);
}

}  // namespace

// The current values serve as defaults, so an attribute left out of the template keeps the prefab
// name from the header.
void Portfolio::configure(Properties& p, const std::vector<TemplateElement>&) {
    categoryRow_ = p.string("categoryRow", categoryRow_);
    categoryTile_ = p.string("categoryTile", categoryTile_);
    wordsPopup_ = p.string("wordsPopup", wordsPopup_);
    wordRow_ = p.string("wordRow", wordRow_);
    wordTile_ = p.string("wordTile", wordTile_);
    bigWord_ = p.string("bigWord", bigWord_);
}

void Portfolio::awake() {
    // The profile page may hide the portfolio while its first reply arrives, so the grid is
    // found when the component wakes, not when it first shows.
    const NodeBinder nodes("Prefabs/Menu/Portfolio", typeName(), {&node()});
    categoryContainer_ = &nodes.require(kCategoryContainer);
}

const WordDatabase& Portfolio::database() const {
    return service<WordsSystem>().database();
}

void Portfolio::SocketPortfolyo(const net::SocketIOEvent& e) {
    if (!categoryContainer_) return;
    // Both lists are read into locals first. If the second one throws, the members still hold the
    // previous reply and match the grid on screen.
    std::vector<PortfolyoWords> single, multi;
    try {
        single = listOf(e, "singlePortfolyo");
        multi = listOf(e, "multiPortfolyo");
    } catch (const net::JsonMappingError& error) {
        log().warn("Portfolio: the reply's word lists are unreadable, the grid stays: {}",
                   error.what());
        return;
    }
    portfolyoSingleWords = single;
    portfolyoMultiWords = multi;

    const LanguageChoice& choice = service<Languages>().choice();
    PortfolioGroups groups = groupPortfolio(database(), portfolyoSingleWords, portfolyoMultiWords,
                                            choice.targetLanguage(), choice.nativeLanguage());
    // Unknown words are only logged; the categories that could be formed are shown all the same.
    if (!groups.unknownWords.empty()) {
        log().warn("Portfolio: {} entries name no word of the database and are left out",
                   groups.unknownWords.size());
    }
    categories_ = std::move(groups.categories);
    // The hint is optional in the template and shows only when there is no category to draw.
    if (Node* hint = node().find("EmptyHint")) hint->setActive(categories_.empty());

    // The old tiles go before the new grid is started, otherwise each reply would add its tiles to
    // those of the last. The heading's name is passed to tell it from the tiles.
    TileGrid::clear(*categoryContainer_, kCategoryHeading);
    TileGrid grid(world(), *categoryContainer_, kCategoryHeading, categoryRow_);
    for (const PortfolyoCategorys& category : categories_) {
        Node* tile = grid.add(categoryTile_);
        // If a tile cannot be made the build ends here, and the tiles already added stay.
        if (!tile) return;
        tile->setName("Category" + std::to_string(category.id));
        setNativeText(*tile, "Title", category.name, world().prefs());
        // The tile shows the first word met in the category.
        Node* frame = tile->find("Frame/Picture");
        auto* picture = frame ? frame->getComponent<Image>() : nullptr;
        // `front()` needs a non-empty list, and the word must exist in the database. Failing
        // either, the tile keeps the picture of its template.
        if (picture && !category.words.empty()) {
            if (const Word* first = portfolioWord(database(), category.words.front().kelime_id))
                picture->setSprite(wordPicture(*first));
        }
        // Text and bar come from one result, so they agree: 3 met of 12 reads "3/12", and the bar
        // takes the percent that belongs to it.
        const CategoryProgress progress = categoryProgress(database(), category);
        setText(*tile, "ProgText",
                std::to_string(progress.met) + "/" + std::to_string(progress.total));
        showRate(*tile, progress.percent);
        // A copy: the next reply replaces the groups while a tile may still be tapped.
        onClick(tile, guarded([this, category] { showPortfolioWords(category); }));
    }
}

Node* Portfolio::wordsPopup() {
    Node* parent = popupParent(world());
    if (!parent) {
        log().error("Portfolio: the scene has no Canvas for the word popup");
        return nullptr;
    }
    // The stored pointer may be left over from a popup that has been destroyed, so it is looked up
    // among the parent's children before it is used again.
    if (Node* open = liveChild(*parent, popup_, kWordsPopupName)) return open;
    popup_ = world().instantiate(wordsPopup_, *parent);
    // The name is what the lookup above matches on the next call; without it every call would make
    // another popup. If the prefab cannot be made, null is returned and the next call tries again.
    if (popup_) popup_->setName(std::string(kWordsPopupName));
    return popup_;
}

// The popup is reused, so what the last category left behind is cleared, and the heading, scroll
// position and tiles are set anew on each call.
void Portfolio::showPortfolioWords(const PortfolyoCategorys& category) {
    Node* popup = wordsPopup();
    if (!popup) return;
    const NodeBinder nodes("Prefabs/" + wordsPopup_, typeName(), {popup});
    Node* container = nodes.optional(kWordContainer);
    if (!container) {
        log().error("Portfolio: the word popup has no \"{}\"", kWordContainer);
        return;
    }
    TileGrid::clear(*container, kWordHeading);
    setNativeText(*container, "Title/Text", category.name, world().prefs());
    container->rect.anchoredPosition = {0.0f, 0.0f};  // back to the top of the list
    TileGrid grid(world(), *container, kWordHeading, wordRow_);
    for (const PortfolyoWords& entry : category.words) {
        const Word* word = portfolioWord(database(), entry.kelime_id);
        // An entry without a word in the database is skipped before a tile is made, so it leaves
        // no gap in the grid.
        if (!word) continue;
        Node* tile = grid.add(wordTile_);
        // Unlike the category grid, which returns here, the popup still opens with the tiles made
        // so far.
        if (!tile) break;
        tile->setName("Word" + std::to_string(entry.kelime_id));
        fillWord(*tile, *word, entry);
        onClick(tile, guarded([this, entry] { PortfolioBigWords(entry); }));
        // The tile opens the large card, which also says the word; the "Sound" button only says
        // it.
        onClick(tile->find("Sound"), guarded([this, entry] { playWord(entry); }));
    }
    // Activated after the filling and before the animation starts.
    popup->setActive(true);
    playOpen(*popup);
}

// Makes a new card on each call, unlike the word popup, so there is nothing old to clear.
void Portfolio::PortfolioBigWords(const PortfolyoWords& entry) {
    const Word* word = portfolioWord(database(), entry.kelime_id);
    if (!word) {
        log().warn("Portfolio: no word {} for the large card", entry.kelime_id);
        return;
    }
    Node* parent = popupParent(world());
    if (!parent) {
        log().error("Portfolio: the scene has no Canvas for the word card");
        return;
    }
    Node* card = world().instantiate(bigWord_, *parent);
    if (!card) return;
    Node* container = part(*card, "Container");
    // Without its container the card has nothing to fill, and it is removed so that no empty card
    // stays on top of the screen.
    if (!container) {
        card->destroy();
        return;
    }
    fillWord(*container, *word, entry);
    onClick(container->find("Sound"), guarded([this, entry] { playWord(entry); }));
    playOpen(*card);
    playWord(entry);
}

void Portfolio::playWord(const PortfolyoWords& entry) {
    const Word* word = portfolioWord(database(), entry.kelime_id);
    // The same player whose volume the profile page's sound slider sets, so spoken words follow
    // that setting. If the word or the player is missing, nothing is played.
    Node* player = world().findByName("SoundEffect");
    auto* source = player ? player->getComponent<AudioSource>() : nullptr;
    if (!word || !source) return;
    const LanguageChoice& choice = service<Languages>().choice();
    // The sound is chosen by the word and the name of the target language, read at the moment of
    // the tap.
    source->playOneShot(wordSound(*word, choice.getLanguageName(choice.targetLanguage())));
}

// All paths are relative to `element`, so a word tile and the card's "Container" must have the
// same elements beneath them. One that is missing is skipped.
void Portfolio::fillWord(Node& element, const Word& word, const PortfolyoWords& entry) {
    const LanguageChoice& choice = service<Languages>().choice();
    setText(element, "TargetLanguageText", choice.getWordTargetLanguage(word));
    setNativeText(element, "NativeLanguageText", choice.getWordNativeLanguage(word),
                  world().prefs());
    setPicture(element, "WordIMG/Image/Image", wordPicture(word));
    // The rate is worked out from the right and wrong answers and handed over in percent;
    // `showRate` does the division by 100.
    showRate(element, Languages::basariOraniHesaplama(static_cast<float>(entry.dogru),
                                                      static_cast<float>(entry.yanlis)));
    setText(element, "True_False/True/Text", std::to_string(entry.dogru));
    setText(element, "True_False/False/Text", std::to_string(entry.yanlis));
}

}  // namespace wordsky
