// Parameter arrays and coefficient tables of the setup record.
//
// Both keep the bounds they were created or loaded with, because a set-up
// file stores every array with its own element counts and lower bounds and
// writes them back as they were. Index arguments are the record's own
// indexes (section numbers, coefficient positions), not offsets.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zent {

// One second-order section: [0] unused, [1] b2, [2] b1, [3] b0, [4] a2, [5] a1.
// a0 = 1 is implied; a1 and a2 carry the sign of the denominator polynomial.
using CoefSet = std::array<double, 6>;

inline constexpr CoefSet kPassThrough{0.0, 0.0, 0.0, 1.0, 0.0, 0.0};

enum CoefIndex : int { kB2 = 1, kB1 = 2, kB0 = 3, kA2 = 4, kA1 = 5 };

// One-dimensional array of Doubles with an explicit lower bound.
struct ParamArray {
    std::int32_t lower = 0;
    std::vector<double> values;

    ParamArray() = default;
    ParamArray(std::int32_t lower_bound, std::size_t count, double fill = 0.0)
        : lower(lower_bound), values(count, fill) {}

    [[nodiscard]] std::int32_t upper() const {
        return lower + static_cast<std::int32_t>(values.size()) - 1;
    }
    [[nodiscard]] bool covers(std::int32_t first, std::int32_t last) const {
        return first >= lower && last <= upper();
    }
    [[nodiscard]] double operator[](std::int32_t i) const {
        return values.at(static_cast<std::size_t>(i - lower));
    }
    double& operator[](std::int32_t i) {
        return values.at(static_cast<std::size_t>(i - lower));
    }
    bool operator==(const ParamArray&) const = default;
};

// Two-dimensional table of Doubles: first index = section, second index =
// coefficient position. Stored with the first index varying fastest, which is
// also the element order of a set-up file.
struct CoefTable {
    std::int32_t row_lower = 0;
    std::int32_t row_count = 0;
    std::int32_t col_lower = 0;
    std::int32_t col_count = 0;
    std::vector<double> values;

    CoefTable() = default;
    // A table whose used sections first..last hold the pass-through set.
    // rows and cols are element counts with lower bound 0.
    static CoefTable pass_through(std::int32_t rows, std::int32_t first, std::int32_t last);

    [[nodiscard]] bool covers(std::int32_t first_row, std::int32_t last_row) const {
        return first_row >= row_lower && last_row < row_lower + row_count &&
               col_lower <= 1 && col_lower + col_count > 5;
    }
    [[nodiscard]] double at(std::int32_t row, std::int32_t col) const {
        return values.at(offset(row, col));
    }
    double& at(std::int32_t row, std::int32_t col) { return values.at(offset(row, col)); }

    // Positions 1..5 of a row; position 0 of the result is 0.
    [[nodiscard]] CoefSet section(std::int32_t row) const;
    // Writes positions 1..5 of a row; position 0 is left as it is.
    void set_section(std::int32_t row, const CoefSet& set);

    bool operator==(const CoefTable&) const = default;

private:
    [[nodiscard]] std::size_t offset(std::int32_t row, std::int32_t col) const;
};

}  // namespace zent
