// SPDX-License-Identifier: GPL-3.0-or-later
// The rating form script in a real page: which forms it takes for the rating form, which it leaves
// alone, and that the comment arrives exactly as given.
#include "browser/browser.h"
#include "browser/pagescripts.h"
#include "pageserver.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWebEngineProfile>
#include <optional>

using namespace quelbrin;

namespace {

// A form body field, decoded as the server would decode it.
std::optional<QString> field(const std::string& body, const QString& name) {
    for (const QByteArray& pair : QByteArray::fromStdString(body).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        QByteArray key = pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        key.replace('+', ' ');
        value.replace('+', ' ');
        if (QString::fromUtf8(QByteArray::fromPercentEncoding(key)) == name)
            return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
    return std::nullopt;
}

const char* const searchForm = R"(<form action="/search" method="post"><input name="q" value="x">
<button type="submit">搜索</button></form>)";

const char* const usualForm = R"(<form id="rate" action="/rate" method="post">
<input type="hidden" name="tradeID" value="42">
<table><tr><th>评价结果</th><td>
<label for="g"><input type="radio" name="rateResult" value="1" id="g" checked>好评</label>
<label for="n"><input type="radio" name="rateResult" value="0" id="n">中评</label>
<label for="b"><input type="radio" name="rateResult" value="-1" id="b">差评</label></td></tr>
<tr><th><label for="c">评价内容</label></th><td><textarea id="c" name="rateContent"></textarea></td></tr>
<tr><td><label><input type="checkbox" name="anonymous" value="1"> 匿名评价</label></td></tr></table>
<button type="submit">提交评价</button> <button type="button">预览</button></form>)";

struct FormCase {
    const char* name;
    std::string page;
    const char* answer;      // what the script says
    const char* resultField; // the field that carries the result; empty when nothing may be posted
    const char* good;
    const char* neutral;
    const char* bad;
    const char* commentField;
    // The order the script is asked to fill the form of; the forms here name 42.
    const char* order = "42";
};

std::vector<FormCase> formCases() {
    const char* const none = "";
    return {
        {"usual", usualForm, "submitted", "rateResult", "1", "0", "-1", "rateContent"},
        {"usualAfterAnotherForm", std::string(searchForm) + usualForm, "submitted", "rateResult", "1", "0",
         "-1", "rateContent"},
        {"renamedFieldsWithTheWords",
         R"(<form action="/rate" method="post"><span><input type="radio" name="r_83" value="x"> 好评</span>
<span><input type="radio" name="r_83" value="y"> 中评</span><span><input type="radio" name="r_83" value="z"> 差评</span>
<textarea name="t_83"></textarea><input type="submit" value="提交"></form>)",
         "submitted", "r_83", "x", "y", "z", "t_83"},
        {"hiddenButtonsInDrawnLabels",
         R"(<style>.c input{display:none}</style><form action="/rate" method="post" class="c">
<label><input type="radio" name="score" value="5"><em>好评</em></label>
<label><input type="radio" name="score" value="3"><em>中评</em></label>
<label><input type="radio" name="score" value="1"><em>差评</em></label>
<textarea name="text"></textarea><button>提交</button></form>)",
         "submitted", "score", "5", "3", "1", "text"},
        {"codesWithoutWords",
         R"(<form action="/rate" method="post"><input type="radio" name="v" value="1"><img alt="">
<input type="radio" name="v" value="0"><img alt=""><input type="radio" name="v" value="-1"><img alt="">
<textarea name="m"></textarea><button type="submit">OK</button></form>)",
         "submitted", "v", "1", "0", "-1", "m"},
        {"unfamiliarNamesAndWords",
         R"(<form action="/rate" method="post"><label><input type="radio" name="dsrLevel" value="A"> 满意</label>
<label><input type="radio" name="dsrLevel" value="B"> 一般</label><label><input type="radio" name="dsrLevel" value="C"> 不满意</label>
<textarea name="feedbackText"></textarea><button type="submit">发布</button></form>)",
         "unrecognised", none, none, none, none, none},
        {"twoRatingForms", std::string(usualForm) + usualForm, "unrecognised", none, none, none, none, none},
        {"twoSubmitButtons",
         std::string(usualForm).replace(std::string(usualForm).find("<button type=\"button\">"), 22,
                                        "<button type=\"submit\">"),
         "unrecognised", none, none, none, none, none},
        {"noCommentBox",
         R"(<form action="/rate" method="post"><label><input type="radio" name="r" value="1">好评</label>
<label><input type="radio" name="r" value="0">中评</label><label><input type="radio" name="r" value="-1">差评</label>
<button type="submit">提交</button></form>)",
         "unrecognised", none, none, none, none, none},
        {"fourChoices",
         R"(<form action="/rate" method="post"><label><input type="radio" name="r" value="2">超好评</label>
<label><input type="radio" name="r" value="1">好评</label><label><input type="radio" name="r" value="0">中评</label>
<label><input type="radio" name="r" value="-1">差评</label><textarea name="c"></textarea><button>提交</button></form>)",
         "unrecognised", none, none, none, none, none},
        {"aChoiceNamingTwoResults",
         R"(<form action="/rate" method="post"><label><input type="radio" name="r" value="1">好评或中评</label>
<label><input type="radio" name="r" value="0">中评</label><label><input type="radio" name="r" value="-1">差评</label>
<textarea name="c"></textarea><button>提交</button></form>)",
         "unrecognised", none, none, none, none, none},
        // The seller opened another order's page while the batch waited for this one.
        {"formOfAnotherOrder", usualForm, "otherorder", none, none, none, none, none, "43"},
        {"noFormAtAll", "<h2>该订单不存在</h2>" + std::string(searchForm), "noform", none, none, none, none,
         none},
    };
}

