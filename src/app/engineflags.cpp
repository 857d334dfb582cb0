// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/engineflags.h"

#include "quelbrin/buildconfig.h"

#include <QByteArray>
#include <QtGlobal>
#include <array>

namespace quelbrin {

std::string ownEngineFlags() {
    if (!build::simulatorBuild)
        return {};
    const std::string domain(build::simulatorDomain);
    const std::array<std::string, 5> hosts{std::string(build::tradeHost), std::string(build::accountHost),
                                           std::string(build::rateHost), "login." + domain, "img." + domain};
    std::string rules;
    for (const std::string& host : hosts) {
        for (const auto& [port, target] :
             {std::pair{443, build::simulatorHttpsPort}, std::pair{80, build::simulatorHttpPort}}) {
            if (!rules.empty())
                rules += ", ";
            rules += "MAP " + host + ":" + std::to_string(port) + " 127.0.0.1:" + std::to_string(target);
        }
    }
    return "--host-resolver-rules=\"" + rules + "\"";
}

std::string withOwnEngineFlags(const std::string& existing) {
    const std::string own = ownEngineFlags();
    if (own.empty())
        return existing;
    return existing.empty() ? own : existing + " " + own;
}

void appendOwnEngineFlags() {
    const QByteArray name("QTWEBENGINE_CHROMIUM_FLAGS");
    const std::string flags = withOwnEngineFlags(qgetenv(name.constData()).toStdString());
    qputenv(name.constData(), QByteArray::fromStdString(flags));
}

} // namespace quelbrin
