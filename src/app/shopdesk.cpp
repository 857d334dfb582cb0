// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shopdesk.h"

#include "app/activity.h"
#include "app/appstate.h"
#include "app/programsettings.h"
#include "app/session.h"
#include "browser/browser.h"
#include "browser/cookiebridge.h"
#include "flow/flowcontext.h"
#include "flow/orderkeeper.h"
#include "flow/ports.h"
#include "market/addresses.h"
#include "market/markettime.h"
#include "orders/ordering.h"
#include "orders/orderlistview.h"
#include "shell/avatarpicture.h"
#include "shell/mainwindow.h"
#include "shell/popuprouter.h"
#include "shops/shopsettings.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QRegularExpression>
#include <QShortcut>
#include <QTimer>
#include <QWebEngineProfile>

#include <algorithm>

namespace quelbrin {

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString shopTitle(const Shop& shop) {
    return shop.nick.empty() ? QStringLiteral("新店铺（未登录）") : fromUtf8(shop.nick);
}

} // namespace

// A shop's browser profile and the bridge that keeps its cookies for requests outside the browser.
struct ShopDesk::Profile {
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<CookieBridge> bridge;
};

ShopDesk::ShopDesk(const QString& dataFolder, QObject* parent) : QObject(parent), dataFolder_(dataFolder) {
    ShopsRead read = readShops(ProgramSettings(), dataFolder);
    shops_ = std::move(read.list);
    damaged_ = read.damaged;
    save();
    removeLeftFolders();
    profileFor(shops_.shown());
}

void ShopDesk::removeLeftFolders() {
    // A removed shop whose folder the engine still held when the program ended: only those, never a
    // folder that merely is not named in the settings.
    for (const QString& folder : foldersToRemove(ProgramSettings()))
        removeFolderOnceFree(folder, 0);
}

ShopDesk::~ShopDesk() = default;

QWebEngineProfile* ShopDesk::profileFor(int number) {
    if (auto found = profiles_.find(number); found != profiles_.end())
        return found->second->profile.get();
    const Shop* shop = shops_.find(number);
    const QString path =
        dataFolder_ + QLatin1Char('/') + fromUtf8(shop ? shop->profileFolder : ShopList::folderFor(number));
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The first shop keeps the name the single profile always had.
    const QString name =
        number == 1 ? QStringLiteral("quelbrin") : QStringLiteral("quelbrin-shop-%1").arg(number);
    auto entry = std::make_unique<Profile>();
    entry->profile = std::make_unique<QWebEngineProfile>(name);
    QWebEngineProfile* profile = entry->profile.get();
    profile->setPersistentStoragePath(path);
    // Pages stay in memory, as before: no order page of the seller's is left on disk. The engine
    // would let that cache grow to 50 MB, all of it in the program's own process.
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setHttpCacheMaximumSize(Session::httpCacheBytes);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    // Before the first page, so that no cookie of the shop's is missed.
    entry->bridge = std::make_unique<CookieBridge>(profile);
    profiles_.emplace(number, std::move(entry));
    return profile;
}

std::shared_ptr<CookieJar> ShopDesk::jarFor(int number) {
    profileFor(number);
    return profiles_.at(number)->bridge->jar();
}

void ShopDesk::forgetProfile(int number, const QString& relativeFolder) {
    // Noted before anything goes, so that a removal the engine holds up is finished at the next start.
    ProgramSettings settings;
    QStringList leaving = foldersToRemove(settings);
    if (!leaving.contains(relativeFolder))
        leaving << relativeFolder;
    setFoldersToRemove(settings, leaving);
    const auto found = profiles_.find(number);
    std::unique_ptr<Profile> entry;
    if (found != profiles_.end()) {
        entry = std::move(found->second);
        profiles_.erase(found);
    }
    const auto removeFolder = [this, folder = relativeFolder] { removeFolderOnceFree(folder, 20); };
    if (!entry) {
        removeFolder();
        return;
    }
    entry->bridge.reset();
    // After the pages that used it, whose deletion is already queued: the engine wants it so.
    QWebEngineProfile* profile = entry->profile.release();
    connect(profile, &QObject::destroyed, this, removeFolder);
    profile->deleteLater();
}

void ShopDesk::removeFolderOnceFree(const QString& relativeFolder, int triesLeft) {
    // Only a shop's own folder below the data folder, whatever the settings file was made to say.
    const bool own =
        relativeFolder == QLatin1String(singleShopProfileFolder) ||
        QRegularExpression(QStringLiteral("^shops/[1-9][0-9]*$")).match(relativeFolder).hasMatch();
    if (!own)
        return dropFromRemovals(relativeFolder);
    // The engine lets go of a profile's files a little after the profile is gone.
    if (QDir(dataFolder_ + QLatin1Char('/') + relativeFolder).removeRecursively()) {
        dropFromRemovals(relativeFolder);
        return;
    }
    if (triesLeft <= 0)
        return;
    QTimer::singleShot(250, this, [this, relativeFolder, triesLeft] {
        removeFolderOnceFree(relativeFolder, triesLeft - 1);
    });
}

