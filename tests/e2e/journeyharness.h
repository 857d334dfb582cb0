// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drives the real program against the simulator as a seller would: through the window's own
// buttons, lists and the pages in its browser.
#include "app/engineflags.h"
#include "app/session.h"
#include "simulator.h"
#include "userfolders.h"

#include <QApplication>
#include <QString>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPushButton;

namespace quelbrin {

class MainWindow;
class OrderListView;
class OrderRows;

namespace test {

class JourneyHarness {
public:
    // The program's data and settings go to temporary folders of the harness's own. simulatorZone,
    // when not empty, is the simulator's own TZ; beforeStart runs once the folders are in place,
    // before the program starts: to set settings.
    explicit JourneyHarness(const Scenario& scenario, const std::string& simulatorZone = {},
                            const std::function<void()>& beforeStart = {});
    // As above; beforeStart gets the running simulator, with the folders in place and no session yet
    // (to run another program over them first, say).
    JourneyHarness(const Scenario& scenario, const std::function<void(Simulator&)>& beforeStart);
    ~JourneyHarness();

    Simulator& sim() { return *sim_; }
    Session& session() { return *session_; }
    // Ends the session as closing the program would, and starts a new one over the same data
    // folder and simulator.
    void restartSession(const std::function<void()>& between = {});
    // The data folder the program's store and browser profiles live in.
    std::string dataFolder() const;

    std::string address() const;
    std::string statusText() const;
    std::string caption() const;
    // Runs a script in the main browser's page and waits for its answer.
    QVariant runScript(const QString& script);
    bool waitForAddressContaining(const std::string& part, int ms = 20000);
    bool waitForStatus(const std::string& text, int ms = 20000);
    // The shop on screen has picked up its identity: the caption names it and 获取 is on.
    bool waitForIdentity(const std::string& nick, int ms = 40000);

    // Types the demo credentials into the sign-in form, ticks 保持登录 when asked, and sends it.
    bool signIn(bool keepSignedIn = false);
    // The same with another of the simulator's accounts (1 is the demo account).
    bool signInAs(int account, bool keepSignedIn = false);
    // Shows the window, signs in and waits for the collect buttons; what went wrong, or empty.
    QString startSignedIn(bool keepSignedIn = false);

    OrderListView& list(bool bothUnrated) const;
    void selectRow(OrderListView& list, int row);
    void doubleClickRow(OrderListView& list, int row);
    // Presses the right button over row; the box it opens is read and closed.
    void rightPressRow(OrderListView& list, int row, QString* boxTitle, QString* boxText);

    // Clicks a button and tracks, while its handler runs, the longest stretch without dispatched events.
    void clickAndWatch(QPushButton& button, int* longestStallMs);
    // Clicks a collect button; returns when its run is over.
    void collect(bool bothUnrated);
    // Empties both lists, as a fresh window would have them.
    void clearLists();
    // The detail pages the simulator was asked for since its log was last cleared.
    int detailRequests();
    // Call from a test's cleanup(): after a failed test function, saves a PNG of every window, the
    // simulator's request log and the last status text under evidenceRoot()/program/function.
    void saveEvidenceIfFailed();
    static QString evidenceRoot();

private:
    UserFolders folders_;
    std::unique_ptr<Simulator> sim_;
    std::unique_ptr<Session> session_;
};

std::vector<std::string> column(const OrderRows& rows, int column);
// In a program of the test's own process: signs in through the sign-in page's form and presses
// 取双方未评价订单. 0 when the run started; 3 when no sign-in form came, 4 when no identity did.
int signInAndCollectBothUnrated(MainWindow& window, const QString& login, const QString& password);
// The status a run shows when it got every page and every deal time there is.
std::string completeStatus(const std::vector<OrderState>& orders);

} // namespace test
} // namespace quelbrin

// The main() of an end-to-end test program: the engine learns its flags before the application
// object exists.
#define QUELBRIN_E2E_MAIN(TestClass)                                                                         \
    int main(int argc, char* argv[]) {                                                                       \
        quelbrin::appendOwnEngineFlags();                                                                    \
        QApplication application(argc, argv);                                                                \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
