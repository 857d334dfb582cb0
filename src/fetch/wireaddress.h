// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>

namespace quelbrin {

// An address as a browser puts it on the wire: after the host, each byte outside the URL character
// set (a space, a quote, each byte of a UTF-8 encoded Chinese character) becomes a %XX escape,
// and escapes already present are kept. The scheme and host part is left as given, so that the
// client can turn an international host name into its wire form itself.
std::string toWireAddress(std::string_view address);

} // namespace quelbrin