// An order of several items: one group and one text area per item, one submit button.
std::string itemsForm(int items, bool apart = true) {
    std::string form =
        R"(<form action="/rate" method="post"><input type="hidden" name="tradeID" value="42">)";
    std::string areas;
    for (int i = 1; i <= items; ++i) {
        const std::string k = std::to_string(i);
        std::string group = "<p>宝贝" + k + "</p><span>";
        for (const auto& [value, word] :
             {std::pair{"1", "好评"}, std::pair{"0", "中评"}, std::pair{"-1", "差评"}})
            group += std::string("<label><input type=\"radio\" name=\"r_") + k + "\" value=\"" + value +
                     "\">" + word + "</label>";
        group += "</span>";
        const std::string area = "<textarea name=\"c_" + k + "\"></textarea>";
        if (apart)
            form += "<div class=\"item\">" + group + area + "</div>";
        else {
            form += group;
            areas += area;
        }
    }
    return form + areas + R"(<button type="submit">提交评价</button></form>)";
}

std::string without(std::string text, const std::string& part) {
    return text.erase(text.find(part), part.size());
}

} // namespace

class RatingFormTest : public QObject {
    Q_OBJECT

private:
    test::PageServer server_;
    QWebEngineProfile profile_;
    std::unique_ptr<Browser> browser_;
    int pageNumber_ = 0;

    // Serves html at a fresh path and waits until it has loaded.
    bool show(const std::string& html) {
        const std::string path = "/page" + std::to_string(++pageNumber_);
        server_.setPage(path, "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + html +
                                  "</body></html>");
        QSignalSpy loaded(browser_.get(), &Browser::pageLoaded);
        browser_->navigate(server_.url(path));
        return loaded.wait(20000);
    }

    std::optional<FormFill> fill(RatingResult result, const std::string& comment,
                                 const std::string& order = "42") {
        std::optional<FormFill> answer;
        browser_->fillRatingForm(order, result, comment, [&](FormFill f) { answer = f; });
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, 10000))
            return std::nullopt;
        return answer;
    }

    // The body posted to /rate by the latest fill, waiting for it; empty when none came.
    std::optional<std::string> awaitPost(std::size_t before) {
        if (!QTest::qWaitFor([&] { return server_.posts().size() > before; }, 10000))
            return std::nullopt;
        const auto posts = server_.posts();
        if (posts.back().path != "/rate")
            return std::nullopt;
        return posts.back().body;
    }

