// SPDX-License-Identifier: GPL-3.0-or-later
// Three shops of 45 orders each against the simulator: every shop collected in one go (立即获取,
// the others out of sight) against the same three shops collected one by one with the buttons,
// each from a fresh data folder. Prints both times and their ratio.
#include "app/engineflags.h"
#include "app/runs.h"
#include "app/session.h"
#include "app/shopdesk.h"
#include "journeyharness.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <cstdio>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

const Scenario shop45{.seed = 45, .bothUnrated = 30, .buyerRated = 15, .sellerRated = 0, .noDealTime = 0};

// Three shops signed in, the first on screen and at rest.
bool threeShops(JourneyHarness& h) {
    if (!h.startSignedIn(true).isEmpty())
        return false;
    for (const int account : {2, 3})
        if (!h.session().shops().addShop() || !h.signInAs(account, true) ||
            !h.waitForIdentity(h.sim().credentials(account).sellerNick))
            return false;
    if (!h.session().shops().showShop(h.session().shops().shops().numberAt(1)))
        return false;
    const bool shown = h.waitForIdentity(h.sim().credentials(1).sellerNick);
    QTest::qWait(5000);
    return shown;
}

} // namespace

int main(int argc, char* argv[]) {
    appendOwnEngineFlags();
    QApplication application(argc, argv);
    qint64 together = 0;
    {
        JourneyHarness h(shop45);
        if (!threeShops(h))
            return 1;
        QElapsedTimer clock;
        clock.start();
        h.session().runs().collect(false);
        together = clock.elapsed();
        std::printf("every shop at once: %lld ms (%s)\n", static_cast<long long>(together),
                    h.statusText().c_str());
    }
    qint64 oneByOne = 0;
    {
        JourneyHarness h(shop45);
        if (!threeShops(h))
            return 1;
        for (int position = 1; position <= 3; ++position) {
            if (position > 1) {
                h.session().shops().showShop(h.session().shops().shops().numberAt(position));
                h.waitForIdentity(h.sim().credentials(position).sellerNick);
                QTest::qWait(5000);
            }
            QElapsedTimer clock;
            clock.start();
            h.collect(true);
            h.collect(false);
            const qint64 took = clock.elapsed();
            oneByOne += took;
            std::printf("shop %d alone: %lld ms (%s)\n", position, static_cast<long long>(took),
                        h.statusText().c_str());
        }
    }
    std::printf("three single-shop runs: %lld ms; all at once / one by one = %.3f\n",
                static_cast<long long>(oneByOne),
                static_cast<double>(together) / static_cast<double>(oneByOne));
    return 0;
}
