// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/keyforwardfilter.h"

#include "browser/browser.h"

namespace quelbrin {

KeyForwardFilter::KeyForwardFilter(const QPointer<Browser>& activeObject, QObject* parent)
    : QObject(parent), activeObject_(activeObject) {}

bool KeyForwardFilter::eventFilter(QObject*, QEvent* event) {
    if (Browser* browser = activeObject_.data())
        browser->translateAccelerator(event);
    return false;
}

} // namespace quelbrin
