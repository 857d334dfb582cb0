// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The last-day guard as the seller switches and sets it, shop by shop: 临期自动好评 with its hours
// and words, in the tray menu and the lists' menu alike; a turn at each minute and after each run
// when the moment is right; its notices, a click on the one after rating opening the record.
#include "flow/autocollect.h"
#include "flow/guardturn.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

class QSettings;

namespace quelbrin {

class Activity;
class FlowHandlers;
class MainWindow;
class Notices;
class QuietRuns;
class RunJournal;
class RunSchedule;
class TrayIcon;
struct AppState;

// The guard's settings of one shop, under its seller id.
struct GuardSettingsKeys {
    static QString enabled(const std::string& sellerId);
    static QString hours(const std::string& sellerId);
    static QString comment(const std::string& sellerId);
    // Simulator builds only: the minute between two looks, shortened for end-to-end tests.
    static constexpr const char* testTickKey = "lastDayGuard/testTickMs";
};
GuardSettings readGuardSettings(const QSettings& settings, const std::string& sellerId);
void writeGuardSettings(QSettings& settings, const std::string& sellerId, const GuardSettings& guard);

class GuardControl : public QObject {
    Q_OBJECT
public:
    struct Parts {
        MainWindow& window;
        FlowHandlers& flow;
        AppState& state;
        // Its entries go into the tray's menu after 自动获取.
        TrayIcon& tray;
        // The moment as the schedule of collecting sees it.
        const RunSchedule& schedule;
        Activity& activity;
        Notices& notices;
        // Where each turn that did something leaves its line; none keeps no log.
        RunJournal* journal = nullptr;
        // The shops not on screen, whose guards take their turns after the shown shop's; none
        // guards the shop on screen alone.
        QuietRuns* others = nullptr;
    };
    explicit GuardControl(Parts parts, QObject* parent = nullptr);

    // 临期自动好评, and its two settings as submenus.
    QAction& switchAction() { return switch_; }
    QAction& hoursAction() { return *hoursMenu_.menuAction(); }
    QAction& wordsAction() { return *wordsMenu_.menuAction(); }
    const GuardTiming& timing() const { return timing_; }
    // The current shop's settings.
    GuardSettings settings() const;

    // A collection run is over: a turn if one is due.
    void onRunEnded();
    // A turn now if the guard is on and the moment is right.
    void lookNow();
    // The actions as the shop signed in now has them; each page load that brings another does it.
    void refreshActions();

    // The seller's choice for the shop of sellerId, from wherever it was made; the actions
    // follow when it is the shop signed in.
    void chooseFor(const std::string& sellerId, const GuardSettings& guard);

Q_SIGNALS:
    void settingsChanged();

private:
    void choose(const GuardSettings& guard);
    void fillWordsMenu();
    // The shown shop's turn, and then each other shop's.
    void lookShown();
    void lookOthers();

    Parts parts_;
    QAction switch_;
    QMenu hoursMenu_;
    QMenu wordsMenu_;
    GuardTiming timing_;
    QTimer tick_;
    // The shop the actions show.
    std::string shownSeller_;
};

} // namespace quelbrin