void ShopDesk::dropFromRemovals(const QString& relativeFolder) {
    ProgramSettings settings;
    QStringList leaving = foldersToRemove(settings);
    leaving.removeAll(relativeFolder);
    setFoldersToRemove(settings, leaving);
}

QString ShopDesk::ownFolder(const Shop& shop) const {
    // A shop's profile sits in a folder of the shop's own, but for the one an earlier version made.
    if (shop.profileFolder == ShopList::folderFor(shop.number))
        return QStringLiteral("shops/%1").arg(shop.number);
    return fromUtf8(shop.profileFolder);
}

std::string ShopDesk::shownSeller() const {
    const Shop* shop = shops_.find(shops_.shown());
    return shop ? shop->sellerId : std::string();
}

std::string ShopDesk::shownLabel() const {
    const Shop* shop = shops_.find(shops_.shown());
    if (shops_.shops().size() < 2 || !shop || shop->nick.empty())
        return {};
    return "店铺“" + shop->nick + "”";
}

std::vector<std::string> ShopDesk::otherShopLines() {
    std::vector<std::string> lines;
    if (!keeper_)
        return lines;
    const DateTime now = marketNow();
    for (const Shop& shop : shops_.shops()) {
        if (shop.number == shops_.shown() || shop.sellerId.empty())
            continue;
        const OpenOrderCounts counts = keeper_->storedCounts(shop.sellerId, now);
        lines.push_back("店铺“" + shop.nick + "”：待评" + std::to_string(counts.open) + "单，24小时内到期" +
                        std::to_string(counts.closingSoon) + "单");
    }
    return lines;
}

void ShopDesk::connectTo(const Parts& parts) {
    state_ = &parts.state;
    window_ = &parts.window;
    controls_ = &parts.controls;
    keeper_ = &parts.keeper;
    popups_ = &parts.popups;
    activity_ = &parts.activity;
    connect(&window_->avatarPicture(), &AvatarPicture::clicked, this, &ShopDesk::openMenu);
    for (int position = 1; position <= 9; ++position) {
        auto* shortcut =
            new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + position)), window_);
        connect(shortcut, &QShortcut::activated, this, [this, position] {
            if (const int number = shops_.numberAt(position); number != 0)
                showShop(number);
        });
    }
    const Shop* shown = shops_.find(shops_.shown());
    if (shown && !shown->picture.empty())
        controls_->setPictureBytes(Bytes(shown->picture.begin(), shown->picture.end()));
    if (damaged_)
        controls_->setStatusText(messagePart, shopsDamagedText);
}

bool ShopDesk::refuseWhileBusy() {
    if (!activity_)
        return true;
    const char* why = switchRefusedText(activity_->now());
    if (!why && popups_->popupWindow())
        why = "请先关闭弹出的窗口，再切换店铺";
    if (why)
        controls_->setStatusText(messagePart, why);
    return why != nullptr;
}

bool ShopDesk::showShop(int number) {
    if (number == shops_.shown() || !shops_.find(number) || refuseWhileBusy())
        return false;
    shops_.show(number);
    bringShownOnScreen();
    save();
    controls_->setStatusText(messagePart, "已切换到店铺“" + shops_.find(number)->nick + "”");
    return true;
}

bool ShopDesk::addShop() {
    if (refuseWhileBusy())
        return false;
    shops_.add();
    bringShownOnScreen();
    save();
    controls_->setStatusText(messagePart, "请在浏览器中登录要添加的店铺");
    return true;
}

bool ShopDesk::removeShop(int number, bool ask) {
    const Shop* shop = shops_.find(number);
    if (!shop || ((number == shops_.shown() || activity_->busy()) && refuseWhileBusy()))
        return false;
    if (ask) {
        const QString text =
            QStringLiteral("移除店铺“%1”？\n它的登录信息和保存的订单将被删除，其他店铺不受影响。")
                .arg(shopTitle(*shop));
        if (QMessageBox::question(window_, QStringLiteral("移除店铺"), text) != QMessageBox::Yes)
            return false;
    }
    const Shop removed = *shop;
    const bool wasShown = number == shops_.shown();
    shops_.remove(number);
    if (shops_.empty())
        shops_.add();
    if (wasShown)
        bringShownOnScreen();
    forgetProfile(number, ownFolder(removed));
    // A seller still held by another shop keeps its rows; only a shop's own go.
    if (!removed.sellerId.empty() && !shops_.findBySeller(removed.sellerId))
        keeper_->forgetSeller(removed.sellerId);
    save();
    controls_->setStatusText(
        messagePart, "已移除店铺“" + (removed.nick.empty() ? std::string("新店铺") : removed.nick) + "”");
    return true;
}

