#include "pages/flag_image.hpp"

namespace halvane::ui {

namespace {

bool networkFlag(const QString& flag) {
    return flag.startsWith(QLatin1String("http://")) || flag.startsWith(QLatin1String("https://"));
}

}  // namespace

QString flagKindName(const QString& flag) {
    if (flag.isEmpty()) {
        return QStringLiteral("none");
    }
    if (networkFlag(flag)) {
        return QStringLiteral("network");
    }
    return flag.contains(QLatin1Char('/')) ? QStringLiteral("asset") : QStringLiteral("text");
}

QUrl flagSource(const QString& flag) {
    const QString kind = flagKindName(flag);
    if (kind == QLatin1String("network")) {
        return QUrl(flag);
    }
    if (kind == QLatin1String("asset")) {
        // The bundle's files live in the module's resources.
        return QUrl(QStringLiteral("qrc:/qt/qml/Halvane/Ui/") + (flag.startsWith(QLatin1Char('/')) ? flag.mid(1) : flag));
    }
    return {};
}

}  // namespace halvane::ui
