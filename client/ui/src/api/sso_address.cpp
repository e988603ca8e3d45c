/*
 * Builds the address of the single-sign-on page from an API answer. signOnObject picks the object
 * that holds the fields, and textMember reads each field as text. singleSignOnAddress then makes
 * the url absolute and appends the token as a percent-encoded query parameter.
 */
#include "api/sso_address.hpp"

#include <QUrl>

namespace halvane::ui {

namespace {

// A member as text (see jsonTextForm); none when absent or null.
std::optional<QString> textMember(const Json& object, const char* name) {
    const auto member = object.find(name);
    if (member == object.end() || member->is_null()) {
        return std::nullopt;
    }
    return jsonTextForm(*member);
}

// Returns the nested "data" object when there is one, else the answer itself. An answer that is
// not an object gives null, so an array or a text answer yields no address.
const Json* signOnObject(const Json& data) {
    if (!data.is_object()) {
        return nullptr;
    }
    const auto inner = data.find("data");
    return inner != data.end() && inner->is_object() ? &*inner : &data;
}

}  // namespace

QString uriComponent(const QString& text) {
    // Besides the letters, digits and - _ . ~ that toPercentEncoding keeps, ! * ' ( ) also stay as
    // they are; for example "a b" becomes "a%20b".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

std::optional<QString> singleSignOnAddress(const ApiResponse& answer, const QString& webBaseUrl) {
    if (!answer.ok || !answer.data) {
        return std::nullopt;
    }
    const Json* object = signOnObject(*answer.data);
    if (!object) {
        return std::nullopt;
    }
    const std::optional<QString> url = textMember(*object, "url");
    if (!url || url->isEmpty()) {
        return std::nullopt;
    }
    QString address = *url;
    if (!address.startsWith(QLatin1String("http://")) && !address.startsWith(QLatin1String("https://"))) {
        address = webBaseUrl + (address.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + address;
    }
    const QString token = textMember(*object, "token").value_or(QString());
    if (!token.isEmpty()) {
        // An address that already carries a query gets "&token=", any other gets "?token=".
        address += (address.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) +
                   QStringLiteral("token=") + uriComponent(token);
    }
    return address;
}

}  // namespace halvane::ui
