#pragma once
// Desktop notifications through the freedesktop notification service on the session bus.
#include <QString>

namespace quelbrin {

class DesktopNotifier {
public:
    // Sends without waiting for an answer; false, quietly, when no bus or no service is there.
    static bool notify(const QString& title, const QString& text);
};

} // namespace quelbrin
