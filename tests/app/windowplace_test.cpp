// SPDX-License-Identifier: GPL-3.0-or-later
// The window goes back where the seller left it, and the columns keep their widths, unless no
// screen shows that place any more.
#include "../support/userfolders.h"
#include "app/programsettings.h"
#include "app/windowplace.h"

#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

using namespace quelbrin;

namespace {

struct Window {
    QWidget widget;
    QStandardItemModel model{0, 4};
    QTreeView* list = new QTreeView(&widget);

    Window() {
        widget.setFixedSize(640, 400);
        list->setModel(&model);
        list->setGeometry(0, 0, 600, 300);
        for (int c = 0; c < 4; ++c)
            list->setColumnWidth(c, 100);
    }
};

} // namespace

class WindowPlaceTest : public QObject {
    Q_OBJECT

private:
    test::UserFolders folders_;

private Q_SLOTS:
    void thePlaceAndTheColumnWidthsComeBack() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint place = screen.topLeft() + QPoint(123, 77);
        {
            Window left;
            left.widget.move(place);
            left.list->setColumnWidth(0, 180);
            left.list->setColumnWidth(3, 44);
            ProgramSettings s;
            saveWindowPlace(s, left.widget, {left.list});
        }
        Window next;
        restoreWindowPlace(ProgramSettings(), next.widget, {next.list});
        QCOMPARE(next.widget.pos(), place);
        QCOMPARE(next.list->columnWidth(0), 180);
        QCOMPARE(next.list->columnWidth(1), 100);
        QCOMPARE(next.list->columnWidth(3), 44);
        // They live in the settings file of the user's config folder.
        QVERIFY(
            ProgramSettings().fileName().startsWith(QString::fromStdString(folders_.root() + "/.config/")));
    }

    void aPlaceNoScreenShowsIsNotUsed_data() {
        QTest::addColumn<QPoint>("offset"); // from the bottom right corner of the screens' area
        QTest::newRow("beyond the right edge") << QPoint(50, -500);
        QTest::newRow("below the bottom") << QPoint(-700, 10);
        QTest::newRow("title bar above the top") << QPoint(0, 0);
    }

    void aPlaceNoScreenShowsIsNotUsed() {
        QFETCH(QPoint, offset);
        QRect all;
        for (const QScreen* screen : QGuiApplication::screens())
            all = all.united(screen->availableGeometry());
        const QPoint saved = offset.isNull() ? all.topLeft() - QPoint(0, 60) : all.bottomRight() + offset;
        ProgramSettings s;
        s.setValue(QStringLiteral("window/position"), saved);
        s.sync();
        Window window;
        window.widget.move(all.topLeft() + QPoint(10, 10));
        const QPoint before = window.widget.pos();
        restoreWindowPlace(ProgramSettings(), window.widget, {window.list});
        QCOMPARE(window.widget.pos(), before);
    }

    void widthsThatCouldNotBeUsedAreIgnored() {
        ProgramSettings s;
        s.setValue(QStringLiteral("window/columns0"), QList<QVariant>{0, 5000, QStringLiteral("wide"), 90});
        s.sync();
        Window window;
        restoreWindowPlace(ProgramSettings(), window.widget, {window.list});
        QCOMPARE(window.list->columnWidth(0), 100);
        QCOMPARE(window.list->columnWidth(1), 100);
        QCOMPARE(window.list->columnWidth(2), 100);
        QCOMPARE(window.list->columnWidth(3), 90);
        // A list of another length belongs to another window layout.
        s.setValue(QStringLiteral("window/columns0"), QList<QVariant>{70, 70});
        s.sync();
        Window other;
        restoreWindowPlace(ProgramSettings(), other.widget, {other.list});
        QCOMPARE(other.list->columnWidth(0), 100);
    }
};

QTEST_MAIN(WindowPlaceTest)
#include "windowplace_test.moc"
