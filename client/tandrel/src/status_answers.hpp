#pragma once

#include "server/response.hpp"

#include <string>
#include <string_view>

namespace halvane::tandrel {

// One worker's /status answers. The UI asks every second and, between two asks, the engine's text
// is usually the same (no bytes moved, the same second of uptime), so the envelope built from the
// last text is kept and rebuilt only when the text differs.
class StatusAnswers {
public:
    server::Response for_engine_text(std::string_view text);

private:
    std::string last_text_;
    std::string last_body_;
};

}  // namespace halvane::tandrel
