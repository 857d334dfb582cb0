// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded browser against pages of a local server: POST navigation, the page read inside the
// load handler, new-window addresses, silent mode and the certificate rule.
#include "browser/browser.h"
#include "browser/browserpage.h"
#include "pageserver.h"
#include "quelbrin/buildconfig.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>

using namespace quelbrin;

namespace {

struct Loaded {
    std::string address;
    std::string html;
};

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QSslCertificate pemCertificate(std::string_view pem) {
    const auto list = QSslCertificate::fromData(QByteArray(pem.data(), static_cast<qsizetype>(pem.size())));
    return list.isEmpty() ? QSslCertificate() : list.first();
}

const char* const linkPage = R"HTML(<html><body style="margin:0">
<a id="blank" target="_blank" href="/target"
   style="position:absolute;left:0;top:0;width:300px;height:100px;display:block">open target</a>
<button id="script" onclick="window.open('/scripted')"
   style="position:absolute;left:0;top:200px;width:300px;height:100px">open by script</button>
</body></html>)HTML";

} // namespace

class BrowserTest : public QObject {
    Q_OBJECT

private:
    void loadAndWait(const std::string& address) {
        QSignalSpy loaded(browser_.get(), &Browser::pageLoaded);
        browser_->navigate(address);
        QVERIFY(loaded.wait(20000));
    }

