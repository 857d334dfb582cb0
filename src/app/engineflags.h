// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The browser engine's flags: ours are appended to whatever the engine's environment variable
// already holds, since that variable replaces engine flags given any other way.
#include <string>

namespace quelbrin {

// Our own flags: in the simulator build, every marketplace host resolves to the simulator on
// loopback; the seller build adds none.
std::string ownEngineFlags();
std::string withOwnEngineFlags(const std::string& existing);
// Sets QTWEBENGINE_CHROMIUM_FLAGS; must run before the application object exists.
void appendOwnEngineFlags();

} // namespace quelbrin
