// SPDX-License-Identifier: GPL-3.0-or-later
// No order is rated twice, not even across a kill: the program is killed between a rating's submit
// and its result page (the simulator holds the result back), started again over the same data, and
// a batch over the same selection leaves the unconfirmed order alone; its row shows 待确认 until a
// complete run settles it.
#include "app/engineflags.h"
#include "app/programflow.h"
#include "app/session.h"
#include "browser/browser.h"
#include "journeyharness.h"
#include "orders/orderlistview.h"
#include "ratingdriver.h"
#include "shell/mainwindow.h"
#include "shell/rateordersbutton.h"
#include "shell/ratingdialog.h"
#include "shell/statusstrip.h"

#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

QString self;

// The program as a seller runs it: signs in, collects the both-unrated list and rates the orders
// given; never returns on its own, the test kills it.
int runProgramAndRate(const QString& login, const QString& password, const QStringList& orders) {
    Session session(makeProgramFlow);
    MainWindow& window = session.mainWindow();
    window.show();
    if (const int failed = signInAndCollectBothUnrated(window, login, password))
        return failed;
    OrderListView& list = window.bothUnratedList();
    for (const QString& order : orders) {
        const int row = list.rows().findOrder(order.toStdString());
        if (row == -1)
            return 5;
        list.selectionModel()->select(list.model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    DialogDriver driver(
        [](RatingDialog& dialog) { dialog.commentBox().setEditText(QStringLiteral("谢谢惠顾")); });
    QTest::mouseClick(&window.rateOrdersButton(), Qt::LeftButton);
    return 6; // the batch ended before the kill
}

} // namespace

class NeverTwiceTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<JourneyHarness> h_;
    std::vector<std::string> orders_; // the selection, in list order
    std::map<std::string, int> postsBeforeKill_;

    // Runs the program in a process of its own until the second rating's result is held back, then
    // kills it.
    void killBetweenSubmitAndResult(Simulator& sim) {
        // Orders inside their window, in the order the program's list will show them (earliest deal
        // first, as after a run).
        std::vector<OrderState> open;
        for (const OrderState& o : sim.openOrders("bothUnrated"))
            if (!o.expired && o.hasDealTime)
                open.push_back(o);
        std::sort(open.begin(), open.end(),
                  [](const OrderState& a, const OrderState& b) { return a.dealTime < b.dealTime; });
        QVERIFY(open.size() >= 3);
        QStringList selection;
        for (std::size_t i = 0; i < 3; ++i) {
            orders_.push_back(open[i].number);
            selection << QString::fromStdString(open[i].number);
        }
        // The second rating is recorded at once and its result page held back for ten minutes.
        QVERIFY(sim.addFault({.route = ratingResultPath,
                              .kind = FaultKind::lateAnswer,
                              .ms = 600000,
                              .after = 1,
                              .count = 1,
                              .method = "POST"}) > 0);
        const Credentials credentials = sim.credentials();
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(self, {QStringLiteral("--rate"), QString::fromStdString(credentials.login),
                             QString::fromStdString(credentials.password), selection.join(u',')});
        QVERIFY(program.waitForStarted());
        const bool held = QTest::qWaitFor(
            [&] {
                int posts = 0;
                for (const LoggedRequest& r : sim.requestLog())
                    posts += r.method == "POST" && r.path == ratingResultPath ? 1 : 0;
                return posts >= 2 || program.state() == QProcess::NotRunning;
            },
            180000);
        QVERIFY2(held && program.state() == QProcess::Running,
                 qPrintable(QStringLiteral("exit %1").arg(program.exitCode())));
        program.kill(); // SIGKILL, while the second result page is held back
        QVERIFY(program.waitForFinished(10000));
        QVERIFY(sim.clearFaults());
        for (const LoggedRequest& r : sim.requestLog())
            if (r.method == "POST" && r.path == ratingResultPath)
                for (const std::string& order : orders_)
                    if (r.body.find("tradeID=" + order + "&") != std::string::npos)
                        ++postsBeforeKill_[order];
    }

private Q_SLOTS:
    void initTestCase() {
        h_ = std::make_unique<JourneyHarness>(
            Scenario{.seed = 29, .bothUnrated = 8, .buyerRated = 0, .sellerRated = 1, .noDealTime = 0},
            [this](Simulator& sim) { killBetweenSubmitAndResult(sim); });
        QVERIFY(!QTest::currentTestFailed());
    }

    void cleanup() { h_->saveEvidenceIfFailed(); }

    void theOrderInFlightIsNeverSubmittedAgainAndShowsUnconfirmedUntilARunSettlesIt() {
        QCOMPARE(orders_.size(), std::size_t(3));
        QCOMPARE(postsBeforeKill_[orders_[0]], 1);
        QCOMPARE(postsBeforeKill_[orders_[1]], 1);
        QCOMPARE(postsBeforeKill_[orders_[2]], 0);
        const auto recorded = simOrders(*h_);
        QVERIFY(recorded.at(orders_[0]).rated && recorded.at(orders_[1]).rated &&
                !recorded.at(orders_[2]).rated);

        // Before any sign-in: the second order is back, unconfirmed; the first is gone, the third open.
        OrderRows& rows = h_->list(true).rows();
        QCOMPARE(rows.findOrder(orders_[0]), -1);
        const int inFlight = rows.findOrder(orders_[1]);
        QVERIFY(inFlight != -1);
        QVERIFY(rows.ratingUnconfirmed(inFlight));
        const QAbstractItemModel* model = h_->list(true).model();
        QVERIFY(model->index(inFlight, daysLeftColumn)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("待确认")));
        QVERIFY(!rows.ratingUnconfirmed(rows.findOrder(orders_[2])));

        const QString failure = h_->startSignedIn();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(h_->sim().clearLog());
        selectOrders(*h_, {orders_[1], orders_[2]});
        DialogDriver driver(
            [](RatingDialog& dialog) { dialog.commentBox().setEditText(QStringLiteral("谢谢惠顾")); });
        QVERIFY(pressRateOrders(*h_));
        QCOMPARE(driver.dialogs, 1);
        // Left out before the seller confirms, and never submitted.
        QCOMPARE(driver.countText, QStringLiteral("所选2单中1单待确认，将评价1单"));
        QCOMPARE(h_->statusText(), std::string("已评1单"));
        QCOMPARE(ratingPosts(*h_)[orders_[1]], 0);
        QCOMPARE(ratingPageRequests(*h_, orders_[1]), 0);
        QCOMPARE(ratingPosts(*h_)[orders_[2]], 1);
        QVERIFY(simOrders(*h_).at(orders_[2]).rated);
        QVERIFY(rows.ratingUnconfirmed(rows.findOrder(orders_[1])));

        // A complete run no longer lists it: it was rated, and it is settled.
        h_->collect(true);
        QCOMPARE(rows.findOrder(orders_[1]), -1);
        QVERIFY(h_->session().state().ratingBatch.unconfirmed.empty());
        h_->restartSession();
        QVERIFY(h_->session().state().ratingBatch.unconfirmed.empty());
        QCOMPARE(h_->list(true).rows().findOrder(orders_[1]), -1);
    }
};

int main(int argc, char* argv[]) {
    appendOwnEngineFlags();
    if (argc == 5 && qstrcmp(argv[1], "--rate") == 0) {
        int childArgc = 1;
        QApplication application(childArgc, argv);
        return runProgramAndRate(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                 QString::fromLocal8Bit(argv[4]).split(u','));
    }
    QApplication application(argc, argv);
    self = QCoreApplication::applicationFilePath();
    NeverTwiceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "nevertwice_test.moc"
