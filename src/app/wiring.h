// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fixed table that binds every control event of the main window to its handler. No other
// event of any control has a handler.
namespace quelbrin {

class Activity;
class FlowHandlers;
class MainWindow;
class PopupRouter;

// The buttons that act on the seller's account do nothing while anything acts on any account.
void wireMainWindow(MainWindow& window, FlowHandlers& flow, PopupRouter& popups, const Activity& activity);

} // namespace quelbrin