void ShopDesk::bringShownOnScreen() {
    const int number = shops_.shown();
    const Shop& shop = *shops_.find(number);
    QWebEngineProfile* profile = profileFor(number);
    Browser& browser = window_->mainBrowser();
    browser.useProfile(profile);
    popups_->setProfile(profile);
    state_->browserObject = browser.automationObject();

    // The shop's identity as last picked up; its page confirms it (or asks for a sign-in).
    state_->sellerId = shop.sellerId;
    state_->sellerNick = shop.nick;
    state_->avatarImage = Bytes(shop.picture.begin(), shop.picture.end());
    state_->signInLapsed = false;
    state_->firstLoad = 1;
    // The rating form of the shop before is no longer on screen.
    state_->ratingSourceList.clear();
    state_->ratingSourceRow = -1;
    state_->ratingSourceOrder.clear();
    if (state_->avatarImage.empty())
        window_->avatarPicture().showPlaceholder();
    else
        controls_->setPictureBytes(state_->avatarImage);
    controls_->setWindowCaption(shop.nick.empty() ? std::string("Quelbrin") : shop.nick);
    const bool known = !shop.sellerId.empty();
    for (const Button button :
         {Button::bothUnrated, Button::buyerRated, Button::ratingManager, Button::rateOrders})
        controls_->setButtonEnabled(button, known);
    keeper_->showSeller(shop.sellerId);
    browser.navigate(startAddress());
    Q_EMIT shopsChanged();
}

void ShopDesk::identityTaken() {
    if (!state_)
        return;
    const int shownBefore = shops_.shown();
    const ShopList before = shops_;
    const ShopNamed named = shops_.name(shownBefore, state_->sellerId, state_->sellerNick);
    shops_.setPicture(named.number, std::string(state_->avatarImage.begin(), state_->avatarImage.end()));
    save();
    Q_EMIT shopsChanged();
    Q_EMIT signedIn(QString::fromStdString(state_->sellerId));
    const Shop* dropped = before.find(named.dropped);
    if (!dropped)
        return;
    // Signed in as a shop already held: the two are one, and the older one's profile stays. Not
    // from inside the page's own load, which a switch of pages would pull away.
    const QString folder = ownFolder(*dropped);
    const bool wasShown = named.dropped == shownBefore;
    mergeLater(named.dropped, folder, wasShown);
}

void ShopDesk::mergeLater(int dropped, const QString& folder, bool wasShown) {
    QTimer::singleShot(0, this, [this, dropped, folder, wasShown] {
        // The shop kept may be the one being collected out of sight: not on screen until it is done.
        if (activity_->busy()) {
            QTimer::singleShot(250, this,
                               [this, dropped, folder, wasShown] { mergeLater(dropped, folder, wasShown); });
            return;
        }
        if (wasShown)
            bringShownOnScreen();
        forgetProfile(dropped, folder);
    });
}

std::unique_ptr<QMenu> ShopDesk::makeMenu() {
    auto menu = std::make_unique<QMenu>(window_);
    const DateTime now = marketNow();
    for (const Shop& shop : shops_.shops()) {
        OpenOrderCounts counts;
        if (shop.number == shops_.shown()) {
            const OpenOrderCounts both = countOpenOrders(window_->bothUnratedList().rows(), now);
            const OpenOrderCounts buyer = countOpenOrders(window_->buyerRatedList().rows(), now);
            counts = {both.open + buyer.open, both.closingSoon + buyer.closingSoon};
        } else if (!shop.sellerId.empty()) {
            counts = keeper_->storedCounts(shop.sellerId, now);
        }
        const QString text = shop.sellerId.empty() ? shopTitle(shop)
                                                   : QStringLiteral("%1（待评%2单，24小时内到期%3单）")
                                                         .arg(shopTitle(shop))
                                                         .arg(counts.open)
                                                         .arg(counts.closingSoon);
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(shop.number == shops_.shown());
        if (shop.number == shops_.shown()) {
            // The shop's picture takes the tick's place in most styles.
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
        const int position = static_cast<int>(&shop - shops_.shops().data()) + 1;
        if (position <= 9)
            action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + position)));
        const QImage picture = QImage::fromData(QByteArray::fromStdString(shop.picture));
        if (!picture.isNull())
            action->setIcon(QIcon(QPixmap::fromImage(picture)));
        const int number = shop.number;
        connect(action, &QAction::triggered, this, [this, number] { showShop(number); });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("添加店铺…")), &QAction::triggered, this, [this] { addShop(); });
    const int shown = shops_.shown();
    connect(menu->addAction(QStringLiteral("移除此店铺…")), &QAction::triggered, this,
            [this, shown] { removeShop(shown); });
    return menu;
}

void ShopDesk::openMenu() {
    std::unique_ptr<QMenu> menu = makeMenu();
    const AvatarPicture& avatar = window_->avatarPicture();
    menu->exec(avatar.mapToGlobal(QPoint(0, avatar.height())));
}

void ShopDesk::save() {
    ProgramSettings settings;
    writeShops(settings, shops_);
}

} // namespace quelbrin