private Q_SLOTS:
    void init() {
        browser_ = std::make_unique<Browser>(&profile_);
        browser_->resize(800, 600);
        browser_->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser_.get()));
    }

    void cleanup() { browser_.reset(); }

    void findsTheRatingFormByWhatItIs_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("result");
        const auto cases = formCases();
        for (int i = 0; i < static_cast<int>(cases.size()); ++i)
            for (const RatingResult result : {RatingResult::good, RatingResult::neutral, RatingResult::bad})
                QTest::addRow("%s %d", cases[static_cast<std::size_t>(i)].name, int(result))
                    << i << int(result);
    }

    void findsTheRatingFormByWhatItIs() {
        QFETCH(int, index);
        QFETCH(int, result);
        const FormCase c = formCases()[static_cast<std::size_t>(index)];
        const auto want = static_cast<RatingResult>(result);
        QVERIFY(show(c.page));
        const std::size_t before = server_.posts().size();
        const std::optional<FormFill> answer = fill(want, "好评如潮", c.order);
        QVERIFY(answer.has_value());
        const QString said = *answer == FormFill::submitted    ? QStringLiteral("submitted")
                             : *answer == FormFill::noForm     ? QStringLiteral("noform")
                             : *answer == FormFill::otherOrder ? QStringLiteral("otherorder")
                                                               : QStringLiteral("unrecognised");
        QCOMPARE(said, QString::fromLatin1(c.answer));
        if (*c.resultField == 0) {
            QTest::qWait(300);
            QCOMPARE(server_.posts().size(), before); // nothing sent
            return;
        }
        const std::optional<std::string> body = awaitPost(before);
        QVERIFY(body.has_value());
        const char* expected = want == RatingResult::good      ? c.good
                               : want == RatingResult::neutral ? c.neutral
                                                               : c.bad;
        QCOMPARE(field(*body, QString::fromLatin1(c.resultField)).value_or(QStringLiteral("(none)")),
                 QString::fromLatin1(expected));
        QCOMPARE(field(*body, QString::fromLatin1(c.commentField)).value_or(QStringLiteral("(none)")),
                 QStringLiteral("好评如潮"));
    }

    void everyItemOfAnOrderGetsTheRatingAndTheWords_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("answer");
        QTest::newRow("two items") << QString::fromStdString(itemsForm(2)) << 2
                                   << QStringLiteral("submitted");
        QTest::newRow("three items") << QString::fromStdString(itemsForm(3)) << 3
                                     << QStringLiteral("submitted");
        // The text areas all after the groups: no area can be told to be one item's.
        QTest::newRow("areas apart from their groups")
            << QString::fromStdString(itemsForm(2, false)) << 0 << QStringLiteral("unrecognised");
        // One area short: one item would go without the words.
        QTest::newRow("an area missing")
            << QString::fromStdString(without(itemsForm(2), "<textarea name=\"c_2\"></textarea>")) << 0
            << QStringLiteral("unrecognised");
    }

    void everyItemOfAnOrderGetsTheRatingAndTheWords() {
        QFETCH(QString, page);
        QFETCH(int, items);
        QFETCH(QString, answer);
        QVERIFY(show(page.toStdString()));
        const std::size_t before = server_.posts().size();
        const std::optional<FormFill> fill = this->fill(RatingResult::neutral, "发货快，好买家");
        QVERIFY(fill.has_value());
        QCOMPARE(*fill == FormFill::submitted ? QStringLiteral("submitted") : QStringLiteral("unrecognised"),
                 answer);
        if (items == 0) {
            QTest::qWait(300);
            QCOMPARE(server_.posts().size(), before);
            return;
        }
        const std::optional<std::string> body = awaitPost(before);
        QVERIFY(body.has_value());
        QCOMPARE(server_.posts().size(), before + 1); // submitted once
        for (int i = 1; i <= items; ++i) {
            QCOMPARE(field(*body, QStringLiteral("r_%1").arg(i)).value_or(QStringLiteral("(none)")),
                     QStringLiteral("0"));
            QCOMPARE(field(*body, QStringLiteral("c_%1").arg(i)).value_or(QStringLiteral("(none)")),
                     QStringLiteral("发货快，好买家"));
        }
    }

    void theCommentArrivesAsGiven_data() {
        QTest::addColumn<QString>("comment");
        QTest::newRow("markup and quotes") << QStringLiteral(R"(<b>"好"</b>)");
        QTest::newRow("script quotes and backslashes") << QStringLiteral(R"('); alert(1); ('\\ \" ` ${x})");
        QTest::newRow("line separators") << QStringLiteral("一\u2028二\u2029三");
        QTest::newRow("percent and ampersand") << QStringLiteral("100% 满意 & 再来 %1 %2");
        QTest::newRow("outside the basic plane") << QStringLiteral("点赞 \U0001F44D");
        QTest::newRow("empty") << QString();
    }

    void theCommentArrivesAsGiven() {
        QFETCH(QString, comment);
        QVERIFY(show(usualForm));
        const std::size_t before = server_.posts().size();
        QVERIFY(fill(RatingResult::good, comment.toStdString()) ==
                std::optional<FormFill>(FormFill::submitted));
        const std::optional<std::string> body = awaitPost(before);
        QVERIFY(body.has_value());
        QCOMPARE(field(*body, QStringLiteral("rateContent")).value_or(QStringLiteral("(none)")), comment);
    }

    // What a form naming its order was sent with is seen by the page its sending brings, once.
    void theSentFormIsSeenByThePageItBrings() {
        QVERIFY(show(usualForm));
        QSignalSpy loaded(browser_.get(), &Browser::pageLoaded);
        browser_->page()->runJavaScript(QStringLiteral(
            "document.getElementById('n').click(); document.getElementById('c').value = '一般，再说';"
            "document.querySelector('#rate button[type=submit]').click(); true;"));
        QVERIFY(loaded.wait(20000));
        const std::optional<SentRating> sent = browser_->sentRating();
        QVERIFY(sent.has_value());
        QCOMPARE(sent->order, std::string("42"));
        QVERIFY(sent->result == std::optional<RatingResult>(RatingResult::neutral));
        QCOMPARE(QString::fromStdString(sent->words), QStringLiteral("一般，再说"));
        // The next page knows of no sent form.
        QVERIFY(show("<p>another page</p>"));
        QVERIFY(!browser_->sentRating().has_value());
    }

    void theLiteralMeansItsText() {
        // Every character of the literal is printable ASCII, so no quote or separator can end it.
        const QString literal = pagescripts::scriptStringLiteral(QStringLiteral("\"\\\n\u2028</script>好"));
        QCOMPARE(literal, QStringLiteral(R"("\u0022\u005c\u000a\u2028</script>\u597d")"));
    }
};

QTEST_MAIN(RatingFormTest)
#include "ratingform_test.moc"
