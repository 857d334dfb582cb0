// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every address, query body and header text the program sends to the marketplace.
#include <optional>
#include <string>
#include <string_view>

namespace quelbrin {

enum class QueryKind { bothUnrated, buyerRated };

std::string startAddress();     // the sold-orders page, mainBrowser's first page
std::string keepAliveAddress(); // the sold-orders page again, every ten minutes
std::string accountPageAddress();
std::string ratingManagerAddress();
std::string queryAddress(QueryKind kind);

// The schemeless forms the page-load dispatcher recognises pages by.
std::string accountPageKey();
std::string soldOrdersKey();
std::string ratingResultKey();
// An order's rating page, where the seller may be filling in a rating.
std::string ratingPageKey();

inline constexpr std::string_view ratingSuccessTitle = "评价成功 - 淘！我喜欢";
inline constexpr std::string_view queryHeaderText = "Content-Type: application/x-www-form-urlencoded";

// The 33-field form body of the sold-orders query.
std::string soldOrdersQuery(QueryKind kind, int page, std::string_view sellerId);
// row counts from 1; only the both-unrated address carries it.
std::string orderDetailAddress(QueryKind kind, int row, std::string_view orderNumber);
std::string ratingPageLink(std::string_view orderNumber);
// The order an address of a rating page is for, as its tradeID names it; none for another page.
std::optional<std::string> ratingPageOrder(std::string_view address);
std::string avatarAddress(std::string_view path, std::string_view id, std::string_view nick);

// A value taken from a page, made safe to place into an address or form body: every byte outside
// letters, digits and "-._~" is percent-encoded. Plain digits pass unchanged.
std::string encodePageValue(std::string_view value);

} // namespace quelbrin
