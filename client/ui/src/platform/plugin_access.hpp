#pragma once

#include <QMetaObject>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <expected>

class QQmlEngine;

namespace halvane::ui {

// A plug-in object that the host set on the engine, called by method name. The user interface
// starts without any plug-in, so every call says whether it could be made.
class Plugin {
public:
    // The plug-in stored under `name` (see halvane_ui_engine.h), or a failure naming it.
    static std::expected<Plugin, QString> find(const QQmlEngine& engine, const char* name);

    explicit Plugin(QObject* object) : object_(object) {}

    template <typename... Args>
    std::expected<void, QString> call(const char* method, Args... args) const {
        if (!object_ || !QMetaObject::invokeMethod(object_, method, Qt::DirectConnection, args...)) {
            return std::unexpected(failure(method));
        }
        return {};
    }

    template <typename Result, typename... Args>
    std::expected<Result, QString> get(const char* method, Args... args) const {
        Result result{};
        if (!object_ || !QMetaObject::invokeMethod(object_, method, Qt::DirectConnection,
                                                   QReturnArgument<Result>(QMetaType::fromType<Result>().name(), result),
                                                   args...)) {
            return std::unexpected(failure(method));
        }
        return result;
    }

private:
    QString failure(const char* method) const;

    QPointer<QObject> object_;
};

// Names of the three plug-ins on the engine.
inline constexpr const char* kScreenPluginName = "halvane.plugin.screen";
inline constexpr const char* kUrlPluginName = "halvane.plugin.url";
inline constexpr const char* kWindowPluginName = "halvane.plugin.window";

}  // namespace halvane::ui
