/*
 * Runs the main menu: it connects screen controls and server events to the handlers of each
 * feature and keeps the navigation bar in step with the pager. bindNodes() has to run before
 * start(), which writes to the bound controls straight away. start() takes the services, restores
 * the settings and ends in registerRoutes(), which adds the event listeners and sends the first
 * requests. From then on the pager's listener drives the page changes: it restyles the bar and
 * asks for the new page's data again.
 */
#include "menu/main_menu.h"

#include "content/language_index.h"
#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/socket_io_component.h"
#include "core/words_system.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"
#include "menu/character_chooser.h"
#include "menu/egg_store.h"
#include "menu/friend_lists.h"
#include "menu/league.h"
#include "menu/portfolio.h"
#include "menu/task_lists.h"
#include "menu/tutorial.h"
#include "net/value_text.h"
#include "platform/firebase_functions.h"
#include "sdk/remote_config.h"
#include "solo/episode_map.h"

namespace wordsky {
namespace {

// In the order of MainMenu::Page. Each name serves twice: as the element to bind, and as the
// sprite name, so "storeBtn" gives "Images/Globals/storeBtn" when idle and
// "Images/Globals/storeBtnActive" when selected. Renaming one means renaming its element and both
// pictures.
constexpr const char* kButtonNames[MainMenu::PageCount] = {"storeBtn", "tasksBtn", "homeBtn",
                                                           "friendsBtn", "profileBtn"};
constexpr const char* kTrackingNames[MainMenu::PageCount] = {"Store", "Tasks", "Home", "Friends",
                                                             "Profile"};

// Does nothing for a null node or one without an Image, so callers need not check.
void setSprite(Node* node, const std::string& sprite) {
    if (auto* image = node ? node->getComponent<Image>() : nullptr) image->setSprite(sprite);
}

// Reads as false while there is no remote configuration, so both features that depend on it stay
// off in that case.
bool remoteFlag(World& world, const std::string& key) {
    sdk::RemoteConfig* config = world.services().get<FirebaseFunctions>().remoteConfig();
    return config && config->getBool(key);
}

}  // namespace

// The lambdas capture the menu and read members such as tutorial_, league_ and eggStore_ only when
// an operation runs. The pointers may therefore still be null while the table is filled, but must
// be bound before the first tap.
void MainMenu::registerOperations(OperationTable& t) {
    t.add("selectPage", [this](int page) { selectPage(page); });
    t.add("playButton", [this] { playButton(); });
    t.add("closePlayButton", [this] { closePlayButton(); });
    t.add("OyunaDavetEt", [this](const std::string& id) { OyunaDavetEt(id); });
    t.add("comingSoon", [this] { comingSoon(); });
    t.add("exploreButton", [this] { exploreButton(); });
    t.add("NextInfoBox", [this] { tutorial_->NextInfoBox(); });
    t.add("openLeague", [this] {
        // Opens the panel directly on the legends tab; openLegends() also sends the request for
        // the list, so every opening through this operation asks for fresh rows.
        openPopup(leaguePanel_);
        league_->openLegends();
    });
    FriendLists::addOperations(t, friendLists_);
    t.add("nicknamePopupButton", [this] { nicknamePopupButton(); });
    t.add("nicknameDegistirButton", [this] { nicknameDegistirButton(); });
    t.add("closeNicknamePopup", [this] { closePopup(nicknameChangePopup); });
    t.add("promoCodePopupButton", [this] { promoCodePopupButton(); });
    t.add("promoCodeButton", [this] { promoCodeButton(); });
    t.add("closePromoCodePopup", [this] { closePopup(promoCodePopup); });
    t.add("soundVolumeChange", [this] { soundVolumeChange(); });
    t.add("musicVolumeChange", [this] { musicVolumeChange(); });
    t.add("nativeLanguageChange", [this] { nativeLanguageChange(); });
    t.add("targetLanguageChange", [this] { targetLanguageChange(); });
    EpisodeMap::addOperations(t, episodeMap_);

    // The character chooser and the egg store, bound below.
    t.add("changeCharacterButton", [this] { characterChooser_->changeCharacterButton(); });
    t.add("closeChangeCharacter", [this] { characterChooser_->closeChooser(); });
    // The two arrows share one method and differ only in the sign of the step.
    t.add("previousCharacter", [this] { characterChooser_->turn(-1); });
    t.add("nextCharacter", [this] { characterChooser_->turn(1); });
    t.add("characterUse", [this] { characterChooser_->characterUse(); });
    t.add("characterBuy", [this] { characterChooser_->characterBuy(); });
    t.add("buyEggPopup", [this](int kind) { eggStore_->buyEggPopup(kind); });
    t.add("buyCharacterPopup", [this](int product) { eggStore_->buyCharacterPopup(product); });
    t.add("closeEggPopup", [this] { eggStore_->closeEggPopup(); });
    t.add("buyObjWithTevi", [this] { eggStore_->buyObjWithTevi(); });
    t.add("buyObjWithRuby", [this] { eggStore_->buyObjWithRuby(); });
    t.add("goToStore",
          OperationTable::Operation([this](const std::string& section) { goToStore(section); }));
}

// The feature components receive the same binder after they are found, so that each can bind its
// own controls. Their pointers are set here once and used by the operations, by the event routes
// and by the page handlers.
void MainMenu::bindNodes(const NodeBinder& nodes) {
    PageSwipeContainer = &nodes.require<Pager>("PageSwipeContainer");
    // Filled by page number, so navigationButtons_[page] is the button of that page wherever the
    // bar is styled.
    for (int page = 0; page < PageCount; ++page)
        navigationButtons_[page] = &nodes.require(kButtonNames[page]);
    // The tour is held twice: the node, which tutorialStatus() switches on, and the component,
    // which takes the "NextInfoBox" operation and tells whether the tour has finished.
    tutorials = {&nodes.require("FirstTutorial")};
    tutorial_ = &nodes.require<Tutorial>("FirstTutorial");
    tutorial_->bindNodes(nodes);
    taskLists_ = &nodes.require<TaskLists>("TasksPage");
    taskLists_->bindNodes(nodes);
    friendLists_ = &nodes.require<FriendLists>("FriendsPage");
    friendLists_->bindNodes(nodes);
    // Lets the friends page start a duel invitation without knowing the menu. It ends in the same
    // method as the "OyunaDavetEt" operation.
    friendLists_->inviteToDuel = [this](const std::string& id) { OyunaDavetEt(id); };
    // Node and component of one element: the node is opened as a popup, the component switches the
    // tabs and takes the legends.
    leaguePanel_ = &nodes.require("LeaguePanel");
    league_ = &nodes.require<League>("LeaguePanel");

    bindVersus(nodes);

    profil_lp = &nodes.require<Text>("profil_lp");
    profil_tp = &nodes.require<Text>("profil_tp");
    profil_kelime = &nodes.require<Text>("profil_kelime");
    profil_t_kelime = &nodes.require<Text>("profil_t_kelime");
    profil_t_dogru_sayisi = &nodes.require<Text>("profil_t_dogru_sayisi");
    profil_t_yanlis_sayisi = &nodes.require<Text>("profil_t_yanlis_sayisi");
    profil_basari_orani = &nodes.require<Text>("profil_basari_orani");
    profil_toplam_oynanan_oyun = &nodes.require<Text>("profil_toplam_oynanan_oyun");
    profil_galibiyet = &nodes.require<Text>("profil_galibiyet");
    profil_maglubiyet = &nodes.require<Text>("profil_maglubiyet");
    profil_duello_basari_orani = &nodes.require<Text>("profil_duello_basari_orani");
    profil_joker_ekrankarartma = &nodes.require<Text>("profil_joker_ekrankarartma");
    profil_joker_buz = &nodes.require<Text>("profil_joker_buz");
    profil_joker_sureuzat = &nodes.require<Text>("profil_joker_sureuzat");

    nicknameInput = &nodes.require<InputField>("nicknameInput");
    promoCodeInput = &nodes.require<InputField>("promoCodeInput");
    nicknameFreeText = &nodes.require<Text>("nicknameFreeText");
    nicknameChangePopup = &nodes.require("nicknameChangePopup");
    promoCodePopup = &nodes.require("promoCodePopup");
    promoCodePopupBtn_ = &nodes.require("promoCodePopupBtn");
    soundVolume = &nodes.require<Slider>("soundVolume");
    musicVolume = &nodes.require<Slider>("musicVolume");
    nativeLanguageDropdown = &nodes.require<Dropdown>("nativeLanguageDropdown");
    targetLanguageDropdown = &nodes.require<Dropdown>("targetLanguageDropdown");
    targetLanguageObject = &nodes.require("targetLanguageObject");
    portfolio = &nodes.require<Portfolio>("Portfolio");
    episodeMap_ = &nodes.require<EpisodeMap>("EpisodeMap");
    episodeMap_->bindNodes(nodes);

    characterChooser_ = &nodes.require<CharacterChooser>("changeCharacterPopup");
    characterChooser_->bindNodes(nodes);
    eggStore_ = &nodes.require<EggStore>("StorePage");
    eggStore_->bindNodes(nodes);
}

void MainMenu::start() {
    Prefs& prefs = world().prefs();
    // 1. The services.
    lang = &service<Languages>();
    wordsSystem = &service<WordsSystem>();
    socket = &service<core::SocketIOComponent>();
    // Optional, unlike the services above: effectSound stays null when the scene has no
    // "SoundEffect" node or the node has no AudioSource.
    if (Node* fx = world().findByName("SoundEffect")) effectSound = fx->getComponent<AudioSource>();

    // 2. The duel's start, first of all.
    socket->On("gameStart", *this, [this](const net::SocketIOEvent& e) { SocketGameStart(e); });

    // 3. Settings from the preferences, before the dropdowns may send anything. The
    // dropdowns list the languages in index order, named in the interface language.
    std::vector<std::string> languages;
    for (int language = 0; language < kLanguageCount; ++language)
        languages.push_back(lang->GetText("language_" + std::to_string(language)));
    // The options go in before the stored values are set further down, since a value is an index
    // into this list.
    nativeLanguageDropdown->setOptions(languages);
    targetLanguageDropdown->setOptions(languages);
    soundVolume->setValue(prefGet(prefs, pref::soundVolume), false);
    musicVolume->setValue(prefGet(prefs, pref::musicVolume), false);
    nativeLanguageDropdown->setValue(prefGet(prefs, pref::nativeLanguage), false);
    targetLanguageDropdown->setValue(prefGet(prefs, pref::targetLanguage), false);
    // Raised only when the sliders and dropdowns already hold the stored values, so filling them
    // in is over by the time the flag is true.
    changeReady = true;

    // 4 to 12: the events of every page, each registered before its request goes out.
    registerRoutes();
    log().info("MainMenu: arrived");
}

void MainMenu::registerRoutes() {
    Prefs& prefs = world().prefs();
    // Turns a member function of the menu into a listener. The member pointer is captured by value
    // because the parameter is gone when the event arrives.
    auto on = [this](const char* event, void (MainMenu::*handler)(const net::SocketIOEvent&)) {
        socket->On(event, *this,
                   [this, handler](const net::SocketIOEvent& e) { (this->*handler)(e); });
    };
    on("changeNickFree", &MainMenu::SocketChangeNickFree);
    on("changedNickname", &MainMenu::SocketChangedNickname);
    on("promoCode", &MainMenu::SocketPromoCode);
    promoCodePopupBtn_->setActive(true);

    // Sets the state both ways, so the template's own setting for this object does not matter.
    targetLanguageObject->setActive(remoteFlag(world(), "settings_target_language_dropdown"));
    if (remoteFlag(world(), "force_target_language_english")) {
        // The preference and the dropdown are written together so that what is stored and what is
        // shown agree. A language the player chose earlier is overwritten while the flag is on.
        prefSet(prefs, pref::targetLanguage, 0);
        targetLanguageDropdown->setValue(0, false);
    }

    // Request and answer share the name "userProfile"; the listener takes the incoming one, the
    // Emit below sends the outgoing one.
    on("userProfile", &MainMenu::SocketUserProfile);
    socket->Emit("userProfile");

    // 7 and 8. The character chooser, then its answers and the owned list.
    characterChooser_->buildList();
    CharacterChooser* chooser = characterChooser_;
    socket->On("sahipOldugunKarakterler", *this,
               [chooser](const net::SocketIOEvent& e) { chooser->sahipOldugunKarakterler(e); });
    socket->On("karakterKullanResponse", *this,
               [chooser](const net::SocketIOEvent& e) { chooser->karakterKullanResponse(e); });
    socket->On("karakterSatinalResponse", *this,
               [chooser](const net::SocketIOEvent& e) { chooser->karakterSatinalResponse(e); });
    characterChooser_->readCharacterInUse();
    socket->Emit("sahipOlduguKarakterListesiGetir");

    // 9. The egg store's answer, then the balances.
    EggStore* store = eggStore_;
    socket->On("magazaSatinAlResponse", *this,
               [store](const net::SocketIOEvent& e) { store->SocketMagazaSatinAlResponse(e); });
    socket->ReloadTeviPuanAndRuby();

    on("Portfolyo", &MainMenu::SocketPortfolyo);
    socket->Emit("getPortfolyo");

    // The friends page.
    const auto friends = [this](const char* event,
                                void (FriendLists::*handler)(const net::SocketIOEvent&)) {
        // The capture is the menu, so friendLists_ is read when the event arrives. The handler is
        // a member of FriendLists, hence a helper separate from the one above.
        socket->On(event, *this,
                   [this, handler](const net::SocketIOEvent& e) { (friendLists_->*handler)(e); });
    };
    friends("arkadasEkleListe", &FriendLists::playerFriendAddList);
    friends("arkadasListesi", &FriendLists::playerFriendList);
    friends("bekleyenArkadaslikIstekleri", &FriendLists::playerFriendRequestList);
    friends("successRequestSend", &FriendLists::successRequestSend);
    friends("alreadyRequestSend", &FriendLists::alreadyRequestSend);
    friends("successFriendsYesSend", &FriendLists::successFriendsYesSend);
    friends("alreadyFriendsYesSend", &FriendLists::alreadyFriendsYesSend);
    friends("successFriendsDec", &FriendLists::successFriendsDec);
    friends("successFriendDeleted", &FriendLists::successFriendDeleted);
    friends("alreadyNotYourFriend", &FriendLists::alreadyNotYourFriend);
    friends("playerOfflineSendedNotification", &FriendLists::playerOfflineSendedNotification);
    // These two requests fill the page for the first time; changeMainScrollPage() sends them again
    // on each visit to the friends page.
    socket->Emit("arkadasListesiGetir");
    socket->Emit("bekleyenArkadaslikIstekleriGetir");

    // The tasks page and the legends.
    const auto tasks = [this](const char* event,
                              void (TaskLists::*handler)(const net::SocketIOEvent&)) {
        socket->On(event, *this,
                   [this, handler](const net::SocketIOEvent& e) { (taskLists_->*handler)(e); });
    };
    socket->On("PlayedEpisode", *this,
               [this](const net::SocketIOEvent& e) { episodeMap_->TakePlayedEpisode(e); });
    // This route has no request beside it: League::openLegends() sends "getTop100" when the
    // legends are opened.
    socket->On("takeTop100", *this,
               [this](const net::SocketIOEvent& e) { league_->takeLegends(e); });
    tasks("takeAchivements", &TaskLists::takeAchivements);
    tasks("collectAwardResponse", &TaskLists::collectAwardResponse);
    socket->Emit("getAchivements");
    tasks("takeQuests", &TaskLists::takeQuests);
    tasks("collectQuestAwardResponse", &TaskLists::collectQuestAwardResponse);
    socket->Emit("getQuests");
    on("tutorialStatus", &MainMenu::tutorialStatus);
    socket->Emit("getTutorialStatus");

    // 13. Straight back into a search after a duel's "next game".
    if (prefGet(prefs, pref::activeVsPage) == 1) {
        // Cleared before the search opens, so the flag works once. Left at 1, it would start
        // another search the next time the menu starts.
        prefSet(prefs, pref::activeVsPage, 0);
        playButton();
    }
    // 14. An invitation the player opened from a notification.
    const std::string invitation = prefGet(prefs, pref::gameInviteAcceptWithNotificationDavetID);
    if (!invitation.empty())
        socket->Emit("gameInviteAcceptWithNotification", nlohmann::json{{"davetID", invitation}});

    // The bar is styled from the page passed in, while changeMainScrollPage() asks the pager. The
    // pager must therefore already report the new page when it calls this listener.
    PageSwipeContainer->onPageSelected().addListener([this](int page) {
        ActiveBtn(page);
        changeMainScrollPage();
    });
    // Brings all five buttons to the idle look first, so that only the current page's button has
    // to be changed below.
    inActiveBtn();
    const int page = PageSwipeContainer->currentPage();
    if (page >= 0 && page < PageCount) {
        // The first page is styled as selected without a tracking event: the scene switch
        // tracked the arrival already.
        Node* button = navigationButtons_[page];
        // The same sizes and heights as in ActiveBtn(): home 1.2 at height 15, the others 1.5 at
        // height 40. Change both places together, or the first page's button will look different
        // after the player leaves and returns.
        const bool home = page == Home;
        setSprite(button, std::string("Images/Globals/") + kButtonNames[page] + "Active");
        button->scale = home ? Vec3{1.2f, 1.2f, 1} : Vec3{1.5f, 1.5f, 1};
        button->position.y = home ? 15.0f : 40.0f;
    }
}

void MainMenu::update() {
    // Arrow keys turn the pages, as a swipe does.
    Input& input = world().input();
    // Right counts +1 and left -1, so both keys pressed in the same frame cancel out to 0 and no
    // page is turned.
    const int step = (input.keyPressedThisFrame(Key::Right) ? 1 : 0) -
                     (input.keyPressedThisFrame(Key::Left) ? 1 : 0);
    // No range check is needed here: on the last page, 4, the right key asks for 5, which
    // selectPage() ignores. The keys do not wrap around to the other end.
    if (step != 0 && pagesWithinReach()) selectPage(PageSwipeContainer->currentPage() + step);
}

bool MainMenu::pagesWithinReach() {
    // A key reaches the pages only where a finger would: not through a popup over them, nor
    // while a text field takes the keys.
    if (world().uiEvents().focusedInput()) return false;
    const Node& pages = PageSwipeContainer->node();
    // Tests the centre of the pager's rectangle as if a finger were there. A popup covering that
    // point is hit instead of the pages and is not within them, so the answer is false. When
    // nothing at all is hit, the keys are let through.
    const Node* touched = ui::hitTest(world(), ui::screenRect(pages).center());
    return !touched || touched->isWithin(pages);
}

// socket is null until start() has run, so a menu destroyed before that skips the message. The
// connection is tested as well, since leaving the queue is a message to the server.
void MainMenu::onDestroy() {
    // Leaving the menu never leaves the player in the duel queue.
    if (socket && socket->IsConnected()) multiplayerSiradanSil();
}

void MainMenu::notBuiltYet(const net::SocketIOEvent& e) {
    log().info("MainMenu: \"{}\" arrived; its page is not built yet", e.name);
}

void MainMenu::selectPage(int page) {
    // The range check for the operation and the arrow keys alike: values below 0 or from PageCount
    // upwards leave the pager where it is.
    if (page < 0 || page >= PageCount) return;
    PageSwipeContainer->select(page);
}

void MainMenu::goToStore(const std::string& section) {
    // The page is turned before the scroll, so the section comes into view on the page the player
    // is being taken to.
    selectPage(Store);
    eggStore_->scrollToSection(section);
}

void MainMenu::comingSoon() {
    lang->notificationPopup("comingSoonTitle", "comingSoonDesc", "okay");
}

// ---- Pages ----

void MainMenu::changeMainScrollPage() {
    // Refreshes only the page just reached. The answers go to the listeners added in
    // registerRoutes(), so nothing needs registering again. Store and Home fall to the default and
    // send nothing.
    switch (PageSwipeContainer->currentPage()) {
        case Tasks:
            socket->Emit("getAchivements");
            socket->Emit("getQuests");
            break;
        case Friends:
            socket->Emit("arkadasListesiGetir");
            socket->Emit("bekleyenArkadaslikIstekleriGetir");
            break;
        case Profile:
            socket->Emit("userProfile");
            socket->Emit("getPortfolyo");
            break;
        default:
            break;
    }
}

std::string MainMenu::pageTrackingName(int page) {
    // The check also protects the array access, because ActiveBtn() passes its page number on
    // without testing it first.
    return page >= 0 && page < PageCount ? kTrackingNames[page] : "";
}

void MainMenu::inActiveBtn() {
    for (int page = 0; page < PageCount; ++page) {
        Node* button = navigationButtons_[page];
        setSprite(button, std::string("Images/Globals/") + kButtonNames[page]);
        button->scale = {1, 1, 1};
        // Resets the whole position, x included. Home rests at 15 and the others at 20; since
        // home's selected height is 15 too, it only grows when selected, while the others also
        // rise to 40.
        button->position = {0, page == Home ? 15.0f : 20.0f, 0};
    }
}

void MainMenu::ActiveBtn(int activePage) {
    // Starting from the all-idle state means the previously selected button need not be
    // remembered.
    inActiveBtn();
    if (activePage >= 0 && activePage < PageCount) {
        Node* button = navigationButtons_[activePage];
        const bool home = activePage == Home;
        setSprite(button, std::string("Images/Globals/") + kButtonNames[activePage] + "Active");
        button->scale = home ? Vec3{1.2f, 1.2f, 1} : Vec3{1.5f, 1.5f, 1};
        // x is the 0 that inActiveBtn() has just set; only the height depends on the page.
        button->position = {button->position.x, home ? 15.0f : 40.0f, 0};
    }
    // Sent on every call, which is why registerRoutes() styles the first page itself instead of
    // calling this method. Page 1 is recorded with the scene "Tasks".
    lang->trackEvent("3", {Languages::CreateEventData("scene", pageTrackingName(activePage))});
}

void MainMenu::tutorialStatus(const net::SocketIOEvent& e) {
    // An answer without data or without the list is logged and leaves the tour as it is.
    if (!e.data || !e.data->contains("tutorialStatus")) {
        log().warn("MainMenu: \"tutorialStatus\" without its list");
        return;
    }
    // Only the record with id 1 matters here, since tutorials holds a single tour; other ids are
    // passed over. The tour is only ever switched on in this loop, so a completed status does not
    // hide one that is already showing.
    for (const auto& status :
         net::JsonHelper::mapJsonArray<TutorialStatus>((*e.data)["tutorialStatus"])) {
        // A tour that ended on this visit has nothing left to show but its cover, which would
        // hold the player's taps; it shows again on the next visit if the server still says so.
        if (status.id == 1 && !status.completed && !tutorial_->finish)
            tutorials[0]->setActive(true);
    }
}

// ---- Popups of the screen ----

void MainMenu::openPopup(Node* popup) {
    // Made active first, so the opening animation plays on a visible popup. A popup without an
    // Animator simply appears.
    popup->setActive(true);
    if (auto* animator = popup->getComponent<Animator>()) animator->play("OpenPopup");
}

void MainMenu::closePopup(Node* popup) {
    if (auto* animator = popup->getComponent<Animator>()) {
        // The node is not switched off here, as that would cut the closing animation short. Only a
        // popup without an Animator is hidden at once.
        animator->play("ClosePopup");
    } else {
        popup->setActive(false);
    }
}

}  // namespace wordsky
