// SPDX-License-Identifier: GPL-3.0-or-later
// Rating many orders in one go, as a seller does it: rows selected in the lists, the batch button,
// the dialog, and the marketplace's own record of every rating checked afterwards.
#include "app/programsettings.h"
#include "browser/browser.h"
#include "journeyharness.h"
#include "market/addresses.h"
#include "orders/orderlistview.h"
#include "ratingdriver.h"
#include "shell/mainwindow.h"
#include "shell/rateordersbutton.h"
#include "shell/ratingdialog.h"
#include "shell/statusstrip.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <map>
#include <set>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

// Shared by most tests as the typed or saved comment; its non-ASCII text is compared byte for byte
// with what the simulator stored, so the checks also cover the comment's encoding on its way to
// the rating form.
const QString savedComment = QStringLiteral("谢谢惠顾，期待下次合作！");

} // namespace

// Every test function uses the one harness built in initTestCase, so the simulator's orders carry
// over from test to test. Each test picks its rows with openRows, which passes over rated and
// expired orders, so no rows have to be reset between tests.
class RatingBatchTest : public QObject {
    Q_OBJECT

private:
    // Made in initTestCase and released in cleanupTestCase; every helper below dereferences it, so
    // they can only run between those two.
    std::unique_ptr<JourneyHarness> h_;

    MainWindow& window() { return h_->session().mainWindow(); }

    // These wrappers only hand the shared harness to the free helpers of the rating driver.
    std::map<std::string, OrderState> simOrders() { return test::simOrders(*h_); }
    std::vector<std::string> openRows(bool bothUnrated, std::size_t count, std::size_t skip = 0) {
        return test::openRows(*h_, bothUnrated, count, skip);
    }
    void select(const std::vector<std::string>& both, const std::vector<std::string>& buyer = {}) {
        selectOrders(*h_, both, buyer);
    }
    // Presses the batch button and answers the dialog; returns when the batch is over.
    void rate(DialogDriver& driver) {
        // pressRateOrders returns false when the button is disabled, which happens when no row is
        // selected. The click returns only after the batch, because the driver answers the dialog
        // from its own timer inside the nested event loops.
        QVERIFY(pressRateOrders(*h_));
        // The driver counts each RatingDialog instance once, so a second dialog opened by the same
        // press would make this 2.
        QCOMPARE(driver.dialogs, 1);
        // Once the batch is over, the caption is back to its idle text; the Escape test checks
        // that it reads differently while the batch runs.
        QCOMPARE(window().rateOrdersButton().text(), QStringLiteral("批量评价"));
    }
    std::map<std::string, int> ratingPosts() { return test::ratingPosts(*h_); }
    int ratingPageRequests(const std::string& number) { return test::ratingPageRequests(*h_, number); }
    bool listed(const std::string& number) { return test::listed(*h_, number); }

    // Clearing the faults and the request log first means ratingPosts and ratingPageRequests count
    // only this test's requests, and no fault from an earlier test fires here.
    void freshStart() {
        QVERIFY(h_->sim().clearFaults());
        QVERIFY(h_->sim().clearLog());
    }

    // Leaves the result choice as the dialog sets it, which the tests then expect to arrive as
    // "good", and only types the comment.
    static DialogDriver::Setup keepGoodAndComment(const QString& text) {
        return [text](RatingDialog& dialog) { dialog.commentBox().setEditText(text); };
    }

private Q_SLOTS:
    void initTestCase() {
        // Six orders unrated by both sides and 45 rated by the buyer only, the two row counts
        // checked below. Most later tests draw their rows from the larger list, one batch after
        // another.
        h_ = std::make_unique<JourneyHarness>(Scenario{.seed = 19,
                                                       .bothUnrated = 6,
                                                       .buyerRated = 45,
                                                       .sellerRated = 2,
                                                       .noDealTime = 0,
                                                       .severalItems = 8});
        const QString failure = h_->startSignedIn();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Nothing is selected yet, so the batch button stays disabled.
        QVERIFY(!window().rateOrdersButton().isEnabled()); // no rows selected yet
        // The true and false arguments mean the same two lists as openRows' bothUnrated flag: true
        // for the both-unrated list, false for the buyer-rated one.
        h_->collect(true);
        h_->collect(false);
        QCOMPARE(h_->list(true).rows().rowCount(), 6);
        QCOMPARE(h_->list(false).rows().rowCount(), 45);
    }

