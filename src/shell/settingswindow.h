// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 设置: every choice of the program in one window, a page each: 常规, 自动获取, 提醒, 临期自动好评
// (a row per shop), 评价用语 and 数据. Each change takes effect at once through the port, which
// keeps it where it was always kept; the window shows the port's values again whenever they
// change elsewhere (the tray, the lists' menu), so the two never disagree.
#include "flow/guardturn.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;

namespace quelbrin {

// One shop as 临期自动好评 shows it.
struct ShopGuardChoice {
    std::string seller;
    std::string nick;
    std::string picture; // the bytes the marketplace sent; may be empty
    GuardSettings guard;
};

// Where the choices live: the program's owners of each in the program, a fake in a test.
class SettingsPort {
public:
    virtual ~SettingsPort() = default;

    virtual bool hasTray() const = 0;
    virtual bool autostart() const = 0;
    // False when the entry could not be written or removed.
    virtual bool setAutostart(bool on) = 0;
    virtual bool closeToTray() const = 0;
    virtual void setCloseToTray(bool on) = 0;

    virtual bool autoCollect() const = 0;
    virtual void setAutoCollect(bool on) = 0;
    virtual int periodHours() const = 0;
    virtual void setPeriodHours(int hours) = 0;
    // Invalid when none is planned.
    virtual QDateTime nextRun() const = 0;

    virtual bool lastDayNotice() const = 0;
    virtual void setLastDayNotice(bool on) = 0;

    virtual std::vector<ShopGuardChoice> shops() const = 0;
    virtual void setGuard(const std::string& seller, const GuardSettings& guard) = 0;

    virtual QStringList comments() const = 0;
    // Each false, changing nothing, when the comment book refuses (empty, a double, no such one).
    virtual bool addComment(const QString& text) = 0;
    virtual bool replaceComment(int index, const QString& text) = 0;
    virtual bool removeComment(int index) = 0;
    virtual bool moveComment(int from, int to) = 0;

    virtual QString storePath() const = 0;
    virtual QString profilesFolder() const = 0;
};

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int minPeriodHours = 1;
    static constexpr int maxPeriodHours = 24;

    explicit SettingsWindow(SettingsPort& port, QWidget* parent = nullptr);

    // Shows every page's values as the port has them now.
    void reload();
    // Shows the page of that title (常规, 自动获取, …); false when there is none.
    bool showPage(const QString& title);

    QCheckBox& autostartBox() const { return *autostart_; }
    QCheckBox& closeToTrayBox() const { return *closeToTray_; }
    QCheckBox& autoCollectBox() const { return *autoCollect_; }
    QSpinBox& periodBox() const { return *period_; }
    QLabel& nextRunLabel() const { return *nextRun_; }
    QCheckBox& lastDayNoticeBox() const { return *lastDayNotice_; }
    QListWidget& commentList() const { return *comments_; }
    QLabel& storeSizeLabel() const { return *storeSize_; }
    // The row of the shop's guard: its switch, hours and words, by seller id; null when none.
    QWidget* shopRow(const std::string& seller) const;

    // The comment list's buttons act through these, so tests need no dialog.
    bool addComment(const QString& text);
    bool replaceSelectedComment(const QString& text);
    bool removeSelectedComment();
    bool moveSelectedComment(int by);

private:
    QWidget* generalPage();
    QWidget* collectingPage();
    QWidget* noticesPage();
    QWidget* guardPage();
    QWidget* commentsPage();
    QWidget* dataPage();
    void addPage(const QString& title, QWidget* page);
    void fillShops();
    void fillComments(int select);
    void showNextRun();
    void askComment(bool replacing);
    // Runs change with the window's own reload held back; change's answer.
    bool write(const std::function<bool()>& change);

    SettingsPort& port_;
    QListWidget* pages_;
    QStackedWidget* stack_;
    QCheckBox* autostart_ = nullptr;
    QCheckBox* closeToTray_ = nullptr;
    QCheckBox* autoCollect_ = nullptr;
    QSpinBox* period_ = nullptr;
    QLabel* nextRun_ = nullptr;
    QCheckBox* lastDayNotice_ = nullptr;
    QVBoxLayout* shopRows_ = nullptr;
    QListWidget* comments_ = nullptr;
    QLabel* storePath_ = nullptr;
    QLabel* profilesPath_ = nullptr;
    QLabel* storeSize_ = nullptr;
    bool loading_ = false;
    bool writing_ = false;
};

} // namespace quelbrin
