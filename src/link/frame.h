// The frame on the wire and the command table.
//
// Every frame the PC sends has this layout (L bytes, unsigned):
//   0        L, the whole frame length, this byte and the checksum included
//   1, 2     device address, low byte then high byte
//   3        command code
//   4..L-2   payload (command specific, unused positions 0)
//   L-1      checksum: sum of bytes 0..L-2 modulo 256
// A reply starts with its own total length; nothing else of it is checked
// here. A write (coefficient, mixer value, delay) is acknowledged with two
// bytes, the second AAh.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "link/hex.h"

namespace zent::link {

struct CommandRow {
    std::uint8_t code = 0;
    std::uint8_t length = 0;
    bool wait = false;  // the command sender waits for the first two reply bytes
};

inline constexpr int kCommandRows = 106;
// Rows 1..106; row 0 is not used.
using CommandTable = std::array<CommandRow, kCommandRows + 1>;

// The table of every command the amplifier family knows.
[[nodiscard]] const CommandTable& InitCommandTable();

// Rows the tool uses, by what they do.
enum CommandRowId : std::uint8_t {
    kRowPresetRecall = 36,   // code 62
    kRowReadAddress = 40,    // code 66
    kRowSetAddress = 41,     // code 67
    kRowReadRelease = 42,    // code 68
    kRowReadLock = 48,       // code 74
    kRowWriteLock = 49,      // code 75
    kRowVolume = 53,         // code 112
    kRowMute = 57,           // code 116
    kRowPower = 58,          // code 117
    kRowMasterSlave = 59,    // code 118
    kRowInfrared = 68,       // code 136
    kRowStatus = 72,         // code 200, 25-byte reply
};

inline constexpr std::uint8_t kAckByte = 0xAA;

struct DeviceAddress {
    std::uint8_t low = 0;
    std::uint8_t high = 0;
};

// The address of a device address text: its leading number (0 when it does
// not begin with one) rounded half to even, then split into low and high
// byte, each modulo 256 ("?" -> 0, "12abc" -> 12).
[[nodiscard]] DeviceAddress device_address(std::string_view DevAdr);

// Sum of the bytes modulo 256.
[[nodiscard]] std::uint8_t checksum(std::span<const std::uint8_t> bytes);

// Writes the checksum of bytes 0..L-2 into the last byte.
void put_checksum(Bytes& frame);

// The frame of a request row (length 5) without payload. Requests always go
// out with address high byte 0. Throws std::out_of_range for a row outside
// 1..106 or of another length.
[[nodiscard]] Bytes request_frame(const CommandTable& table, int row, DeviceAddress address);

// The frame of a command row with up to three data bytes at offsets 4..6;
// the checksum takes offset L-1, replacing the data byte there for L < 8.
// Throws std::out_of_range for a row outside 1..106 or longer than 30 bytes.
[[nodiscard]] Bytes command_frame(const CommandTable& table, int row, DeviceAddress address, std::uint8_t p1,
                                  std::uint8_t p2, std::uint8_t p3);

inline constexpr std::size_t kMaxDataFrame = 35;
inline constexpr std::size_t kDataFrameVars = 21;

// A general frame: `vars` (at most 21) at offsets 4 onward, checksum at
// offset length-1, replacing a var there. Throws std::out_of_range for a
// length outside 5..35 or more than 21 vars.
[[nodiscard]] Bytes data_frame(std::uint8_t code, std::size_t length, std::span<const std::uint8_t> vars,
                               DeviceAddress address);

}  // namespace zent::link
