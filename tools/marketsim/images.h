// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Avatar pictures made in code, in every format the program's picture box may meet. The picture is
// a mirrored 8-pixel grid pattern drawn from a key (the nick), so every format shows the same face.
#include <string>
#include <string_view>

namespace marketsim {

// png, jpeg, gif87a, gif89a (animated, three frames), bmp, ico, cur, pcx
bool knownImageFormat(std::string_view format);
std::string imageContentType(std::string_view format);
// size is clamped to 8..256 pixels; an unknown format gives png.
std::string avatarImage(std::string_view format, int size, std::string_view key);

} // namespace marketsim
