// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Event waits that dispatch, never spin.
#include "flow/ports.h"

namespace quelbrin {

class QtEventPump : public EventPump {
public:
    void processEvents() override;
    void delayProcessingEvents(int milliseconds) override;
};

} // namespace quelbrin
