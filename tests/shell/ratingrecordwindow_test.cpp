// SPDX-License-Identifier: GPL-3.0-or-later
// 评价记录 as the seller uses it: newest first, the filter's controls, Ctrl+C, and a CSV file that a
// spreadsheet script reads back as the lines shown.
#include "shell/ratingrecordwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <ctime>

using namespace quelbrin;

namespace {

constexpr std::int64_t noonUtc = 1765627200; // 2025-12-13 12:00:00 UTC

class ListedRecord : public RatingRecordSource {
public:
    std::vector<RecordedRating> ratings() override { return lines; }
    std::vector<RecordedRating> lines;
};

RecordedRating line(const std::string& seller, const std::string& shop, const std::string& number,
                    RatingWay way, std::int64_t made, RecordResult result = RecordResult::rated) {
    RecordedRating r;
    r.seller = seller;
    r.shop = shop;
    r.number = number;
    r.buyer = "buyer_" + number;
    r.made = made;
    r.grade = way == RatingWay::hand ? RatingGrade::unknown : RatingGrade::good;
    r.words = "谢谢惠顾，\"欢迎\"再来";
    r.way = way;
    r.result = result;
    return r;
}

QStringList orders(std::initializer_list<const char*> numbers) {
    QStringList out;
    for (const char* number : numbers)
        out << QString::fromLatin1(number);
    return out;
}

QStringList shownNumbers(const RatingRecordWindow& window) {
    QStringList numbers;
    for (int row = 0; row < window.table().topLevelItemCount(); ++row)
        numbers << window.table().topLevelItem(row)->text(1);
    return numbers;
}

// What Python's csv module reads from the file: each line's fields joined by |.
QStringList readBackWithPython(const QString& path) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\n"
                                 "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                                 "sys.stdout.buffer.write('\\n'.join('|'.join(r) for r in rows).encode())\n"),
                  path});
    python.waitForFinished(30000);
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n');
}

} // namespace

class RatingRecordWindowTest : public QObject {
    Q_OBJECT

private:
    ListedRecord record_;

private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "UTC");
        ::tzset();
    }

    void init() {
        // Newest first, as the store gives them.
        record_.lines = {
            line("111", "甲店", "3001", RatingWay::guard, noonUtc + 86400),
            line("222", "乙店", "3002", RatingWay::batch, noonUtc, RecordResult::unconfirmed),
            line("111", "甲店", "3003", RatingWay::hand, noonUtc - 60),
            line("111", "", "3004", RatingWay::batch, noonUtc - 86400, RecordResult::refused),
        };
    }

    void theFilterShowsWhatEachChoiceAdmits() {
        RatingRecordWindow window(record_);
        QCOMPARE(shownNumbers(window), orders({"3001", "3002", "3003", "3004"}));
        // Each shop once, under its latest nick.
        QCOMPARE(window.shopFilter().count(), 3);
        QCOMPARE(window.shopFilter().itemText(1), QStringLiteral("甲店"));

        window.shopFilter().setCurrentIndex(window.shopFilter().findData(QStringLiteral("111")));
        QCOMPARE(shownNumbers(window), orders({"3001", "3003", "3004"}));
        window.wayFilter().setCurrentIndex(window.wayFilter().findText(QStringLiteral("批量")));
        QCOMPARE(shownNumbers(window), orders({"3004"}));
        window.wayFilter().setCurrentIndex(0);
        window.shopFilter().setCurrentIndex(0);

        // One day, whole; the dates only count once 日期 is ticked.
        window.fromDate().setDate(QDate(2025, 12, 13));
        window.toDate().setDate(QDate(2025, 12, 13));
        QCOMPARE(shownNumbers(window).size(), 4);
        window.dateFilter().setChecked(true);
        QCOMPARE(shownNumbers(window), orders({"3002", "3003"}));
        // Given the wrong way round, the same days.
        window.fromDate().setDate(QDate(2025, 12, 14));
        QCOMPARE(shownNumbers(window), orders({"3001", "3002", "3003"}));

        // A new rating shows on refresh; the filter stays as it was.
        record_.lines.insert(record_.lines.begin(),
                             line("111", "甲店", "3005", RatingWay::guard, noonUtc + 86460));
        window.refresh();
        QCOMPARE(shownNumbers(window), orders({"3005", "3001", "3002", "3003"}));
        QVERIFY(window.dateFilter().isChecked());

        window.fromDate().setDate(QDate(2024, 1, 1));
        window.toDate().setDate(QDate(2024, 1, 2));
        QVERIFY(shownNumbers(window).isEmpty());
        QVERIFY(!window.exportButton().isEnabled());
    }

    void ctrlCCopiesTheSelectedLinesUnderTheTitles() {
        RatingRecordWindow window(record_);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::clipboard()->clear();
        window.table().setFocus();
        window.table().topLevelItem(1)->setSelected(true);
        window.table().topLevelItem(3)->setSelected(true);
        QTest::keySequence(&window.table(), QKeySequence::Copy);
        QCOMPARE(
            QApplication::clipboard()->text(),
            QStringLiteral(
                "店铺\t订单号\t买家\t时间\t评价\t内容\t方式\t结果\n"
                "乙店\t3002\tbuyer_3002\t2025-12-13 12:00:00\t好评\t谢谢惠顾，\"欢迎\"再来\t批量\t待确认\n"
                "111\t3004\tbuyer_3004\t2025-12-12 12:00:00\t好评\t谢谢惠顾，\"欢迎\"再来\t批量\t"
                "评价失败：评价未被受理\n"));
    }

    void theCsvReadsBackAsTheLinesShown() {
        RatingRecordWindow window(record_);
        window.shopFilter().setCurrentIndex(window.shopFilter().findData(QStringLiteral("111")));
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("评价记录.csv"));
        QVERIFY(window.exportCsv(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(3) == QByteArray("\xEF\xBB\xBF"));
        QStringList expected{QStringLiteral("店铺|订单号|买家|时间|评价|内容|方式|结果")};
        for (int row = 0; row < window.table().topLevelItemCount(); ++row) {
            QStringList cells;
            for (int c = 0; c < window.table().columnCount(); ++c)
                cells << window.table().topLevelItem(row)->text(c);
            expected << cells.join(u'|');
        }
        QCOMPARE(expected.size(), 4);
        QCOMPARE(readBackWithPython(path), expected);
        // A folder that cannot take the file says so, and nothing is left behind.
        QVERIFY(!window.exportCsv(dir.filePath(QStringLiteral("no/such/folder/x.csv"))));
    }
};

QTEST_MAIN(RatingRecordWindowTest)
#include "ratingrecordwindow_test.moc"
