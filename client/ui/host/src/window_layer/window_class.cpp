/*
 * Keeps the application icon in a function-local optional whose presence is what "registered"
 * means. Register loads the icon from resources in each listed size, Unregister empties it, and
 * ApplyTo sets it on a window along with the arrow cursor.
 */
#include "window_layer/window_class.hpp"

#include <QCursor>
#include <QIcon>
#include <QString>
#include <QWindow>
#include <optional>

namespace halvane::host {

namespace {

// The sizes of the application icon that the host carries in its resources.
constexpr int kIconSizes[] = {16, 32, 64, 128, 256};

std::optional<QIcon>& ClassIcon() {
    static std::optional<QIcon> icon;
    return icon;
}

QIcon LoadApplicationIcon() {
    QIcon icon;
    for (const int size : kIconSizes) {
        icon.addFile(QStringLiteral(":/halvane/icons/halvane_%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace

bool WindowClassRegistry::registered() { return ClassIcon().has_value(); }

void WindowClassRegistry::Register() { ClassIcon() = LoadApplicationIcon(); }

void WindowClassRegistry::Unregister() { ClassIcon().reset(); }

void WindowClassRegistry::ApplyTo(QWindow& window) {
    // value_or gives an empty icon when the class is not registered.
    window.setIcon(ClassIcon().value_or(QIcon()));
    window.setCursor(Qt::ArrowCursor);
}

}  // namespace halvane::host
