/*
 * Serves /status answers from a cached envelope, rebuilt only when the cache is empty or the
 * engine text has changed.
 */
#include "status_answers.hpp"

#include "envelope.hpp"

namespace halvane::tandrel {

server::Response StatusAnswers::for_engine_text(std::string_view text)
{
    if (last_body_.empty() || text != last_text_) {
        last_body_ = write_api_response(read_ok_status(text)).body;
        last_text_ = text;
    }
    return server::json_answer(last_body_);
}

}  // namespace halvane::tandrel
