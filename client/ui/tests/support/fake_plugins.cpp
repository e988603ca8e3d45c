/*
 * Formats each recorded call of the fake window plug-in, pinning how numbers print so that tests
 * can compare exact strings.
 */
#include "fake_plugins.hpp"

namespace halvane::ui::testing {

void FakeWindowPlugin::setTitleBarStyle(const QString& style, bool windowButtonVisibility) {
    record(QStringLiteral("setTitleBarStyle(%1, %2)").arg(style).arg(windowButtonVisibility));
}

void FakeWindowPlugin::setSize(const QSizeF& size) {
    // Up to 16 significant digits keep fractional sizes exact, so 800.5 prints as "800.5";
    // setPosition instead always shows one decimal, so 10 becomes "10.0".
    record(QStringLiteral("setSize(%1, %2)").arg(size.width(), 0, 'g', 16).arg(size.height(), 0, 'g', 16));
}

void FakeWindowPlugin::setPosition(const QPointF& position) {
    record(QStringLiteral("setPosition(%1, %2)").arg(position.x(), 0, 'f', 1).arg(position.y(), 0, 'f', 1));
}

void FakeWindowPlugin::setBackgroundColor(const QColor& color) {
    record(QStringLiteral("setBackgroundColor(%1)").arg(color.name(QColor::HexArgb)));
}

void FakeWindowPlugin::setMinimumSize(const QSizeF& size) {
    record(QStringLiteral("setMinimumSize(%1, %2)").arg(size.width()).arg(size.height()));
}

}  // namespace halvane::ui::testing
