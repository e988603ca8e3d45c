/*
 * Checks addresses against a short list of schemes before the desktop opens them. Strict parsing
 * makes a malformed address invalid instead of repaired, so it is refused.
 */
#include "plugins/url_plugin.hpp"

#include <QDesktopServices>
#include <QUrl>

#include "ui_engine/plugin_registrar.hpp"

namespace halvane::host {

namespace {

bool IsLaunchable(const QUrl& url) {
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // A web address needs a host and a mail address a recipient; any other scheme is refused
        // below.
        return !url.host().isEmpty();
    }
    if (scheme == QLatin1String("mailto")) {
        return !url.path().isEmpty();
    }
    return false;
}

}  // namespace

bool UrlPlugin::canLaunch(const QString& url) const { return IsLaunchable(QUrl(url, QUrl::StrictMode)); }

bool UrlPlugin::launch(const QString& url) const {
    const QUrl parsed(url, QUrl::StrictMode);
    // The check runs first, so openUrl is never reached for a refused address.
    return IsLaunchable(parsed) && QDesktopServices::openUrl(parsed);
}

void RegisterUrlPlugin(const PluginRegistrar& registrar) { registrar.Register(new UrlPlugin()); }

}  // namespace halvane::host
