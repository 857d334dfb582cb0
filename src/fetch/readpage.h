// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A plain HTTP/1.0 GET on the calling thread, with the browser's cookies. Nothing else runs while
// it reads; the library's own time-outs end a stalled read.
#include "fetch/bytes.h"
#include "fetch/cookiejar.h"

#include <string>

namespace quelbrin {

struct ReadOutcome {
    int status = 0;      // the last response's HTTP status; 0 when the read did not complete
    std::string address; // where the body came from, after redirects
};

// The body as read, whatever the status, and the bytes read before a connection broke; empty when
// nothing could be read, the address is empty or too long in one of its parts, a redirect leads
// elsewhere than https, or the body grows past the cap.
// It travels with jar's cookies; with the process's jar when none is given.
Bytes readPage(const std::string& address, ReadOutcome* outcome = nullptr, CookieJar* jar = nullptr);

} // namespace quelbrin
