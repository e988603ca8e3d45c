#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

namespace halvane::ui {

// A stream buffer that keeps at most `maxBytes` of text. The first write that would pass the bound
// is refused whole and so is every write after it; the refusal makes the stream over the buffer go
// bad, and a bad stream hands over nothing more. A serialiser writing a value whose text would be
// many times the bound therefore builds no more than the bound and one of its writes.
class BoundedTextBuffer final : public std::streambuf {
public:
    explicit BoundedTextBuffer(std::size_t maxBytes) : maxBytes_(maxBytes) {}

    const std::string& text() const { return text_; }
    bool passedBound() const { return passedBound_; }
    // Empties the buffer for another attempt; give it a fresh stream, as the old one has gone bad.
    void restart();
    // The most text handed over in one attempt, refused writes included: what a writer built.
    std::size_t peakBytes() const { return peakBytes_; }

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int_type overflow(int_type character) override;

private:
    std::string text_;
    std::size_t maxBytes_;
    std::size_t handedBytes_ = 0;
    std::size_t peakBytes_ = 0;
    bool passedBound_ = false;
};

}  // namespace halvane::ui
