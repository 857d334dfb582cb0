// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What any page of the program does on a completed load and with a rating form, shared by the
// browser on screen and the page that collects a shop out of sight.
#include "browser/pagedocument.h"
#include "flow/ports.h"

#include <QUrl>
#include <QWebEngineHttpRequest>

#include <functional>
#include <optional>
#include <string>

class QObject;
class QWebEngineLoadingInfo;
class QWebEnginePage;

namespace quelbrin {

std::string addressText(const QUrl& url);
QUrl addressUrl(const std::string& address);

// A POST of body with the header lines ("Name: value") of headerText; nothing for an address that
// is not a web address.
std::optional<QWebEngineHttpRequest> postRequest(const std::string& address, const Bytes& body,
                                                 const std::string& headerText);

// For a load that succeeded or failed: the document as it stands, read from the page and handed to
// done unless context is gone by then. Loads still going, or stopped by another, give nothing.
void readCompletedLoad(QWebEnginePage& page, const QWebEngineLoadingInfo& info, QObject* context,
                       std::function<void(PageDocument)> done);

// What the form watch kept of a sent rating form; none for nothing, or for what it cannot read.
std::optional<SentRating> sentRatingOf(const PageDocument& document);

void fillRatingFormIn(QWebEnginePage& page, const std::string& order, RatingResult result,
                      const std::string& comment, std::function<void(FormFill)> done);

} // namespace quelbrin
