// SPDX-License-Identifier: GPL-3.0-or-later
#include "journeyharness.h"

#include "app/programflow.h"
#include "browser/browser.h"
#include "orders/orderlistview.h"
#include "orders/orderrows.h"
#include "shell/mainwindow.h"
#include "shell/statusstrip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <algorithm>

namespace quelbrin::test {

// The simulator exists before beforeStart runs, and the Session is built only after it, so the
// callback can prepare anything the session reads when it starts.
JourneyHarness::JourneyHarness(const Scenario& scenario, const std::string& simulatorZone,
                               const std::function<void()>& beforeStart)
    : sim_(std::make_unique<Simulator>(scenario, simulatorZone)) {
    if (beforeStart)
        beforeStart();
    session_ = std::make_unique<Session>(makeProgramFlow);
}

JourneyHarness::JourneyHarness(const Scenario& scenario, const std::function<void(Simulator&)>& beforeStart)
    : sim_(std::make_unique<Simulator>(scenario)) {
    // Called without a check, so beforeStart must hold a callable; an empty std::function throws
    // std::bad_function_call here.
    beforeStart(*sim_);
    session_ = std::make_unique<Session>(makeProgramFlow);
}

JourneyHarness::~JourneyHarness() = default;

void JourneyHarness::restartSession(const std::function<void()>& between) {
    // The old session is destroyed before between runs, so the callback sees no live session.
    session_.reset();
    // The engine ends the old profile's browser side after the event loop has run.
    QTest::qWait(200);
    if (between)
        between();
    session_ = std::make_unique<Session>(makeProgramFlow);
}

std::string JourneyHarness::address() const {
    return session_->mainWindow().mainBrowser().url().toString().toStdString();
}

std::string JourneyHarness::statusText() const {
    // Part 1 of the status bar holds the message text that the tests compare.
    return session_->mainWindow().statusBar().partText(1).toStdString();
}

std::string JourneyHarness::caption() const {
    return session_->mainWindow().windowTitle().toStdString();
}

QVariant JourneyHarness::runScript(const QString& script) {
    QVariant answer;
    bool done = false;
    // runJavaScript answers asynchronously; the callback fills answer and done, and qWaitFor spins
    // the event loop until done or ten seconds pass.
    session_->mainWindow().mainBrowser().page()->runJavaScript(script, [&](const QVariant& value) {
        answer = value;
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, 10000);
    // On a timeout answer stays an invalid QVariant, so a caller's toBool() gives false.
    return answer;
}

bool JourneyHarness::waitForAddressContaining(const std::string& part, int ms) {
    return QTest::qWaitFor([&] { return address().find(part) != std::string::npos; }, ms);
}

bool JourneyHarness::waitForIdentity(const std::string& nick, int ms) {
    MainWindow& window = session_->mainWindow();
    // Both conditions are needed: the button is enabled once an identity is picked up, and the
    // caption shows whose identity it is.
    return QTest::qWaitFor([&] { return window.bothUnratedButton().isEnabled() && caption() == nick; }, ms);
}

bool JourneyHarness::waitForStatus(const std::string& text, int ms) {
    return QTest::qWaitFor([&] { return statusText() == text; }, ms);
}

std::string JourneyHarness::dataFolder() const {
    return Session::dataFolder().toStdString();
}

bool JourneyHarness::signIn(bool keepSignedIn) {
    // Account 1 is the simulator's default seller; signInAs picks another.
    return signInAs(1, keepSignedIn);
}

bool JourneyHarness::signInAs(int account, bool keepSignedIn) {
    const Credentials credentials = sim_->credentials(account);
    if (!waitForAddressContaining("login.market.test"))
        return false;
    // The form may still be parsing when the load of an earlier page reported.
    if (!QTest::qWaitFor(
            [&] { return runScript(QStringLiteral("!!document.getElementById('login-form')")).toBool(); },
            10000))
        return false;
    // The script ends in true so a true result shows it ran to the end; it says nothing about
    // whether the simulator accepted the credentials.
    const QString script =
        QStringLiteral("document.getElementById('TPL_username').value = '%1';"
                       "document.getElementById('TPL_password').value = '%2';"
                       "document.getElementById('keep-signed-in').checked = %3;"
                       "document.getElementById('login-form').submit(); true;")
            .arg(QString::fromStdString(credentials.login), QString::fromStdString(credentials.password),
                 keepSignedIn ? QStringLiteral("true") : QStringLiteral("false"));
    return runScript(script).toBool();
}

// Returns an empty string on success, or a message naming the first step that failed: simulator,
// window, form, identity.
QString JourneyHarness::startSignedIn(bool keepSignedIn) {
    if (!sim_->running())
        return QString::fromStdString(sim_->startError());
    MainWindow& window = session_->mainWindow();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return QStringLiteral("the window was not shown");
    if (!signIn(keepSignedIn))
        return QStringLiteral("no sign-in form at ") + QString::fromStdString(address());
    if (!QTest::qWaitFor([&] { return window.bothUnratedButton().isEnabled(); }, 30000))
        return QStringLiteral("no identity picked up after signing in");
    return {};
}

OrderListView& JourneyHarness::list(bool bothUnrated) const {
    return bothUnrated ? session_->mainWindow().bothUnratedList() : session_->mainWindow().buyerRatedList();
}

namespace {

QPoint rowCentre(OrderListView& list, int row) {
    // Scrolling first puts the row inside the viewport; otherwise its rectangle could lie outside
    // it and the click would miss.
    list.scrollTo(list.model()->index(row, 0));
    return list.visualRect(list.model()->index(row, 0)).center();
}

} // namespace

void JourneyHarness::selectRow(OrderListView& list, int row) {
    list.setFocus();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCentre(list, row));
}

void JourneyHarness::doubleClickRow(OrderListView& list, int row) {
    const QPoint at = rowCentre(list, row);
    list.setFocus();
    // A single click before the double click selects the row, as a real double click does.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

void JourneyHarness::rightPressRow(OrderListView& list, int row, QString* boxTitle, QString* boxText) {
    // The box is application-modal and waits inside the press: read and close it from a timer.
    QTimer closer;
    // Every 100 ms the timer looks for an active modal message box, copies its title and text, and
    // accepts it; if none appears, the outputs stay unchanged.
    closer.setInterval(100);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *boxTitle = box->windowTitle();
        *boxText = box->text();
        box->accept();
    });
    closer.start();
    const QPoint at = rowCentre(list, row);
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::RightButton, {}, at);
    closer.stop();
}

