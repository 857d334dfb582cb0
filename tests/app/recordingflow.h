// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page flow that writes down every handler call, to check the wiring against.
#include "app/session.h"
#include "flow/guardturn.h"
#include "flow/handlers.h"

#include <QString>
#include <QStringList>

namespace quelbrin::test {

class RecordingFlow : public FlowHandlers {
public:
    explicit RecordingFlow(QStringList& calls) : calls_(calls) {}

    void onPageLoaded() override { calls_.append(QStringLiteral("onPageLoaded")); }
    void onBothUnratedClicked() override { calls_.append(QStringLiteral("onBothUnratedClicked")); }
    void onBuyerRatedClicked() override { calls_.append(QStringLiteral("onBuyerRatedClicked")); }
    void onRatingManagerClicked() override { calls_.append(QStringLiteral("onRatingManagerClicked")); }
    void onKeepAliveTick() override { calls_.append(QStringLiteral("onKeepAliveTick")); }
    void onDaysLeftTick() override { calls_.append(QStringLiteral("onDaysLeftTick")); }
    void onListDoubleClicked(ListId list) override { calls_.append(named("onListDoubleClicked", list)); }
    void onListRightButtonPressed(ListId list) override {
        calls_.append(named("onListRightButtonPressed", list));
    }
    void onListHeaderClicked(ListId list, int column) override {
        calls_.append(named("onListHeaderClicked", list) + QStringLiteral(" %1").arg(column));
    }

    void onRateOrders(const RatingRequest& request) override {
        calls_.append(QStringLiteral("onRateOrders %1").arg(request.orders.size()));
    }
    void onStopRating() override { calls_.append(QStringLiteral("onStopRating")); }
    GuardTurn onGuardTurn(const GuardSettings&, const std::function<void(const RatingRequest&)>&) override {
        calls_.append(QStringLiteral("onGuardTurn"));
        return {};
    }

    static FlowFactory factory(QStringList& calls) {
        return [&calls](const ShellParts&) { return std::make_unique<RecordingFlow>(calls); };
    }

private:
    static QString named(const char* handler, ListId list) {
        return QString::fromLatin1(handler) +
               (list == ListId::bothUnrated ? QStringLiteral(" bothUnrated") : QStringLiteral(" buyerRated"));
    }

    QStringList& calls_;
};

} // namespace quelbrin::test
