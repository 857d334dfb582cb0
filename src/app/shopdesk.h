// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seller's shops on screen: one browser profile each, the one shown in the main browser, and
// the avatar's menu that switches between them, adds one and removes one. A switch shows the
// shop's stored lists at once and its own signed-in page; it never touches a run or a batch.
#include "shops/shoplist.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QWebEngineProfile;

namespace quelbrin {

struct AppState;
class Activity;
class ControlsPort;
class CookieBridge;
class CookieJar;
class MainWindow;
class OrderKeeper;
class PopupRouter;

class ShopDesk : public QObject {
    Q_OBJECT
public:
    // Reads the shops from the settings and makes the shown one's profile.
    explicit ShopDesk(const QString& dataFolder, QObject* parent = nullptr);
    ~ShopDesk() override;

    struct Parts {
        AppState& state;
        MainWindow& window;
        ControlsPort& controls;
        OrderKeeper& keeper;
        PopupRouter& popups;
        // Whether anything acts on any account: no switch, add or removal meanwhile.
        const Activity& activity;
    };
    // Once the window and its flow exist: the avatar's menu and Ctrl+1 … Ctrl+9 come alive.
    void connectTo(const Parts& parts);

    QWebEngineProfile* shownProfile() { return profileFor(shops_.shown()); }
    // The shop's profile, made when first asked for.
    QWebEngineProfile* profileFor(int number);
    // The shop's cookies alone, for every request made for it outside the browser.
    std::shared_ptr<CookieJar> jarFor(int number);
    const ShopList& shops() const { return shops_; }
    // The seller id of the shop on screen; empty before its first sign-in.
    std::string shownSeller() const;

    // 店铺“nick” of the shop on screen when there are several; empty with one.
    std::string shownLabel() const;
    // 店铺“nick”：待评N单，24小时内到期M单 for each shop not on screen that has signed in once.
    std::vector<std::string> otherShopLines();

    // False, with a word in the status bar, while anything acts on an account (a run, a batch, an
    // identity being picked up, a guard turn) or a popup is open.
    bool showShop(int number);
    bool addShop();
    // Asks the seller first unless told not to.
    bool removeShop(int number, bool ask = true);
    // The menu as the avatar opens it, built afresh.
    std::unique_ptr<QMenu> makeMenu();
    void openMenu();

    // The identity in the flow state was picked up in the shown shop.
    void identityTaken();

Q_SIGNALS:
    void shopsChanged();
    // An identity was picked up in the shop on screen.
    void signedIn(const QString& sellerId);

private:
    struct Profile;
    // The shop's profile goes, and its folder (relative to the data folder) once the engine has let
    // go of it; until then the folder is noted as one to remove.
    void forgetProfile(int number, const QString& relativeFolder);
    void removeFolderOnceFree(const QString& relativeFolder, int triesLeft);
    void dropFromRemovals(const QString& relativeFolder);
    // Signed in as a shop already held: the two become one once nothing acts.
    void mergeLater(int dropped, const QString& folder, bool wasShown);
    bool refuseWhileBusy();
    // The browser, the flow's identity and the lists become those of the shop now shown.
    void bringShownOnScreen();
    void save();
    void removeLeftFolders();
    // Relative to the data folder.
    QString ownFolder(const Shop& shop) const;

    QString dataFolder_;
    ShopList shops_;
    std::map<int, std::unique_ptr<Profile>> profiles_;
    AppState* state_ = nullptr;
    MainWindow* window_ = nullptr;
    ControlsPort* controls_ = nullptr;
    OrderKeeper* keeper_ = nullptr;
    PopupRouter* popups_ = nullptr;
    const Activity* activity_ = nullptr;
    // The kept shops could not be read whole at the start.
    bool damaged_ = false;
};

} // namespace quelbrin
