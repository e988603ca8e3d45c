#pragma once

#include <QCoroTask>

#include "models/api_failure.hpp"

namespace halvane::ui {

// Lets a pending API operation run on without anyone waiting for it. A failure becomes the debug
// line "unawaitedApi error: " and its text; the result is read by nobody.
void unawaitedApi(QCoro::Task<ApiResult> operation);

}  // namespace halvane::ui
