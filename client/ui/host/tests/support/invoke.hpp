#pragma once

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QMetaType>

namespace halvane::host::testing {

// Calls a plug-in method by name, as the user interface does, and returns its result.
template <typename Result>
Result Call(QObject& plugin, const char* method, QGenericArgument first = QGenericArgument(),
            QGenericArgument second = QGenericArgument()) {
    Result result{};
    const bool found = QMetaObject::invokeMethod(&plugin, method, Qt::DirectConnection,
                                                 QReturnArgument<Result>(QMetaType::fromType<Result>().name(), result),
                                                 first, second);
    EXPECT_TRUE(found) << "no method " << method << " with these argument types";
    return result;
}

}  // namespace halvane::host::testing
