// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rating batches as a seller runs them in the end-to-end tests: rows picked and Ctrl+clicked in the
// lists, the batch dialog answered, and what the simulator recorded read back.
#include "journeyharness.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quelbrin {

class RatingDialog;

namespace test {

inline const std::string ratingPath = "/remark_buyer.jhtml";
inline const std::string ratingResultPath = "/remarkBuyer.htm";

// Answers the batch's dialog and its second question from the event loop while the click runs.
class DialogDriver : public QObject {
public:
    using Setup = std::function<void(RatingDialog&)>;

    explicit DialogDriver(Setup setup);
    QStringList questions; // the texts of the second question, as asked
    int dialogs = 0;
    QString countText;
    bool okEnabled = true; // as the dialog showed it

private:
    void step();

    Setup setup_;
    QTimer timer_;
    QSet<QObject*> handled_;
};

// The simulator's orders by number.
std::map<std::string, OrderState> simOrders(JourneyHarness& h);
// The first count rows of a list whose orders are still inside their rating window and unrated,
// after skipping skip of them; with items, only orders of that many items.
std::vector<std::string> openRows(JourneyHarness& h, bool bothUnrated, std::size_t count,
                                  std::size_t skip = 0, int items = 0);
// Ctrl+clicks each order's row, after clearing both lists' selections.
void selectOrders(JourneyHarness& h, const std::vector<std::string>& both,
                  const std::vector<std::string>& buyer = {});
// Presses the batch button, answered by driver; returns when the batch is over.
bool pressRateOrders(JourneyHarness& h);
// Rating posts per order in the simulator's log since it was last cleared.
std::map<std::string, int> ratingPosts(JourneyHarness& h);
// Requests for an order's rating page over https since the log was last cleared.
int ratingPageRequests(JourneyHarness& h, const std::string& number);
bool listed(JourneyHarness& h, const std::string& number);

} // namespace test
} // namespace quelbrin
