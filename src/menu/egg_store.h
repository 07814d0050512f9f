#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/egg_offers.h"
#include "engine/component.h"
#include "net/socket_io_event.h"

namespace wordsky {

class Image;
class Languages;
class Node;
class NodeBinder;
class Text;
namespace core {
class SocketIOComponent;
}

/// The egg store of the main menu's store page: the egg popup with an egg's name, what it may
/// hold and its prices, the purchase in TP or rubies, and on the server's confirmation the
/// egg-opening popup with the egg's rewards. It sits on the store page; the main menu binds its
/// elements, routes "magazaSatinAlResponse" to it and forwards the controls' operations.
///
/// Template attributes: `prices` (the egg prices' resource path, by default the shared file),
/// `openingPopup` (the egg-opening popup's prefab), `buySound` (played when an egg is bought).
class EggStore : public Component {
  public:
    /// One reward of an opened egg, as the server lists it.
    struct Reward {
        std::string rewardName;
        std::int32_t amount = 0;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Reward, rewardName, amount)
    };
    /// What a bought egg held: its kind (1 to 4, in decimal) and its rewards in order.
    struct Kazanilanlar {
        std::string eggName;
        std::vector<Reward> reward;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Kazanilanlar, eggName, reward)
    };
    /// How the store shows one egg kind: its name's text key, its pictures and the folder of its
    /// opening frames (whole, two cracked, open).
    struct EggKind {
        int kind;
        const char* nameKey;
        const char* eggSprite;
        const char* shadowSprite;
        const char* framesFolder;
    };

    /// The egg kinds in product order; a kind number outside them is shown as the first.
    static const std::vector<EggKind>& eggKinds();
    /// The kind `kind`, or the brown egg for any other number.
    static const EggKind& eggKind(int kind);

    std::string typeName() const override { return "EggStore"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void awake() override;

    /// Finds the store's elements in the main menu's template; a missing one fails the load.
    void bindNodes(const NodeBinder& nodes);

    /// Opens the egg popup for egg kind `kind` and selects it as the product.
    void buyEggPopup(int kind);
    /// Selects product `product` without showing anything.
    void buyCharacterPopup(int product);
    void closeEggPopup();
    /// Asks to buy the selected product in `currency` ("tevi" or "ruby"); only while connected.
    void buyObj(const std::string& currency);
    void buyObjWithTevi() { buyObj("tevi"); }
    void buyObjWithRuby() { buyObj("ruby"); }
    /// Scrolls the store so that its section `section` is near the top (the main menu first
    /// turns to the store page).
    void scrollToSection(const std::string& section);

    /// The purchase's answer: a refusal explains itself by its currency's popup; a purchase
    /// opens the egg. Balances are reloaded in every case.
    void SocketMagazaSatinAlResponse(const net::SocketIOEvent& e);

    /// The product chosen in the store, sent with the purchase (-1 before any).
    std::int32_t storeSecilenUrun = -1;

  private:
    void openEgg(const Kazanilanlar& contents);
    /// Writes each egg's price on its tile of the store page ("StoreEgg1" ... "StoreEgg4",
    /// children "Price/Text" and "Price/Icon"); a tile of an egg not on sale is hidden.
    void showTilePrices();

    std::string prices_ = EggOffers::kResourcePath;
    std::string openingPopup_ = "Menu/EggOpeningPopup";
    std::string buySound_ = "SoundEffects/buyedEggSound";
    EggOffers offers_;
    Languages* lang_ = nullptr;
    core::SocketIOComponent* socket_ = nullptr;

    std::array<Node*, 4> tiles_{};
    Node* storeContainer = nullptr;
    Node* eggPopup = nullptr;
    Image* eggShadow_ = nullptr;
    Image* egg_ = nullptr;
    Text* eggName_ = nullptr;
    Text* contents_ = nullptr;
    Text* contentsList_ = nullptr;
    Node* buyWithTP_ = nullptr;
    Text* buyWithTPText_ = nullptr;
    Node* buyWithRuby_ = nullptr;
    Text* buyWithRubyText_ = nullptr;
};

}  // namespace wordsky
