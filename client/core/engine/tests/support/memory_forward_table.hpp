#pragma once

#include "route/forward_table.hpp"

#include <optional>
#include <vector>

namespace halvane::engine::test {

// An in-memory routing table for the tests of the host-route logic. Rows keep their order, adds go
// to the end, and a remove takes out the first row equal to the one given. Reads, adds and removes
// can be made to fail; every add and remove that was asked for is recorded, refused ones too.
class MemoryForwardTable final : public ForwardTable {
public:
    explicit MemoryForwardTable(std::vector<ForwardRow> rows = {}) : rows_(std::move(rows)) {}

    void fail_reads(ForwardTableReadError error) { read_error_ = error; }
    void fail_adds(std::uint32_t code) { add_error_ = code; }
    void fail_removes(std::uint32_t code) { remove_error_ = code; }

    [[nodiscard]] const std::vector<ForwardRow>& rows() const { return rows_; }
    [[nodiscard]] const std::vector<ForwardRow>& adds() const { return adds_; }
    [[nodiscard]] const std::vector<ForwardRow>& removes() const { return removes_; }

    std::expected<std::vector<ForwardRow>, ForwardTableReadError> read() override;
    std::expected<void, std::uint32_t> add(const ForwardRow& row) override;
    std::expected<void, std::uint32_t> remove(const ForwardRow& row) override;

private:
    std::vector<ForwardRow> rows_;
    std::vector<ForwardRow> adds_;
    std::vector<ForwardRow> removes_;
    std::optional<ForwardTableReadError> read_error_;
    std::optional<std::uint32_t> add_error_;
    std::optional<std::uint32_t> remove_error_;
};

}  // namespace halvane::engine::test
