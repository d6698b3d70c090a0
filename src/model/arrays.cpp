/*
 * Bounds-checked access to CoefTable: offset maps a record index pair to a place in the
 * column-major vector, and every other member goes through at. Any index outside the stored bounds
 * therefore throws std::out_of_range.
 */
#include "model/arrays.h"

#include <stdexcept>

namespace zent {

CoefTable CoefTable::pass_through(std::int32_t rows, std::int32_t first, std::int32_t last) {
    CoefTable t;
    t.row_lower = 0;
    t.row_count = rows;
    t.col_lower = 0;
    t.col_count = 6;
    t.values.assign(static_cast<std::size_t>(rows) * 6, 0.0);
    // Rows outside first..last stay all zero; rows inside get only b0 = 1.
    for (std::int32_t r = first; r <= last; ++r) t.at(r, kB0) = 1.0;
    return t;
}

std::size_t CoefTable::offset(std::int32_t row, std::int32_t col) const {
    const std::int32_t r = row - row_lower;
    const std::int32_t c = col - col_lower;
    if (r < 0 || r >= row_count || c < 0 || c >= col_count)
        throw std::out_of_range("coefficient table index out of range");
    // Rows vary fastest: with both lower bounds 0 and 10 rows, (2, 3) is element 3*10+2 = 32.
    return static_cast<std::size_t>(c) * static_cast<std::size_t>(row_count) +
           static_cast<std::size_t>(r);
}

CoefSet CoefTable::section(std::int32_t row) const {
    CoefSet s{};
    for (int i = 1; i <= 5; ++i) s[i] = at(row, i);
    return s;
}

void CoefTable::set_section(std::int32_t row, const CoefSet& set) {
    for (int i = 1; i <= 5; ++i) at(row, i) = set[i];
}

}  // namespace zent
