// SPDX-License-Identifier: GPL-3.0-or-later
// The program as the seller meets the record and the exclusion: 不自动评价 and its undo in a list's
// menu mark the rows and are kept; 评价记录 opens from the tray's menu and from the arrow beside
// 评价管理 with what the store holds.
#include "../support/userfolders.h"
#include "app/desktopwatch.h"
#include "app/session.h"
#include "orders/orderlistview.h"
#include "recordingflow.h"
#include "shell/mainwindow.h"
#include "shell/ratingrecordwindow.h"
#include "shell/trayicon.h"
#include "store/orderstore.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <ctime>

using namespace quelbrin;

namespace {

const std::string seller = "5500001";

QAction* listAction(OrderListView& list, const char* text) {
    for (QAction* action : list.findChildren<QAction*>())
        if (action->text() == QString::fromUtf8(text))
            return action;
    return nullptr;
}

void selectOnly(OrderListView& list, const std::string& order) {
    list.clearSelection();
    list.selectionModel()->select(list.model()->index(list.rows().findOrder(order), 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

class RatingRecordAppTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anExclusionIsMarkedKeptAndUndoneAndTheRecordOpensFromBothMenus() {
        const test::UserFolders folders;
        const QString folder = Session::dataFolder();
        QVERIFY(QDir().mkpath(folder));
        const std::string path = (folder + QStringLiteral("/orders.sqlite3")).toStdString();
        const std::int64_t now = std::time(nullptr);
        {
            OrderStore store(path, now);
            QCOMPARE(
                store.addListedOrders(seller, StoredList::bothUnrated, {{"801", "a"}, {"802", "b"}}, now),
                WriteResult::ok);
            QCOMPARE(store.setLastSeller(seller), WriteResult::ok);
            QCOMPARE(store.setExcluded(seller, {"801"}, true, now), WriteResult::ok);
            QCOMPARE(store.markSubmitting(seller, "799", now - 60,
                                          RatingNote{"小店", "c", RatingGrade::good, "好", RatingWay::guard}),
                     WriteResult::ok);
            QCOMPARE(store.settleRating(seller, "799", RatingSettled::rated, now - 50), WriteResult::ok);
        }
        QStringList calls;
        Session session(test::RecordingFlow::factory(calls));
        OrderListView& list = session.mainWindow().bothUnratedList();
        QCOMPARE(list.rows().rowCount(), 2);
        QVERIFY(list.rows().guardExcluded(list.rows().findOrder("801")));
        QVERIFY(!list.rows().guardExcluded(list.rows().findOrder("802")));

        QAction* exclude = listAction(list, "不自动评价");
        QAction* include = listAction(list, "恢复自动评价");
        QVERIFY(exclude != nullptr && include != nullptr);
        // Offered only where it changes something.
        selectOnly(list, "802");
        QVERIFY(exclude->isEnabled());
        QVERIFY(!include->isEnabled());
        exclude->trigger();
        QVERIFY(list.rows().guardExcluded(list.rows().findOrder("802")));
        QVERIFY(!exclude->isEnabled());
        QVERIFY(include->isEnabled());
        selectOnly(list, "801");
        include->trigger();
        QVERIFY(!list.rows().guardExcluded(list.rows().findOrder("801")));
        session.flushStore();
        {
            OrderStore store(path, now);
            QCOMPARE(store.load(seller).excluded, std::set<std::string>{"802"});
        }

        QVERIFY(session.ratingRecordWindow() == nullptr);
        session.mainWindow().ratingRecordAction().trigger();
        RatingRecordWindow* record = session.ratingRecordWindow();
        QVERIFY(record != nullptr);
        QVERIFY(record->isVisible());
        QCOMPARE(record->table().topLevelItemCount(), 1);
        QCOMPARE(record->table().topLevelItem(0)->text(1), QStringLiteral("799"));
        QCOMPARE(record->table().topLevelItem(0)->text(6), QStringLiteral("临期自动"));
        record->close();
        for (QAction* action : session.desktopWatch().tray().menu().actions())
            if (action->text() == QStringLiteral("评价记录"))
                action->trigger();
        QVERIFY(record->isVisible());
        QVERIFY(session.mainWindow().ratingMenuButton().isEnabled());
    }
};

QTEST_MAIN(RatingRecordAppTest)
#include "ratingrecord_test.moc"
