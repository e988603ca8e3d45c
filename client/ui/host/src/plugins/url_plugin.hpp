#pragma once

#include <QObject>
#include <QString>

namespace halvane::host {

class PluginRegistrar;

// Opens web addresses in the desktop's default browser. Only web and mail addresses are opened:
// the user interface hands on addresses that come from the web API, and any other scheme could
// start a program or open a local file.
class UrlPlugin final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether the address is one that launch() opens: an http or https address with a host, or a
    // mailto address with a recipient.
    Q_INVOKABLE bool canLaunch(const QString& url) const;
    // Opens the address; false when it is not one that canLaunch() accepts or the desktop
    // cannot open it.
    Q_INVOKABLE bool launch(const QString& url) const;
};

void RegisterUrlPlugin(const PluginRegistrar& registrar);

}  // namespace halvane::host
