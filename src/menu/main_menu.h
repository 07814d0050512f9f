#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/controller.h"
#include "net/json_helper.h"
#include "net/socket_io_event.h"

namespace wordsky {

class AudioSource;
class CharacterChooser;
class Dropdown;
class EpisodeMap;
class EggStore;
class FriendLists;
class Image;
class InputField;
class Languages;
class League;
class Node;
class Pager;
class Portfolio;
class Slider;
class TaskLists;
class Text;
class Tutorial;
class WordsSystem;
namespace core {
class SocketIOComponent;
}

/// The hub screen between the games ("MainMenu"): a pager of five pages (store, tasks,
/// home, friends, profile) with a bottom navigation bar. It registers every server event a
/// main-menu feature handles, asks the server for the data of its pages, and hosts the
/// feature handlers: the profile and its settings, the word portfolio, the duel search, the
/// character chooser and the egg store, the tasks page (TaskLists), the friends page
/// (FriendLists), the leagues panel (League) and the first-run tutorial (Tutorial), each a
/// component of its own that the menu binds, routes to and forwards its controls to. Handlers
/// of features still to come log their event and do nothing else.
class MainMenu : public Controller {
  public:
    /// The pages, in pager order.
    enum Page { Store = 0, Tasks = 1, Home = 2, Friends = 3, Profile = 4, PageCount = 5 };

    struct TutorialStatus {
        std::int32_t id = 0;
        bool completed = false;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(TutorialStatus, id, completed)
    };

    std::string typeName() const override { return "MainMenu"; }
    void registerOperations(OperationTable& table) override;
    void bindNodes(const NodeBinder& nodes) override;
    void start() override;
    void update() override;
    void onDestroy() override;
    void onApplicationFocus(bool focused) override;

    // --- The shell ---
    /// Sends the requests of the page the pager selected (tasks, friends, profile).
    void changeMainScrollPage();
    /// Restyles the navigation bar for `activePage` and records the page's tracking event.
    void ActiveBtn(int activePage);
    /// Every navigation button idle.
    void inActiveBtn();
    void tutorialStatus(const net::SocketIOEvent& e);
    /// The tracking name of a page ("Store" ... "Profile"), "" outside 0 to 4.
    static std::string pageTrackingName(int page);

    // --- The duel search (main_menu_versus.cpp) ---
    /// Opens the versus screen; the queue is joined 0.5 s later.
    void playButton();
    /// Closes the versus screen and leaves the queue, unless a match was found. A close in
    /// the 0.5 s before the join cancels the join.
    void closePlayButton();
    /// Joins the duel queue (only while connected) and starts the portrait cycling.
    void animationAfter();
    /// The next portrait of the opponent slot while searching.
    void changeChar2Image();
    void multiplayerSirayaEkle();
    void multiplayerSiradanSil();
    void SocketGameStart(const net::SocketIOEvent& e);
    /// Opens the duel.
    void goGame();
    /// Invites the friend with player id `id` to a duel.
    void OyunaDavetEt(const std::string& id);

    // --- Profile and settings ---
    void SocketUserProfile(const net::SocketIOEvent& e);
    void nicknamePopupButton();
    void SocketChangeNickFree(const net::SocketIOEvent& e);
    void nicknameDegistirButton();
    void SocketChangedNickname(const net::SocketIOEvent& e);
    void promoCodePopupButton();
    void promoCodeButton();
    void SocketPromoCode(const net::SocketIOEvent& e);
    void soundVolumeChange();
    void musicVolumeChange();
    void nativeLanguageChange();
    void targetLanguageChange();

    // --- The word portfolio ---
    void SocketPortfolyo(const net::SocketIOEvent& e);

    // --- The camera mode ---
    /// Opens "Vision" when the camera may be used; otherwise asks for the permission, and the
    /// focus coming back after the question decides (see onApplicationFocus).
    void exploreButton();
    // --- The store ---
    /// Turns to the store page and scrolls its section `section` into view.
    void goToStore(const std::string& section);

