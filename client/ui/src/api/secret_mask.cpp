#include "api/secret_mask.hpp"

#include <QRegularExpression>

namespace halvane::ui {

QString maskSecrets(const QString& text) {
    // A member name, the colon and one scalar value: a JSON text (with its escapes) or a bare
    // number or literal. Working on the text rather than a parsed tree masks bodies that are not
    // valid JSON as well.
    static const QRegularExpression member(
        QStringLiteral(R"re(("(?:password|token)"\s*:\s*)(?:"(?:[^"\\]|\\.)*"|[^\s,}\]]+))re"));
    QString masked = text;
    masked.replace(member, QStringLiteral("\\1\"***\""));
    return masked;
}

}  // namespace halvane::ui
