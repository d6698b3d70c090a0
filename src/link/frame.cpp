/*
 * Builds the byte frames the PC sends to an amplifier. A compile-time table gives each command row
 * 1..106 its code, its frame length and whether the sender waits for a reply. Each builder looks
 * up its row or takes the code directly, fills in length, address and code, places the payload,
 * and finishes with put_checksum. device_address turns the address text into the two address bytes
 * the builders take. The checksum must be written last because it sums every byte before it.
 */
#include "link/frame.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "model/numbers.h"

namespace zent::link {

namespace {

// Fills the table during compilation; row 0 is not listed and keeps its default of code 0, length
// 0 and no wait.
constexpr CommandTable make_table() {
    CommandTable t{};
    // row, code, length, wait
    constexpr struct {
        int row;
        std::uint8_t code, length;
        bool wait;
    } rows[] = {
        {1, 1, 5, true},      {2, 16, 5, true},     {3, 17, 5, true},     {4, 18, 5, true},
        {5, 19, 5, true},     {6, 20, 5, true},     {7, 21, 5, true},     {8, 22, 5, true},
        {9, 23, 5, true},     {10, 25, 5, true},    {11, 26, 5, true},    {12, 27, 7, true},
        {13, 28, 7, true},    {14, 29, 5, false},   {15, 30, 6, true},    {16, 32, 6, true},
        {17, 33, 5, true},    {18, 34, 5, true},    {19, 35, 5, true},    {20, 36, 5, true},
        {21, 37, 5, true},    {22, 38, 5, true},    {23, 39, 5, true},    {24, 48, 12, true},
        {25, 49, 11, true},   {26, 50, 11, true},   {27, 51, 11, true},   {28, 52, 11, true},
        {29, 53, 11, true},   {30, 54, 11, true},   {31, 55, 11, true},   {32, 56, 11, true},
        {33, 57, 6, true},    {34, 60, 27, true},   {35, 61, 28, true},   {36, 62, 6, true},
        {37, 63, 9, true},    {38, 64, 6, true},    {39, 65, 13, true},   {40, 66, 5, false},
        {41, 67, 7, true},    {42, 68, 5, false},   {43, 69, 11, true},   {44, 70, 12, true},
        {45, 71, 19, true},   {46, 72, 20, true},   {47, 73, 5, false},   {48, 74, 5, false},
        {49, 75, 6, true},    {50, 91, 8, false},   {51, 100, 8, false},  {52, 102, 8, false},
        {53, 112, 7, true},   {54, 113, 6, true},   {55, 114, 6, true},   {56, 115, 7, false},
        {57, 116, 6, false},  {58, 117, 6, false},  {59, 118, 6, true},   {60, 119, 6, false},
        {61, 120, 6, false},  {62, 121, 6, false},  {63, 122, 7, false},  {64, 123, 7, false},
        {65, 132, 7, true},   {66, 133, 7, true},   {67, 135, 6, true},   {68, 136, 7, true},
        {69, 196, 5, false},  {70, 197, 5, false},  {71, 198, 25, true},  {72, 200, 5, false},
        {73, 201, 25, true},  {74, 202, 5, false},  {75, 203, 26, true},  {76, 204, 5, false},
        {77, 205, 22, true},  {78, 206, 5, false},  {79, 207, 26, true},  {80, 208, 5, false},
        {81, 209, 22, true},  {82, 210, 5, false},  {83, 211, 21, true},  {84, 212, 5, false},
        {85, 213, 31, true},  {86, 218, 5, false},  {87, 219, 40, true},  {88, 241, 6, true},
        {89, 242, 8, false},  {90, 243, 11, true},  {91, 244, 9, false},  {92, 245, 32, true},
        {93, 247, 6, false},  {94, 248, 32, false}, {95, 86, 7, false},   {96, 87, 34, true},
        {97, 88, 6, false},   {98, 89, 14, true},   {99, 59, 36, true},   {100, 90, 6, true},
        {101, 194, 7, false}, {102, 195, 23, true}, {103, 214, 5, false}, {104, 215, 33, true},
        {105, 216, 6, false}, {106, 217, 11, true},
    };
    // Each entry goes to the index given by its row number, not by its position in the list, so
    // the order of the list does not matter.
    for (const auto& r : rows) t[static_cast<std::size_t>(r.row)] = CommandRow{r.code, r.length, r.wait};
    return t;
}

// Built once at compile time; InitCommandTable hands out a reference to this single instance.
constexpr CommandTable kTable = make_table();

// The bounds check also refuses row 0, whose zero entry would otherwise pass as a command. For
// example, row 107 throws instead of reading past the array.
const CommandRow& row_of(const CommandTable& table, int row) {
    if (row < 1 || row > kCommandRows) throw std::out_of_range("command row " + std::to_string(row) + " outside 1..106");
    return table[static_cast<std::size_t>(row)];
}

}  // namespace

const CommandTable& InitCommandTable() { return kTable; }

DeviceAddress device_address(std::string_view DevAdr) {
    // Example: "300.5x" gives 300.5, which rounds half to even to 300, so the low byte is 44 and
    // the high byte is 1. "2.5" rounds to 2.
    const double v = round_half_even(leading_number(DevAdr));
    // Addresses are 0..99 in practice; anything else wraps byte by byte
    // rather than overflowing.
    const double wrapped = std::isfinite(v) ? std::fmod(v, 65536.0) : 0.0;
    // A NaN or infinite value was already replaced by 0, so the cast is defined.
    auto value = static_cast<std::int64_t>(wrapped);
    // fmod keeps the sign of its input, so a negative value is shifted into 0..65535. For example,
    // -1 becomes 65535, which gives low 255 and high 255.
    if (value < 0) value += 65536;
    return DeviceAddress{static_cast<std::uint8_t>(value % 256), static_cast<std::uint8_t>((value / 256) % 256)};
}

std::uint8_t checksum(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (const auto b : bytes) sum += b;
    // Masking keeps the sum modulo 256. For example, 5+1+0+200 = 206 gives 0xCE.
    return static_cast<std::uint8_t>(sum & 0xFF);
}

void put_checksum(Bytes& frame) {
    if (frame.empty()) return;
    // The sum skips the last byte, so whatever it held before is simply overwritten.
    frame.back() = checksum(std::span(frame).first(frame.size() - 1));
}

// Example: row 72 (code 200) at address 1 gives 05 01 00 C8 CE.
Bytes request_frame(const CommandTable& table, int row, DeviceAddress address) {
    const auto& r = row_of(table, row);
    if (r.length != 5) throw std::out_of_range("command row " + std::to_string(row) + " is not a request");
    // The high address byte is always 0 here, whatever address.high holds. The fifth byte is a
    // placeholder that put_checksum overwrites.
    Bytes f{5, address.low, 0, r.code, 0};
    put_checksum(f);
    return f;
}

Bytes command_frame(const CommandTable& table, int row, DeviceAddress address, std::uint8_t p1, std::uint8_t p2,
                    std::uint8_t p3) {
    const auto& r = row_of(table, row);
    if (r.length < 5 || r.length > 30)
        throw std::out_of_range("command row " + std::to_string(row) + " is too long for a command frame");
    // The frame is zero-filled, so any payload byte not set below goes out as 0.
    Bytes f(r.length, 0);
    f[0] = r.length;
    f[1] = address.low;
    f[2] = address.high;
    f[3] = r.code;
    // The checksum at L-1 takes the place of a data byte of a short row.
    const std::uint8_t data[3] = {p1, p2, p3};
    // The bound stops before the checksum position. For L = 5 no data byte is written, L = 6 takes
    // only p1, L = 7 takes p1 and p2, and L ≥ 8 takes all three. For example, row 53 (length 7)
    // becomes 07 lo hi 70 p1 p2 sum.
    for (std::size_t i = 0; i < 3 && 4 + i < f.size() - 1; ++i) f[4 + i] = data[i];
    put_checksum(f);
    return f;
}

// Takes the code and length directly instead of a table row, so frame sizes the table does not
// list can be built.
Bytes data_frame(std::uint8_t code, std::size_t length, std::span<const std::uint8_t> vars, DeviceAddress address) {
    if (length < 5 || length > kMaxDataFrame)
        throw std::out_of_range("frame length " + std::to_string(length) + " outside 5..35");
    if (vars.size() > kDataFrameVars) throw std::out_of_range("more than 21 data bytes in one frame");
    Bytes f(length, 0);
    f[0] = static_cast<std::uint8_t>(length);
    f[1] = address.low;
    f[2] = address.high;
    f[3] = code;
    // Vars that would reach the checksum position are dropped. For example, length 8 with 21 vars
    // places only the first three.
    for (std::size_t i = 0; i < vars.size() && 4 + i < length - 1; ++i) f[4 + i] = vars[i];
    put_checksum(f);
    return f;
}

}  // namespace zent::link
