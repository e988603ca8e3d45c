#pragma once

#include <QByteArray>
#include <QString>
#include <expected>

namespace halvane::ui {

// Decodes an HTTP answer body as text: UTF-8 for "application/json" without a charset parameter,
// else the named charset when it is UTF-8, ISO-8859-1 or US-ASCII (any registered name or alias),
// else ISO-8859-1. Strict: bytes invalid in the chosen charset fail with a description.
std::expected<QString, QString> decodeBody(const QByteArray& body, const QByteArray& contentType);

}  // namespace halvane::ui
