// SPDX-License-Identifier: GPL-3.0-or-later
// 运行记录 as the seller uses it: newest first, the filter by shop and by kind, Ctrl+C, and a CSV
// file that Python's csv module reads back as the lines shown.
#include "shell/runlogwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <ctime>

using namespace quelbrin;

namespace {

// Every line's time is an offset from this; the shown times match only because initTestCase sets
// TZ to UTC.
constexpr std::int64_t noonUtc = 1765627200; // 2025-12-13 12:00:00 UTC

// Hands the window a copy of lines on each runLines call, so a test can edit lines and then call
// refresh.
class ListedLog : public RunLogSource {
public:
    std::vector<RunLine> runLines() override { return lines; }
    std::vector<RunLine> lines;
};

// Column 3 holds the outcome text; rows are read in display order.
QStringList shownOutcomes(const RunLogWindow& window) {
    QStringList outcomes;
    for (int row = 0; row < window.table().topLevelItemCount(); ++row)
        outcomes << window.table().topLevelItem(row)->text(3);
    return outcomes;
}

// What Python's csv module reads from the file: each line's fields joined by |.
QStringList readBackWithPython(const QString& path) {
    // utf-8-sig drops the byte order mark, newline='' leaves quoted line breaks to the csv module,
    // and the rows are written as raw UTF-8 bytes so the console encoding cannot change them.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\n"
                                 "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                                 "sys.stdout.buffer.write('\\n'.join('|'.join(r) for r in rows).encode())\n"),
                  path});
    // If python3 is missing or hangs, no output is read and the comparison fails.
    python.waitForFinished(30000);
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n');
}

} // namespace

class RunLogWindowTest : public QObject {
    Q_OBJECT

private:
    // init refills this before every case, so lines that one case inserts never reach the next.
    ListedLog log_;

private Q_SLOTS:
    void initTestCase() {
        // tzset makes the C library re-read TZ, so local-time formatting gives the same text on
        // any machine.
        qputenv("TZ", "UTC");
        ::tzset();
    }

    void init() {
        // Newest first, as the store gives them.
        log_.lines = {
            {noonUtc + 60, "111", "甲店", RunKind::scheduled, "已获取3笔, \"双方未评\""},
            {noonUtc + 50, "222", "乙店", RunKind::scheduled, "店铺“乙店”登录已失效，请重新登录"},
            {noonUtc + 40, "111", "甲店", RunKind::batch, "批量评价已完成（已评2单）"},
            {noonUtc + 30, "", "", RunKind::store, "无法保存"},
            {noonUtc + 20, "111", "旧名", RunKind::notice, "1笔订单进入最后一天"},
        };
    }