    void fiveRowsOfBothListsRatedGoodWithASavedComment() {
        freshStart();
        // Three rows from one list and two from the other, so a single batch spans both lists. The
        // size check catches a list that ran out of open rows.
        const auto both = openRows(true, 3);
        const auto buyer = openRows(false, 2);
        QCOMPARE(both.size() + buyer.size(), std::size_t(5));
        select(both, buyer);
        DialogDriver driver([](RatingDialog& dialog) {
            // Saved first, then picked from the drop-down like any saved comment.
            dialog.commentBox().setEditText(savedComment);
            // Save stores the typed text as a saved comment. Moving to index 0 and then to the
            // index findText reports makes the comment come from the drop-down entry rather than
            // from the typed text.
            QTest::mouseClick(&dialog.saveButton(), Qt::LeftButton);
            dialog.commentBox().setCurrentIndex(0);
            dialog.commentBox().setCurrentIndex(dialog.commentBox().findText(savedComment));
        });
        rate(driver);
        // The driver reads the dialog's count label before it runs the setup.
        QCOMPARE(driver.countText, QStringLiteral("评价所选5单"));
        // A good rating brings no second question; only the neutral test expects one.
        QVERIFY(driver.questions.isEmpty());
        QCOMPARE(h_->statusText(), std::string("已评5单"));

        const auto orders = simOrders();
        std::vector<std::string> all = both;
        all.insert(all.end(), buyer.begin(), buyer.end());
        for (const std::string& number : all) {
            const OrderState& o = orders.at(number);
            QVERIFY2(o.rated, number.c_str());
            QCOMPARE(o.ratingResult, std::string("good"));
            QCOMPARE(QString::fromStdString(o.ratingComment), savedComment);
            // "form" marks a rating made through the rating page, as against "elsewhere" for one
            // the simulator was told of directly.
            QCOMPARE(o.ratedThrough, std::string("form"));
            // A rated order must drop out of both of the program's lists.
            QVERIFY(!listed(number));
        }
        // This counts over every order the simulator holds, not only the selected five, so a
        // rating posted for any other order would push the total above 5.
        int ratedNow = 0;
        for (const auto& [number, o] : orders)
            ratedNow += o.ratedThrough == "form" ? 1 : 0;
        QCOMPARE(ratedNow, 5);
        // Each rated order got exactly one post; the size check after it confirms that there were
        // five order numbers in all.
        for (const auto& [number, posts] : ratingPosts())
            QCOMPARE(posts, 1);
        QCOMPARE(ratingPosts().size(), std::size_t(5));
        // The saved comment outlives the dialog.
        ProgramSettings settings;
        QVERIFY(settings.value(QStringLiteral("rating/savedComments")).toStringList().contains(savedComment));
        // The progress bar is hidden again once the batch ends.
        QVERIFY(!window().statusBar().progressBar()->isVisible());
    }

    void ordersOfOneTwoAndThreeItemsAreEachRatedOnceWithTheWordsInEveryGroup() {
        freshStart();
        std::vector<std::string> both;
        std::vector<std::string> buyer;
        // For each size, an open buyer-rated order with that many items is tried first, and then
        // one from the both-unrated list. The target list is chosen before rows is refilled, so a
        // fallback row goes into both. For example, if no buyer-rated order has 2 items, the
        // 2-item order comes from the both-unrated list.
        for (const int items : {1, 2, 3}) {
            auto rows = test::openRows(*h_, false, 1, 0, items);
            auto& into = rows.empty() ? both : buyer;
            if (rows.empty())
                rows = test::openRows(*h_, true, 1, 0, items);
            // Fails when neither list holds an open order of that size.
            QVERIFY2(rows.size() == 1, qPrintable(QStringLiteral("no open order of %1 items").arg(items)));
            into.push_back(rows.front());
        }
        select(both, buyer);
        DialogDriver driver(keepGoodAndComment(savedComment));
        rate(driver);
        QCOMPARE(driver.countText, QStringLiteral("评价所选3单"));
        QCOMPARE(h_->statusText(), std::string("已评3单"));
        const auto orders = simOrders();
        std::vector<std::string> all = both;
        all.insert(all.end(), buyer.begin(), buyer.end());
        // Collecting the item counts proves at the end that the three picks really had 1, 2 and 3
        // items.
        std::set<std::size_t> sizes;
        for (const std::string& number : all) {
            const OrderState& o = orders.at(number);
            QVERIFY2(o.rated && o.ratedThrough == "form", number.c_str());
            QVERIFY(!listed(number));
            sizes.insert(o.items.size());
            // Every item of a multi-item order must carry the same result and comment.
            for (const OrderState::Item& item : o.items) {
                QCOMPARE(item.ratingResult, std::string("good"));
                QCOMPARE(QString::fromStdString(item.ratingComment), savedComment);
            }
            // operator[] on the returned map gives 0 for an order that was never posted, so a
            // missing post fails here.
            QCOMPARE(ratingPosts()[number], 1);
        }
        QCOMPARE(sizes, (std::set<std::size_t>{1, 2, 3}));
    }

