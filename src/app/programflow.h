// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's page flow over the real window, browser and network.
#include "app/session.h"
#include "fetch/cookiejar.h"
#include "flow/handlers.h"

#include <memory>

namespace quelbrin {

std::unique_ptr<FlowHandlers> makeProgramFlow(const ShellParts& parts);

// Detail, account and avatar pages fetched outside the browser, with one shop's jar.
std::unique_ptr<PageSource> networkPages(std::shared_ptr<CookieJar> jar);

} // namespace quelbrin
