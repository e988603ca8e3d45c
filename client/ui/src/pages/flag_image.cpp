/*
 * Turns a flag string into what QML's flag square needs: the kind's name and, for the two image
 * kinds, the address to load. Both follow flagKind's classification.
 */
#include "pages/flag_image.hpp"

namespace halvane::ui {

QString flagKindName(FlagKind kind) {
    switch (kind) {
        case FlagKind::networkImage:
            return QStringLiteral("network");
        case FlagKind::assetImage:
            return QStringLiteral("asset");
        case FlagKind::text:
            return QStringLiteral("text");
        case FlagKind::none:
            break;
    }
    return QStringLiteral("none");
}

// Asset paths are relative to the bundle compiled into the user interface's resources.
QUrl flagSource(const QString& flag) {
    switch (flagKind(flag)) {
        case FlagKind::networkImage:
            return QUrl(flag);
        case FlagKind::assetImage:
            // A leading slash is cut, so "/flags/de.png" becomes
            // "qrc:/qt/qml/Halvane/Ui/flags/de.png" without a double slash.
            return QUrl(QStringLiteral("qrc:/qt/qml/Halvane/Ui/") + (flag.startsWith(QLatin1Char('/')) ? flag.mid(1) : flag));
        case FlagKind::none:
        case FlagKind::text:
            break;
    }
    return {};
}

}  // namespace halvane::ui