    void theSignInLapsingAtTheThirdOrderStopsTheBatch() {
        freshStart();
        const auto rows = openRows(false, 5);
        // One expire fault on the rating page after two requests, so the third order meets a
        // lapsed sign-in. A positive return is taken to mean the fault was added.
        QVERIFY(
            h_->sim().addFault(
                {.route = ratingPath, .kind = FaultKind::expire, .after = 2, .count = 1, .scheme = "https"}) >
            0);
        select({}, rows);
        DialogDriver driver(keepGoodAndComment(savedComment));
        rate(driver);
        // The batch stops at the third order: two are rated, and the third, fourth and fifth are
        // left unrated.
        QCOMPARE(h_->statusText(), std::string("已评2单，3单未评：登录已失效，请在浏览器中重新登录"));
        const auto orders = simOrders();
        // With i the position in the batch, rows 0 and 1 are rated and gone from the lists, and
        // rows 2 to 4 stay listed and unrated.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(orders.at(rows[i]).rated, i < 2);
            QCOMPARE(listed(rows[i]), i >= 2);
        }
        QCOMPARE(ratingPosts().size(), std::size_t(2));
        for (const auto& [number, posts] : ratingPosts())
            QCOMPARE(posts, 1);
        // The sign-in page stays for the seller; signing in there brings back the third order's page.
        QVERIFY(h_->signIn());
        // Waits up to 30 s for the browser to show the third order's rating page again.
        QVERIFY(h_->waitForAddressContaining("tradeID=" + rows[2], 30000));
    }

    void aRatingPageAnsweringAnErrorOnceIsAskedForAgainAndRated() {
        freshStart();
        const auto rows = openRows(false, 3);
        // A single 500 answer after one request hits the second order's page. The batch asks again
        // and continues.
        QVERIFY(h_->sim().addFault({.route = ratingPath,
                                    .kind = FaultKind::status,
                                    .status = 500,
                                    .after = 1,
                                    .count = 1,
                                    .scheme = "https"}) > 0);
        select({}, rows);
        DialogDriver driver(keepGoodAndComment(savedComment));
        rate(driver);
        QCOMPARE(h_->statusText(), std::string("已评3单"));
        // So the second order's page is requested twice and the others once each.
        QCOMPARE(ratingPageRequests(rows[0]), 1);
        QCOMPARE(ratingPageRequests(rows[1]), 2);
        QCOMPARE(ratingPageRequests(rows[2]), 1);
        const auto orders = simOrders();
        for (const std::string& number : rows)
            QVERIFY(orders.at(number).rated && !listed(number));
    }

    void anOrderRatedElsewhereFirstIsCountedApart() {
        freshStart();
        const auto rows = openRows(false, 3);
        select({}, rows);
        // Rated in the simulator after the selection but before the press, so the program still
        // lists it when the batch starts.
        QVERIFY(h_->sim().rateOrder(rows[1]));
        DialogDriver driver(keepGoodAndComment(savedComment));
        rate(driver);
        QCOMPARE(h_->statusText(), std::string("已评2单，1单已在别处评价"));
        // No post is sent for it: the program finds it already rated and counts it apart.
        QCOMPARE(ratingPosts().count(rows[1]), std::size_t(0));
        QCOMPARE(simOrders().at(rows[1]).ratedThrough, std::string("elsewhere"));
        // All three leave the lists, the one rated elsewhere included.
        for (const std::string& number : rows)
            QVERIFY(!listed(number));
    }

    void anUnfamiliarFormStopsTheBatchWithThePageLeftOpen() {
        freshStart();
        const auto rows = openRows(false, 3);
        // The second order's page comes back as a form the program does not recognise.
        QVERIFY(h_->sim().addFault({.route = ratingPath,
                                    .kind = FaultKind::unfamiliarForm,
                                    .after = 1,
                                    .count = 1,
                                    .scheme = "https"}) > 0);
        select({}, rows);
        DialogDriver driver(keepGoodAndComment(savedComment));
        rate(driver);
        QCOMPARE(h_->statusText(), std::string("已评1单，2单未评：评价页面无法识别，请手动评价"));
        // The browser is left on the second order's page, and the script confirms the form's
        // comment field is still there for a manual rating.
        QVERIFY2(h_->address().find("tradeID=" + rows[1]) != std::string::npos, h_->address().c_str());
        QVERIFY(h_->runScript(QStringLiteral("!!document.querySelector('textarea[name=feedbackText]')"))
                    .toBool());
        const auto orders = simOrders();
        QVERIFY(orders.at(rows[0]).rated);
        // The unrated orders stay listed for another try.
        QVERIFY(!orders.at(rows[1]).rated && listed(rows[1]));
        QVERIFY(!orders.at(rows[2]).rated && listed(rows[2]));
        QCOMPARE(ratingPosts().size(), std::size_t(1));
    }

    void escapeDuringTheBatchStopsItAfterTheCurrentOrder() {
        freshStart();
        const auto rows = openRows(false, 4);
        select({}, rows);
        bool pressed = false;
        QString captionWhileRunning;
        // The batch runs inside rate(), so this timer fires from the nested event loops every 20
        // ms. It acts once, when the status names the second order as the one being rated.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (pressed || h_->statusText() != "正在评价订单号" + rows[1])
                return;
            pressed = true;
            // The caption is captured mid-batch; the check below expects the stop caption.
            captionWhileRunning = window().rateOrdersButton().text();
            // Without a window manager nothing gives the window back its activation after the
            // dialog; a seller's desktop does.
            QApplication::setActiveWindow(&window());
            h_->list(false).setFocus();
            // Escape reaches the list only with the window active and the list focused, as the
            // lines above arrange.
            QTest::keyClick(&h_->list(false), Qt::Key_Escape);
        });
        watch.start(20);
        DialogDriver driver(keepGoodAndComment(savedComment));
        rate(driver);
        // Stopped once the batch is over, so it cannot fire into later tests.
        watch.stop();
        QVERIFY(pressed);
        QCOMPARE(captionWhileRunning, QStringLiteral("停止"));
        QVERIFY(window().isVisible());
        // Escape lets the current order finish: the first two are rated and the last two are not.
        QCOMPARE(h_->statusText(), std::string("已评2单，2单未评：已停止"));
        const auto orders = simOrders();
        QVERIFY(orders.at(rows[0]).rated && orders.at(rows[1]).rated);
        QVERIFY(!orders.at(rows[2]).rated && listed(rows[2]));
        QVERIFY(!orders.at(rows[3]).rated && listed(rows[3]));
        // The third order's page is never requested, so the stop takes effect before the next
        // order starts.
        QCOMPARE(ratingPageRequests(rows[2]), 0);
    }

    void neutralIsAskedTwiceAndTheCommentArrivesAsTyped() {
        freshStart();
        const auto rows = openRows(false, 1);
        select({}, rows);
        // Markup and quotes in a raw string, so the test can see whether the text arrives
        // unescaped and is later shown as plain text.
        const QString typed = QStringLiteral(R"(<b>"好"</b>)");
        DialogDriver driver([typed](RatingDialog& dialog) {
            dialog.choice(RatingResult::neutral).setChecked(true);
            dialog.commentBox().setEditText(typed);
        });
        rate(driver);
        // The only question the driver answered is the neutral confirmation, which the driver
        // accepts with Yes.
        QCOMPARE(driver.questions, QStringList{QStringLiteral("确定给所选1单全部中评吗？")});
        QCOMPARE(h_->statusText(), std::string("已评1单"));
        const OrderState o = simOrders().at(rows[0]);
        QCOMPARE(o.ratingResult, std::string("neutral"));
        QCOMPARE(QString::fromStdString(o.ratingComment), typed);
        // And the rating manager shows it as text, not as markup.
        QTest::mouseClick(&window().ratingManagerButton(), Qt::LeftButton);
        QVERIFY(h_->waitForAddressContaining("myRate.htm"));
        // The script compares each .rate-comment element's textContent with the literal tags. That
        // only matches if the page rendered the comment as text. It retries for up to 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(
            h_->runScript(QStringLiteral(
                              "(function(){var c=document.querySelectorAll('.rate-comment');"
                              "for(var i=0;i<c.length;i++)if(c[i].textContent==='<b>\"好\"</b>')return true;"
                              "return false;})()"))
                .toBool(),
            true, 10000);
    }

    // Measured on request (QUELBRIN_MEASURE=1): twenty orders against twenty page loads and twenty
    // pauses timed in the same run.
    void twentyOrdersAgainstTheirFloor() {
        // Runs only when the environment variable is set; otherwise the test is skipped.
        if (qEnvironmentVariableIsEmpty("QUELBRIN_MEASURE"))
            QSKIP("set QUELBRIN_MEASURE=1 to measure");
        freshStart();
        const auto rows = openRows(false, 20);
        // Needs 20 open buyer-rated rows; fewer fails here.
        QCOMPARE(rows.size(), std::size_t(20));
        select({}, rows);
        DialogDriver driver(keepGoodAndComment(savedComment));
        QElapsedTimer batch;
        batch.start();
        rate(driver);
        const qint64 batchMs = batch.elapsed();
        QCOMPARE(h_->statusText(), std::string("已评20单"));

        // The floor: the same rating pages loaded again (now saying rated), a result page each,
        // and twenty pauses of the marketplace's pace, all in the main browser.
        Browser& browser = window().mainBrowser();
        // The spy is cleared before each navigate, so each wait returns on that page's own load.
        QSignalSpy loaded(&browser, &Browser::pageLoaded);
        qint64 ratingLoads = 0, resultLoads = 0, pauses = 0;
        for (const std::string& number : rows) {
            QElapsedTimer t;
            t.start();
            loaded.clear();
            browser.navigate(ratingPageLink(number));
            QVERIFY(loaded.wait(20000));
            // restart() returns the time elapsed so far and starts the clock again, so each sum
            // gets only its own part.
            ratingLoads += t.restart();
            loaded.clear();
            browser.navigate("https://" + ratingResultKey() + "?tradeID=" + number);
            QVERIFY(loaded.wait(20000));
            resultLoads += t.restart();
            // A one-second pause per order. The elapsed time read after it is added to pauses.
            QTest::qWait(1000);
            pauses += t.elapsed();
        }
        // floorA is the rating-page loads plus the pauses, and floorB adds the result-page loads.
        // For example, 6000 ms of loads and 20000 ms of pauses give a floorA of 26000; a batch of
        // 28600 ms then gives a ratio of 1.100.
        const double floorA = double(ratingLoads + pauses);
        const double floorB = double(ratingLoads + resultLoads + pauses);
        // Only reported, never asserted.
        qInfo("20 orders rated in %lld ms; floor 20 rating-page loads %lld ms + 20 pauses %lld ms = %.0f ms "
              "(ratio %.3f); with 20 result-page loads %lld ms the floor is %.0f ms (ratio %.3f)",
              static_cast<long long>(batchMs), static_cast<long long>(ratingLoads),
              static_cast<long long>(pauses), floorA, double(batchMs) / floorA,
              static_cast<long long>(resultLoads), floorB, double(batchMs) / floorB);
    }

    // Runs after each test function.
    void cleanup() { h_->saveEvidenceIfFailed(); }

    void cleanupTestCase() {
        // The check covers a harness that was never made. Faults are cleared so none outlives the
        // run.
        if (h_)
            h_->sim().clearFaults();
        h_.reset();
    }
};

QUELBRIN_E2E_MAIN(RatingBatchTest)

#include "ratingbatch_test.moc"
