/*
 * Overloads PrintTo, which GoogleTest uses for these types, so failing assertions show Qt strings
 * and byte arrays as quoted text, and lists show one quoted item per line.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

// Lets GoogleTest print Qt texts readably in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << '"' << bytes.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << "{\n";
    for (const QString& text : texts) {
        *out << "  \"" << text.toStdString() << "\"\n";
    }
    *out << '}';
}
