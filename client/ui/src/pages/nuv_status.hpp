#pragma once

#include <QString>

namespace halvane::ui {

// The connection state that the main screen shows.
enum class NuvStatus { disconnected, connecting, connected };

// "NuvStatus." and the value's name, for debug lines.
inline QString nuvStatusName(NuvStatus status) {
    switch (status) {
        case NuvStatus::disconnected:
            return QStringLiteral("NuvStatus.disconnected");
        case NuvStatus::connecting:
            return QStringLiteral("NuvStatus.connecting");
        case NuvStatus::connected:
            return QStringLiteral("NuvStatus.connected");
    }
    return {};
}

}  // namespace halvane::ui
