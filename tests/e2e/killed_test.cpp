// SPDX-License-Identifier: GPL-3.0-or-later
// A program killed outright in the middle of a run loses nothing it had read: the next start shows
// every row and every deal time read before the kill.
#include "app/engineflags.h"
#include "app/programflow.h"
#include "app/session.h"
#include "browser/browser.h"
#include "journeyharness.h"
#include "orders/orderlistview.h"
#include "shell/mainwindow.h"
#include "shell/statusstrip.h"
#include "simulator.h"
#include "userfolders.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>
#include <map>
#include <set>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

const std::string detailPath = "/trade/detail/trade_item_detail.htm";

// The program as a seller runs it: signs in through the form and starts collecting; never returns
// on its own, the test kills it.
int runProgramAndCollect(const QString& login, const QString& password) {
    Session session(makeProgramFlow);
    MainWindow& window = session.mainWindow();
    window.show();
    if (const int failed = signInAndCollectBothUnrated(window, login, password))
        return failed;
    return 5; // the run ended before the kill
}

QString self;

} // namespace

class KilledTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aKillDuringTheDetailReadsLosesNothingReadBeforeIt() {
        const UserFolders folders;
        Simulator sim(
            Scenario{.seed = 71, .bothUnrated = 20, .buyerRated = 0, .sellerRated = 1, .noDealTime = 0});
        QVERIFY2(sim.running(), sim.startError().c_str());
        const Credentials credentials = sim.credentials();

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(self, {QStringLiteral("--collect"), QString::fromStdString(credentials.login),
                             QString::fromStdString(credentials.password)});
        QVERIFY(program.waitForStarted());
        // Each detail read is followed by a pause of a second; once the seventh has been asked for,
        // the first six were read and handed to the store a second before.
        std::vector<LoggedRequest> details;
        const bool reached = QTest::qWaitFor(
            [&] {
                details.clear();
                for (const LoggedRequest& request : sim.requestLog())
                    if (request.path == detailPath)
                        details.push_back(request);
                return details.size() >= 7 || program.state() == QProcess::NotRunning;
            },
            120000);
        QVERIFY2(reached && program.state() == QProcess::Running,
                 qPrintable(
                     QStringLiteral("exit %1, %2 detail reads").arg(program.exitCode()).arg(details.size())));
        program.kill(); // SIGKILL
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);

        std::set<std::string> readBeforeKill;
        for (std::size_t i = 0; i + 1 < details.size(); ++i) {
            const auto at = details[i].target.find("bizOrderId=");
            QVERIFY(at != std::string::npos);
            std::string order = details[i].target.substr(at + 11);
            order = order.substr(0, order.find('&'));
            readBeforeKill.insert(order);
        }
        QVERIFY(readBeforeKill.size() >= 6);

        // The next start, before any sign-in.
        Session session(makeProgramFlow);
        const OrderRows& rows = session.mainWindow().bothUnratedList().rows();
        std::map<std::string, std::string> shown;
        for (int row = 0; row < rows.rowCount(); ++row)
            shown[rows.cellText(row, orderNumberColumn)] = rows.cellText(row, dealTimeColumn);
        const std::vector<OrderState> open = sim.openOrders("bothUnrated");
        QCOMPARE(shown.size(), open.size());
        for (const OrderState& order : open) {
            QVERIFY2(shown.count(order.number) == 1, order.number.c_str());
            if (readBeforeKill.count(order.number) != 0)
                QCOMPARE(QString::fromStdString(shown[order.number]), QString::fromStdString(order.dealTime));
        }
        const std::string status = session.mainWindow().statusBar().partText(1).toStdString();
        QVERIFY2(status.rfind("已载入上次的订单：双方未评价20单（", 0) == 0, status.c_str());
    }
};

int main(int argc, char* argv[]) {
    appendOwnEngineFlags();
    if (argc == 4 && qstrcmp(argv[1], "--collect") == 0) {
        int childArgc = 1;
        QApplication application(childArgc, argv);
        return runProgramAndCollect(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication application(argc, argv);
    self = QCoreApplication::applicationFilePath();
    KilledTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "killed_test.moc"