    void theFilterShowsWhatEachChoiceAdmits() {
        RunLogWindow window(log_);
        QCOMPARE(shownOutcomes(window).size(), 5);
        QCOMPARE(window.table().topLevelItem(0)->text(0), QStringLiteral("2025-12-13 12:01:00"));
        QCOMPARE(window.table().topLevelItem(1)->text(2), QStringLiteral("自动获取"));
        // Each shop once, under its latest nick; the store's lines name none.
        QCOMPARE(window.shopFilter().count(), 3);
        // The shop is found by seller id; its label is the nick of the newest line, 甲店, not the
        // older 旧名.
        QCOMPARE(window.shopFilter().itemText(window.shopFilter().findData(QStringLiteral("111"))),
                 QStringLiteral("甲店"));
        // Every kind, after 全部类型.
        QCOMPARE(window.kindFilter().count(), 9);

        // Choosing a shop refilters at once, without refresh; the line under the old nick still
        // counts as shop 111.
        window.shopFilter().setCurrentIndex(window.shopFilter().findData(QStringLiteral("111")));
        QCOMPARE(shownOutcomes(window), (QStringList{QStringLiteral("已获取3笔, \"双方未评\""),
                                                     QStringLiteral("批量评价已完成（已评2单）"),
                                                     QStringLiteral("1笔订单进入最后一天")}));
        // The two filters combine: only the batch line of shop 111 passes both.
        window.kindFilter().setCurrentIndex(window.kindFilter().findText(QStringLiteral("批量评价")));
        QCOMPARE(shownOutcomes(window), QStringList{QStringLiteral("批量评价已完成（已评2单）")});
        // Index 0 admits every shop, so the store line, which has no seller, passes.
        window.shopFilter().setCurrentIndex(0);
        window.kindFilter().setCurrentIndex(window.kindFilter().findText(QStringLiteral("存档问题")));
        QCOMPARE(shownOutcomes(window), QStringList{QStringLiteral("无法保存")});

        // A new line shows on refresh; the filter stays as it was.
        log_.lines.insert(log_.lines.begin(), RunLine{noonUtc + 70, "", "", RunKind::store, "又一次"});
        window.refresh();
        QCOMPARE(shownOutcomes(window), (QStringList{QStringLiteral("又一次"), QStringLiteral("无法保存")}));
        window.kindFilter().setCurrentIndex(window.kindFilter().findText(QStringLiteral("提醒")));
        window.shopFilter().setCurrentIndex(window.shopFilter().findData(QStringLiteral("222")));
        // Notice kind and shop 222 admit nothing; with no rows, export is disabled.
        QVERIFY(shownOutcomes(window).isEmpty());
        QVERIFY(!window.exportButton().isEnabled());
    }

    void ctrlCCopiesTheSelectedLinesUnderTheTitles() {
        RunLogWindow window(log_);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Cleared first so the check below sees only what this copy wrote.
        QApplication::clipboard()->clear();
        window.table().setFocus();
        // Rows 1 and 3 are not adjacent; only they are copied, tab-separated under the titles,
        // each ending in a newline, with an empty field for the store line's missing shop.
        window.table().topLevelItem(1)->setSelected(true);
        window.table().topLevelItem(3)->setSelected(true);
        QTest::keySequence(&window.table(), QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("时间\t店铺\t类型\t结果\n"
                                "2025-12-13 12:00:50\t乙店\t自动获取\t店铺“乙店”登录已失效，请重新登录\n"
                                "2025-12-13 12:00:30\t\t存档问题\t无法保存\n"));
        // Nothing selected: the clipboard keeps what it had.
        window.table().clearSelection();
        QTest::keySequence(&window.table(), QKeySequence::Copy);
        QVERIFY(QApplication::clipboard()->text().startsWith(QStringLiteral("时间\t")));
    }

    void theCsvReadsBackAsTheLinesShown() {
        RunLogWindow window(log_);
        // Export writes the filtered view: with shop 111 chosen, the header and three lines.
        window.shopFilter().setCurrentIndex(window.shopFilter().findData(QStringLiteral("111")));
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("运行记录.csv"));
        QVERIFY(window.exportCsv(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(3) == QByteArray("\xEF\xBB\xBF"));
        QStringList expected{QStringLiteral("时间|店铺|类型|结果")};
        // Expected rows come from the table's own cells, so the file is checked against what the
        // window shows, the quoted comma line included.
        for (int row = 0; row < window.table().topLevelItemCount(); ++row) {
            QStringList cells;
            for (int c = 0; c < window.table().columnCount(); ++c)
                cells << window.table().topLevelItem(row)->text(c);
            expected << cells.join(u'|');
        }
        // Guards against an empty table making the comparison pass trivially.
        QCOMPARE(expected.size(), 4);
        QCOMPARE(readBackWithPython(path), expected);
        // A folder that does not exist makes exportCsv return false.
        QVERIFY(!window.exportCsv(dir.filePath(QStringLiteral("no/such/folder/x.csv"))));
    }
};

QTEST_MAIN(RunLogWindowTest)
#include "runlogwindow_test.moc"