    // The menu's own state, readable by tests.
    bool changeReady = false;
    std::string changingNickname;
    bool changeNicknameClicked = false;
    bool promoCodeClicked = false;
    bool searchingActive = false;
    bool gameStarting = false;
    std::vector<std::string> charactersImage;
    int maxCharacterNumber = 0;
    int nowCharacterNumber = 0;
    /// The camera permission was asked for from the explore button.
    bool visionGameClicked = false;

  private:
    void registerRoutes();
    void sendStartRequests();
    /// A handler for an event whose feature is not built yet: one log line per event.
    void notBuiltYet(const net::SocketIOEvent& e);
    /// True when every field of `keys` holds a plain value (text, number or flag); otherwise
    /// one log line names the event and the first unreadable field, and the handler leaves
    /// the screen as it is.
    static bool readable(const net::SocketIOEvent& e, std::initializer_list<const char*> keys);
    void setStatistic(Text* field, const net::SocketIOEvent& e, const char* key,
                      const char* prefix);
    void openPopup(Node* popup);
    void closePopup(Node* popup);
    void selectPage(int page);
    /// Whether a touch in the middle of the pages would reach them.
    bool pagesWithinReach();
    void comingSoon();

    Languages* lang = nullptr;
    WordsSystem* wordsSystem = nullptr;
    core::SocketIOComponent* socket = nullptr;
    AudioSource* effectSound = nullptr;
    Pager* PageSwipeContainer = nullptr;
    EpisodeMap* episodeMap_ = nullptr;
    std::vector<Node*> tutorials;
    std::array<Node*, PageCount> navigationButtons_{};

    // The tasks and friends pages, the leagues panel and the first-run tour.
    TaskLists* taskLists_ = nullptr;
    FriendLists* friendLists_ = nullptr;
    League* league_ = nullptr;
    Node* leaguePanel_ = nullptr;
    Tutorial* tutorial_ = nullptr;

    // The versus screen.
    void bindVersus(const NodeBinder& nodes);
    void stopCycling();
    Node* playVSPanel_ = nullptr;
    Text* playVSChar1Text = nullptr;
    Image* playVSChar1Image = nullptr;
    Text* playVSChar2Text = nullptr;
    Image* playVSChar2Image = nullptr;
    Node* playCloseButton = nullptr;
    std::string opponentSearchTick_;
    std::string opponentFound_;
    TimerId joinTimer_ = 0;
    TimerId changeChar2ImageTimer_ = 0;

    // Profile statistics.
    Text* profil_lp = nullptr;
    Text* profil_tp = nullptr;
    Text* profil_kelime = nullptr;
    Text* profil_t_kelime = nullptr;
    Text* profil_t_dogru_sayisi = nullptr;
    Text* profil_t_yanlis_sayisi = nullptr;
    Text* profil_basari_orani = nullptr;
    Text* profil_toplam_oynanan_oyun = nullptr;
    Text* profil_galibiyet = nullptr;
    Text* profil_maglubiyet = nullptr;
    Text* profil_duello_basari_orani = nullptr;
    Text* profil_joker_ekrankarartma = nullptr;
    Text* profil_joker_buz = nullptr;
    Text* profil_joker_sureuzat = nullptr;

    // Settings.
    InputField* nicknameInput = nullptr;
    InputField* promoCodeInput = nullptr;
    Text* nicknameFreeText = nullptr;
    Node* nicknameChangePopup = nullptr;
    Node* promoCodePopup = nullptr;
    Node* promoCodePopupBtn_ = nullptr;
    Slider* soundVolume = nullptr;
    Slider* musicVolume = nullptr;
    Dropdown* nativeLanguageDropdown = nullptr;
    Dropdown* targetLanguageDropdown = nullptr;
    Node* targetLanguageObject = nullptr;
    Portfolio* portfolio = nullptr;

    // Characters and the egg store.
    CharacterChooser* characterChooser_ = nullptr;
    EggStore* eggStore_ = nullptr;

    std::vector<std::string> loggedEvents_;
};

}  // namespace wordsky
