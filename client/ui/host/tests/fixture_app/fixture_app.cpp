// A stand-in for the user interface: exports the entry point that the host runs, draws one page
// with Chinese text and records what it was handed, so that tests can check the host from outside.
//
// Environment:
//   HALVANE_FIXTURE_RECORD        file that receives the record as JSON (rewritten on each change)
//   HALVANE_FIXTURE_ENTRY_RESULT  what the entry point returns (default 0)
//   HALVANE_FIXTURE_CLOSE_WHEN_SHOWN  "1": close the window through the window plug-in once it has
//                                 been shown and has drawn a frame on screen

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <atomic>

#include "halvane_ui_engine.h"

namespace {

using halvane::ui_engine::EntryContext;

// Keeps every recorded value in one JSON object and rewrites the whole file after each Set, so the
// file holds everything recorded up to the moment the process ended. With an empty path the record
// is kept in memory only.
class Recorder {
public:
    explicit Recorder(QString path) : path_(std::move(path)) {}

    void Set(const QString& key, const QJsonValue& value) {
        record_[key] = value;
        if (path_.isEmpty()) {
            return;
        }
        QFile file(path_);
        // Truncate makes each write replace the file with the full record. If the open fails, that
        // write is dropped, but the value is still in the in-memory record and goes out with the
        // next Set.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(QJsonDocument(record_).toJson());
        }
    }

private:
    QString path_;
    QJsonObject record_;
};

QJsonArray Rect(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

// Minimized is tested first, so a window that is both minimized and maximized reports "minimized".
// A window with none of the three flags reports "normal".
QString StateName(Qt::WindowStates states) {
    if (states.testFlag(Qt::WindowMinimized)) return QStringLiteral("minimized");
    if (states.testFlag(Qt::WindowMaximized)) return QStringLiteral("maximized");
    if (states.testFlag(Qt::WindowFullScreen)) return QStringLiteral("fullscreen");
    return QStringLiteral("normal");
}

// Runs before the entry result is looked at, so a run whose entry point is told to fail still
// leaves a record behind.
void RecordEntry(Recorder& recorder, const EntryContext& context) {
    QJsonArray arguments;
    for (int i = 0; i < context.argc; ++i) {
        arguments.append(QString::fromUtf8(context.argv[i]));
    }
    recorder.Set(QStringLiteral("abi"), context.abi_version);
    recorder.Set(QStringLiteral("arguments"), arguments);
    // Reads the slot just past the last argument; the host test expects the host to end the array
    // with a null pointer.
    recorder.Set(QStringLiteral("argvTerminated"), context.argv[context.argc] == nullptr);

    // Dynamic properties keep the order in which they were set.
    QJsonArray plugins;
    // Properties that do not hold a QObject, such as the version map, come out as null and are
    // skipped. Each plug-in is listed as a pair of its property name and its class name.
    for (const QByteArray& name : context.engine->dynamicPropertyNames()) {
        auto* plugin = context.engine->property(name.constData()).value<QObject*>();
        if (plugin != nullptr) {
            plugins.append(QJsonArray{QString::fromLatin1(name), QString::fromLatin1(plugin->metaObject()->className())});
        }
    }
    recorder.Set(QStringLiteral("plugins"), plugins);
    recorder.Set(QStringLiteral("version"),
                 QJsonObject::fromVariantMap(
                     context.engine->property(halvane::ui_engine::kVersionProperty).toMap()));

    QQuickWindow& window = *context.window;
    QJsonArray icon_sizes;
    // Only widths are recorded, one per icon size; the host test expects 16, 32, 64, 128 and 256.
    for (const QSize& size : window.icon().availableSizes()) {
        icon_sizes.append(size.width());
    }
    recorder.Set(QStringLiteral("iconSizes"), icon_sizes);
    recorder.Set(QStringLiteral("title"), window.title());
    recorder.Set(QStringLiteral("visibleAtEntry"), window.isVisible());
    recorder.Set(QStringLiteral("geometryAtEntry"), Rect(window.geometry()));
    recorder.Set(QStringLiteral("devicePixelRatio"), window.devicePixelRatio());
    recorder.Set(QStringLiteral("layoutDirection"), QGuiApplication::layoutDirection() == Qt::RightToLeft
                                                        ? QStringLiteral("rtl")
                                                        : QStringLiteral("ltr"));
}

// Builds the page from inline QML. The URL names the component for error messages. A failed create
// returns false, and the entry point then returns 1.
bool BuildPage(const EntryContext& context) {
    QQmlComponent component(context.engine);
    component.setData(R"(
        import QtQuick
        Rectangle {
            anchors.fill: parent
            color: "white"
            Text {
                x: 40; y: 40
                text: "中文显示测试"
                font.pixelSize: 64
                color: "black"
            }
        }
    )", QUrl(QStringLiteral("qrc:/fixture/Page.qml")));
    auto* page = qobject_cast<QQuickItem*>(component.create());
    if (page == nullptr) {
        return false;
    }
    // Parenting the page to the content item lets anchors.fill: parent make it cover the whole
    // window.
    page->setParentItem(context.window->contentItem());
    return true;
}

void WatchShowing(Recorder& recorder, QQuickWindow& window, QObject* window_plugin, bool close_when_shown) {
    // Static, so the one counter is shared by every call. afterRendering can be emitted on the
    // render thread, hence the direct connection and the atomic.
    static std::atomic<int> frames{0};
    QObject::connect(&window, &QQuickWindow::afterRendering, &window, [] { ++frames; }, Qt::DirectConnection);
    // The frame count is captured at the moment the window becomes visible. A count of at least 1
    // shows that the host drew before it showed the window.
    QObject::connect(&window, &QWindow::visibleChanged, &window, [&recorder, &window](bool visible) {
        if (visible) {
            recorder.Set(QStringLiteral("framesBeforeShow"), frames.load());
            recorder.Set(QStringLiteral("shownState"), StateName(window.windowStates()));
        }
    });
    if (!close_when_shown) {
        return;
    }
    // The window plug-in is the context object, so the connection goes away with the plug-in. The
    // close is queued so that it runs after frameSwapped has returned, not inside it.
    QObject::connect(&window, &QQuickWindow::frameSwapped, window_plugin, [window_plugin, &window] {
        if (window.isVisible()) {
            QMetaObject::invokeMethod(window_plugin, "close", Qt::QueuedConnection);
        }
    });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int halvane_app_entry(const EntryContext* context) {
    // Static, so it outlives this call; the lambdas that WatchShowing connects keep a reference to
    // it.
    static Recorder recorder(qEnvironmentVariable("HALVANE_FIXTURE_RECORD"));
    RecordEntry(recorder, *context);
    // Unset or non-numeric values read as 0, so by default the entry point goes on and succeeds.
    const int result = qEnvironmentVariableIntValue("HALVANE_FIXTURE_ENTRY_RESULT");
    if (result != 0) {
        return result;
    }
    if (!BuildPage(*context)) {
        return 1;
    }
    auto* window_plugin = context->engine->property(halvane::ui_engine::kWindowPlugin).value<QObject*>();
    WatchShowing(recorder, *context->window, window_plugin,
                 qEnvironmentVariable("HALVANE_FIXTURE_CLOSE_WHEN_SHOWN") == QLatin1String("1"));
    return 0;
}
