#include "settings/bounded_text_buffer.hpp"

#include <algorithm>

namespace halvane::ui {

void BoundedTextBuffer::restart() {
    text_.clear();
    handedBytes_ = 0;
    passedBound_ = false;
}

std::streamsize BoundedTextBuffer::xsputn(const char* text, std::streamsize count) {
    const auto length = static_cast<std::size_t>(count);
    handedBytes_ += length;
    peakBytes_ = std::max(peakBytes_, handedBytes_);
    // Once a write was refused the text misses a piece: a later one that fits must not be kept either.
    if (passedBound_ || length > maxBytes_ - text_.size()) {
        passedBound_ = true;
        return 0;
    }
    text_.append(text, length);
    return count;
}

BoundedTextBuffer::int_type BoundedTextBuffer::overflow(int_type character) {
    if (traits_type::eq_int_type(character, traits_type::eof())) {
        return traits_type::not_eof(character);
    }
    const char one = traits_type::to_char_type(character);
    return xsputn(&one, 1) == 1 ? character : traits_type::eof();
}

}  // namespace halvane::ui