void JourneyHarness::clickAndWatch(QPushButton& button, int* longestStallMs) {
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer heartbeat;
    heartbeat.setInterval(50);
    // Each heartbeat records the time since the previous one, so a blocked event loop shows up as
    // one long gap; a gap after the last heartbeat before stop is not counted.
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    sinceTick.start();
    heartbeat.start();
    QTest::mouseClick(&button, Qt::LeftButton);
    heartbeat.stop();
    *longestStallMs = static_cast<int>(longest);
}

void JourneyHarness::collect(bool bothUnrated) {
    MainWindow& window = session_->mainWindow();
    // Unlike clickAndWatch, nothing is measured here; it returns right after the click.
    QTest::mouseClick(bothUnrated ? &window.bothUnratedButton() : &window.buyerRatedButton(), Qt::LeftButton);
}

void JourneyHarness::clearLists() {
    for (const bool both : {true, false}) {
        OrderRows& rows = list(both).rows();
        // Deleting row 0 until none remain empties both lists.
        while (rows.rowCount() > 0)
            rows.deleteRow(0);
    }
}

// Counts detail-page requests of any method over the whole log since the simulator started.
int JourneyHarness::detailRequests() {
    const auto log = sim_->requestLog();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const LoggedRequest& request) {
        return request.path == "/trade/detail/trade_item_detail.htm";
    }));
}

QString JourneyHarness::evidenceRoot() {
    return QStringLiteral(QUELBRIN_EVIDENCE_DIR);
}

void JourneyHarness::saveEvidenceIfFailed() {
    // Evidence goes under evidenceRoot, then the application name, then the test function; nothing
    // is written for a passing slot or when the folder cannot be made.
    if (!QTest::currentTestFailed())
        return;
    const QString folder = evidenceRoot() + u'/' + QCoreApplication::applicationName() + u'/' +
                           QString::fromUtf8(QTest::currentTestFunction());
    if (!QDir().mkpath(folder))
        return;
    int n = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        const QString name = window->objectName().isEmpty()
                                 ? QString::fromLatin1(window->metaObject()->className())
                                 : window->objectName();
        // The counter numbers the screenshots so two windows with the same name do not overwrite
        // each other.
        window->grab().save(folder + QStringLiteral("/window-%1-%2.png").arg(++n).arg(name));
    }
    const auto write = [&folder](const char* name, const std::string& content) {
        QFile file(folder + u'/' + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content.data(), static_cast<qint64>(content.size()));
    };
    // The request log comes from the simulator's control endpoint, alongside the status text of
    // the failed moment.
    write("requests.json", sim_->controlGet("/log"));
    write("status.txt", statusText() + "\n");
    qWarning("evidence of the failure saved in %s", qPrintable(folder));
}

// Builds the expected completion status: the total count, and a second part only when some orders
// lack a deal time; 17 orders with 2 undated give both numbers, while 17 with none give only 17.
std::string completeStatus(const std::vector<OrderState>& orders) {
    const auto undated =
        std::count_if(orders.begin(), orders.end(), [](const OrderState& o) { return !o.hasDealTime; });
    std::string text = "全部未评价订单获取完毕，共" + std::to_string(orders.size()) + "单";
    if (undated > 0)
        text += "，" + std::to_string(undated) + "单无成交时间";
    return text;
}

// One text per row, top to bottom, so two calls can be compared to check the order.
std::vector<std::string> column(const OrderRows& rows, int column) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(rows.rowCount()));
    for (int row = 0; row < rows.rowCount(); ++row)
        texts.push_back(rows.cellText(row, column));
    return texts;
}

// Returns 3 when the sign-in form is not seen within 30 seconds, 4 when no identity is picked up
// within 30 seconds, and 0 after clicking collect, without waiting for the collection.
int signInAndCollectBothUnrated(MainWindow& window, const QString& login, const QString& password) {
    Browser& browser = window.mainBrowser();
    // Same wait as runScript, but against the given window's browser, so no harness is needed.
    const auto script = [&browser](const QString& text) {
        QVariant answer;
        bool done = false;
        browser.page()->runJavaScript(text, [&](const QVariant& value) {
            answer = value;
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done; }, 10000);
        return answer;
    };
    if (!QTest::qWaitFor(
            [&] {
                return browser.url().host() == QStringLiteral("login.market.test") &&
                       script(QStringLiteral("!!document.getElementById('login-form')")).toBool();
            },
            30000))
        return 3;
    script(QStringLiteral("document.getElementById('TPL_username').value = '%1';"
                          "document.getElementById('TPL_password').value = '%2';"
                          "document.getElementById('login-form').submit(); true;")
               .arg(login, password));
    if (!QTest::qWaitFor([&] { return window.bothUnratedButton().isEnabled(); }, 30000))
        return 4;
    QTest::mouseClick(&window.bothUnratedButton(), Qt::LeftButton);
    return 0;
}

} // namespace quelbrin::test
