// SPDX-License-Identifier: GPL-3.0-or-later
// What shops not on screen cost at rest, against the simulator: the process tree's memory with one
// shop signed in and with three (bench/treepss, the tree as if alone), and the engine's renderers
// while every shop's last-day guard looks each second and finds nothing due.
//
//   shopsidle_bench TREEPSS   (TREEPSS: the treepss program; as root for the tree's own figures)
#include "app/engineflags.h"
#include "app/guardcontrol.h"
#include "app/programsettings.h"
#include "app/session.h"
#include "app/shopdesk.h"
#include "journeyharness.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

// Whether an order of this seed falls within the guards' hours shows in the rating requests printed.
const Scenario shop45{.seed = 45, .bothUnrated = 30, .buyerRated = 15, .sellerRated = 0, .noDealTime = 0};

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QString treeLine(const QString& treepss) {
    return run(treepss, {QString::number(getpid())});
}

int renderers(const QString& treepss) {
    return static_cast<int>(run(treepss, {QStringLiteral("--list"), QString::number(getpid())})
                                .count(QStringLiteral("renderer")));
}

} // namespace

int main(int argc, char* argv[]) {
    appendOwnEngineFlags();
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: shopsidle_bench TREEPSS\n");
        return 2;
    }
    const QString treepss = QString::fromLocal8Bit(argv[1]);
    JourneyHarness h(shop45, [](Simulator&) {
        ProgramSettings settings;
        settings.setValue(QLatin1String(GuardSettingsKeys::testTickKey), 1000);
        settings.setValue(QLatin1String(DesktopWatchSettings::testIdleKey), 0);
    });
    if (!h.startSignedIn(true).isEmpty() || !h.waitForIdentity(h.sim().credentials(1).sellerNick))
        return 1;
    h.collect(true);
    h.collect(false);
    QTest::qWait(10000);
    std::printf("one shop at rest:    %s\n", qPrintable(treeLine(treepss)));

    ShopDesk& shops = h.session().shops();
    for (const int account : {2, 3}) {
        if (!shops.addShop() || !h.signInAs(account, true) ||
            !h.waitForIdentity(h.sim().credentials(account).sellerNick))
            return 1;
        // Nothing of theirs within a day of closing: their guards find nothing due.
        for (const OrderState& order : h.sim().orders(h.sim().credentials(account).sellerId))
            if (!order.rated)
                h.sim().setHoursLeft(order.number, 100);
        h.collect(true);
        h.collect(false);
    }
    if (!shops.showShop(shops.shops().numberAt(1)) || !h.waitForIdentity(h.sim().credentials(1).sellerNick))
        return 1;
    QTest::qWait(10000);
    std::printf("three shops at rest: %s\n", qPrintable(treeLine(treepss)));

    // The guards of the two shops not on screen on at 6 hours: a look each second, nothing due.
    const int before = renderers(treepss);
    for (const int account : {2, 3})
        h.session().guard().chooseFor(h.sim().credentials(account).sellerId, GuardSettings{true, 6, {}});
    h.sim().clearLog();
    int most = 0;
    for (int sample = 0; sample < 80; ++sample) {
        QTest::qWait(250);
        most = std::max(most, renderers(treepss));
    }
    std::size_t ratingPages = 0;
    for (const LoggedRequest& r : h.sim().requestLog())
        ratingPages += r.path.find("remark") != std::string::npos ? 1 : 0;
    std::printf("renderers: %d before the guards, at most %d over 20 s of looks; rating requests: %zu\n",
                before, most, ratingPages);
    std::printf("three shops, guards looking: %s\n", qPrintable(treeLine(treepss)));
    return 0;
}