    test::PageServer server_;
    QWebEngineProfile profile_;
    std::unique_ptr<Browser> browser_;

private Q_SLOTS:
    void init() {
        browser_ = std::make_unique<Browser>(&profile_);
        browser_->resize(800, 600);
        browser_->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser_.get()));
    }

    void cleanup() { browser_.reset(); }

    void postReachesServerWithExactBodyAndHeader() {
        const std::string body = "event_submit_do_query=1&pageNum=2&nick=%E5%B0%8F";
        std::vector<Loaded> loads;
        connect(browser_.get(), &Browser::pageLoaded, this, [&] {
            loads.push_back({browser_->currentAddress(), browser_->pageHtml()});
        });
        QVERIFY(browser_->navigateWithPost(server_.url("/query"), Bytes(body.begin(), body.end()),
                                           "Content-Type: application/x-www-form-urlencoded"));
        QTRY_COMPARE_WITH_TIMEOUT(loads.size(), std::size_t(1), 20000);

        const auto posts = server_.posts();
        QCOMPARE(posts.size(), std::size_t(1));
        QCOMPARE(qs(posts[0].path), QStringLiteral("/query"));
        QCOMPARE(qs(posts[0].body), qs(body));
        QCOMPARE(posts[0].headers.count("Content-Type"), std::size_t(1));
        QCOMPARE(qs(posts[0].headers.find("Content-Type")->second),
                 QStringLiteral("application/x-www-form-urlencoded"));
        QCOMPARE(qs(loads[0].address), qs(server_.url("/query")));
        // The document serialises the echoed '&' as an entity.
        QVERIFY(loads[0].html.find(
                    "<P id=\"echo\">event_submit_do_query=1&amp;pageNum=2&amp;nick=%E5%B0%8F</P>") !=
                std::string::npos);
    }

    void aStalledLoadThatTheNextNavigationAbortsIsNeverReported() {
        server_.setPage("/after", "<html><head><title>after</title></head><body>after</body></html>");
        server_.stallAt("/stalled");
        std::vector<Loaded> loads;
        connect(browser_.get(), &Browser::pageLoaded, this, [&] {
            loads.push_back({browser_->currentAddress(), browser_->pageHtml()});
        });
        browser_->navigate(server_.url("/stalled"));
        QTest::qWait(500);
        QVERIFY(loads.empty());
        // As a rating batch that gave up waiting asks for the page again.
        browser_->navigate(server_.url("/after"));
        QTRY_COMPARE_WITH_TIMEOUT(loads.size(), std::size_t(1), 20000);
        server_.release();
        QTest::qWait(500);
        QCOMPARE(loads.size(), std::size_t(1));
        QCOMPARE(qs(loads[0].address), qs(server_.url("/after")));
        QVERIFY(browser_->pageLoadSucceeded());
    }

    void postRefusesAddressesThatCannotCarryABody() {
        const Bytes body{'a'};
        QVERIFY(!browser_->navigateWithPost("ftp://127.0.0.1/x", body, ""));
        QVERIFY(!browser_->navigateWithPost("not an address", body, ""));
    }

    void pageHtmlAnswersInsideTheLoadHandler() {
        server_.setPage("/first", "<html><head><title>first</title></head><body>one</body></html>");
        server_.setPage("/second", "<html><head><title>second</title></head><body>two<!-- block -->"
                                   "<p data-orderid=\"1&amp;2\" data-nick=\"a&quot;b\">x &lt; y<br></p>"
                                   "<script>var s = '<b>';</script></body></html>");
        std::vector<Loaded> loads;
        connect(browser_.get(), &Browser::pageLoaded, this, [&] {
            loads.push_back({browser_->currentAddress(), browser_->pageHtml()});
            if (loads.size() == 1)
                browser_->navigate(server_.url("/second"));
        });
        browser_->navigate(server_.url("/first"));
        QTRY_COMPARE_WITH_TIMEOUT(loads.size(), std::size_t(2), 20000);

        QCOMPARE(qs(loads[0].address), qs(server_.url("/first")));
        // Element names come upper-case, as the marketplace pages have always been read.
        QCOMPARE(qs(loads[0].html),
                 QStringLiteral("<HTML><HEAD><TITLE>first</TITLE></HEAD><BODY>one</BODY></HTML>"));
        QCOMPARE(qs(loads[1].address), qs(server_.url("/second")));
        QVERIFY(loads[1].html.find(
                    "<BODY>two<!-- block --><P data-orderid=\"1&amp;2\" data-nick=\"a&quot;b\">"
                    "x &lt; y<BR></P><SCRIPT>var s = '<b>';</SCRIPT></BODY>") != std::string::npos);
        QVERIFY(browser_->documentObject() != nullptr);
        QCOMPARE(qs(browser_->documentObject()->address), qs(server_.url("/second")));
    }

    void newWindowAddressIsTheRequestedOne_data() {
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<QString>("path");
        QTest::newRow("link with a blank target") << QPoint(50, 50) << QStringLiteral("/target");
        QTest::newRow("window opened by script") << QPoint(50, 250) << QStringLiteral("/scripted");
    }

    void newWindowAddressIsTheRequestedOne() {
        QFETCH(QPoint, click);
        QFETCH(QString, path);
        server_.setPage("/links", linkPage);
        loadAndWait(server_.url("/links"));
        std::vector<std::string> asked;
        connect(browser_.get(), &Browser::newWindowRequested, this, [&] {
            asked.push_back(browser_->newWindowAddress());
            return false;
        });
        // A click that comes before the page's first frame is lost; click again until one lands.
        for (int attempt = 0; attempt < 5 && asked.empty(); ++attempt) {
            QTest::mouseClick(browser_->focusProxy(), Qt::LeftButton, {}, click);
            if (QTest::qWaitFor([&] { return !asked.empty(); }, 2000))
                break;
        }
        QCOMPARE(asked.size(), std::size_t(1));
        QCOMPARE(qs(asked[0]), qs(server_.url(path.toStdString())));
        QCOMPARE(qs(browser_->currentAddress()), qs(server_.url("/links")));
    }

    void scriptWindowAfterHoverDoesNotTakeTheHoveredLink() {
        server_.setPage("/links", linkPage);
        loadAndWait(server_.url("/links"));
        QSignalSpy hovered(browser_->page(), &QWebEnginePage::linkHovered);
        QTest::mouseMove(browser_->focusProxy(), QPoint(50, 50));
        QTRY_VERIFY_WITH_TIMEOUT(!hovered.isEmpty(), 10000);
        QCOMPARE(qs(browser_->newWindowAddress()), qs(server_.url("/target")));

        std::vector<std::string> asked;
        connect(browser_.get(), &Browser::newWindowRequested, this, [&] {
            asked.push_back(browser_->newWindowAddress());
            return false;
        });
        // Still over the link: the script's own address wins.
        browser_->page()->runJavaScript(QStringLiteral("window.open('/scripted')"));
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), std::size_t(1), 10000);
        QCOMPARE(qs(asked[0]), qs(server_.url("/scripted")));

        // Off the link, a script window without an address names nothing from before.
        QTest::mouseMove(browser_->focusProxy(), QPoint(600, 500));
        QTRY_VERIFY_WITH_TIMEOUT(browser_->newWindowAddress().empty(), 10000);
        browser_->page()->runJavaScript(QStringLiteral("window.open()"));
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), std::size_t(2), 10000);
        QVERIFY(asked[1].find("/target") == std::string::npos);
    }

    void scriptDialogsDoNotStopThePage() {
        server_.setPage("/dialogs", "<html><head><script>alert('a'); confirm('b'); prompt('c');"
                                    "document.title = 'went on';</script></head><body></body></html>");
        loadAndWait(server_.url("/dialogs"));
        QCOMPARE(browser_->title(), QStringLiteral("went on"));
        QCOMPARE(browser_->zoomFactor(), 1.0);
    }

    void certificateRule_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QList<QSslCertificate>>("chain");
        QTest::addColumn<bool>("accepted");
        const QSslCertificate server = pemCertificate(build::simulatorServerPem);
        const QSslCertificate authority = pemCertificate(build::simulatorCaPem);
        QVERIFY(!server.isNull());
        QVERIFY(!authority.isNull());
        const bool sim = build::simulatorBuild;
        QTest::newRow("simulator host, simulator leaf")
            << QStringLiteral("trade.market.test") << QList{server, authority} << sim;
        QTest::newRow("the domain itself") << QStringLiteral("market.test") << QList{server} << sim;
        QTest::newRow("host case ignored") << QStringLiteral("I.Market.Test") << QList{server} << sim;
        QTest::newRow("other host") << QStringLiteral("trade.taobao.com") << QList{server} << false;
        QTest::newRow("suffix without dot") << QStringLiteral("evilmarket.test") << QList{server} << false;
        QTest::newRow("domain inside a longer name")
            << QStringLiteral("trade.market.test.evil.com") << QList{server} << false;
        QTest::newRow("another leaf")
            << QStringLiteral("trade.market.test") << QList{authority, server} << false;
        QTest::newRow("no chain") << QStringLiteral("trade.market.test") << QList<QSslCertificate>{} << false;
    }

    void certificateRule() {
        QFETCH(QString, host);
        QFETCH(QList<QSslCertificate>, chain);
        QFETCH(bool, accepted);
        QCOMPARE(certificateErrorAcceptable(host, chain), accepted);
    }
};

QTEST_MAIN(BrowserTest)
#include "browser_test.moc"
