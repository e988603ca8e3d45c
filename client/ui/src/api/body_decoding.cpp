/*
 * Picks a charset from an answer's Content-Type and decodes the body with it. parseMediaType
 * splits the header into its lower-case type and its charset parameter, chooseCharset maps these
 * onto UTF-8, Latin-1 or ASCII, and decodeBody checks and converts the bytes, failing on a byte
 * that the chosen charset does not allow.
 */
#include "api/body_decoding.hpp"

#include <QList>
#include <QStringDecoder>
#include <optional>

namespace halvane::ui {

namespace {

enum class Charset { Utf8, Latin1, Ascii };

// The registered names and aliases of the three charsets we read.
std::optional<Charset> charsetByName(const QByteArray& name) {
    static const QList<QByteArray> utf8 = {"utf-8", "csutf8"};
    static const QList<QByteArray> latin1 = {"iso-8859-1", "iso_8859-1:1987", "iso-ir-100", "iso_8859-1",
                                             "latin1", "l1", "ibm819", "cp819", "csisolatin1"};
    static const QList<QByteArray> ascii = {"us-ascii", "iso-ir-6", "ansi_x3.4-1968", "ansi_x3.4-1986",
                                            "iso_646.irv:1991", "iso646-us", "us", "ibm367", "cp367",
                                            "csascii", "ascii"};
    // Charset names are case-insensitive, so "UTF-8" and "utf-8" both match.
    const QByteArray lower = name.toLower();
    if (utf8.contains(lower)) {
        return Charset::Utf8;
    }
    if (latin1.contains(lower)) {
        return Charset::Latin1;
    }
    if (ascii.contains(lower)) {
        return Charset::Ascii;
    }
    return std::nullopt;
}

struct MediaType {
    QByteArray essence;                   // "type/subtype", lower case
    std::optional<QByteArray> charset;    // the charset parameter, unquoted
};

// For application/JSON; charset="UTF-8" this gives the essence "application/json" and the charset
// UTF-8; other parameters are skipped, and a later charset parameter overrides an earlier one.
MediaType parseMediaType(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    MediaType media{parts.value(0).trimmed().toLower(), std::nullopt};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset") {
            continue;
        }
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            value = value.mid(1, value.size() - 2);
        }
        media.charset = value;
    }
    return media;
}

// A named charset outside the three lists falls back to Latin-1, e.g. windows-1252; without a
// charset only application/json reads as UTF-8, and an empty header reads as Latin-1.
Charset chooseCharset(const MediaType& media) {
    if (media.charset) {
        return charsetByName(*media.charset).value_or(Charset::Latin1);
    }
    return media.essence == "application/json" ? Charset::Utf8 : Charset::Latin1;
}

}  // namespace

std::expected<QString, QString> decodeBody(const QByteArray& body, const QByteArray& contentType) {
    switch (chooseCharset(parseMediaType(contentType))) {
    case Charset::Latin1:
        return QString::fromLatin1(body);
    case Charset::Ascii:
        // Any byte above 0x7f fails, e.g. byte 0xE9 at offset 3 gives "Invalid value in input: 233
        // (at offset 3)".
        for (qsizetype i = 0; i < body.size(); ++i) {
            if (static_cast<unsigned char>(body[i]) > 0x7f) {
                return std::unexpected(QStringLiteral("Invalid value in input: %1 (at offset %2)")
                                           .arg(static_cast<unsigned char>(body[i]))
                                           .arg(i));
            }
        }
        return QString::fromLatin1(body);
    case Charset::Utf8: {
        // hasError reports any invalid sequence in the body, so malformed input fails instead of
        // being passed on with replacement characters.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(body);
        if (decoder.hasError()) {
            return std::unexpected(QStringLiteral("Invalid UTF-8 byte sequence in the answer body"));
        }
        return text;
    }
    }
    return std::unexpected(QStringLiteral("unknown charset"));
}

}  // namespace halvane::ui
