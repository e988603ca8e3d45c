#pragma once

#include <QObject>
#include <QPointF>
#include <QVariantList>
#include <QVariantMap>

namespace halvane::host {

class PluginRegistrar;

// Screen information for the user interface, which centres its window with it. Positions and
// sizes are in Qt's device-independent pixels.
class ScreenPlugin final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE QPointF cursorScreenPoint() const;
    // {visiblePosition: QPointF, visibleSize: QSizeF, scaleFactor: double}; empty without a display.
    Q_INVOKABLE QVariantMap primaryDisplay() const;
    Q_INVOKABLE QVariantList allDisplays() const;
};

void RegisterScreenPlugin(const PluginRegistrar& registrar);

}  // namespace halvane::host
