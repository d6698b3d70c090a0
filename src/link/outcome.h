// What an amplifier operation ended with: one of a fixed set of outcomes and
// the values it read. The window shows an outcome as its status text (one
// table, status_text below); the command line decides its exit status from
// `succeeded`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "link/interfaces.h"

namespace zent::link {

enum class Outcome : std::uint8_t {
    // Transactions.
    Timeout,       // no reply within Time_out
    CommTimeout,   // a write was not acknowledged within Time_out
    // Downloads.
    WritingDone,
    ProgrammingAborted,
    GainsSent,
    NoResponse,    // a mixer write of the gain update was not acknowledged
    PortNotOpened, // the gain update could not open the port
    // Commands.
    NoLegalResponse,
    StatusUnread,  // Power and Mute stop silently when the status request fails
    Identified,    // Connect: a known product (product, volume)
    UnknownProduct,
    ConnectDone,   // shown after the product
    PowerOn,
    PowerOff,
    MuteOn,
    MuteOff,
    VolumeSent,
    VolumeFailed,  // the transaction has said why
    PresetSelected,
    PresetFailed,
    PresetLocked,
    LockRead,      // lock
    LockSet,
    LockFailed,
    IrChanged,
    AddressChanged,  // address
    AddressRead,     // address
    MasterSelected,
    SlaveSelected,
    MasterFailed,
    SlaveFailed,
    ReleaseRead,     // release
    NotSent,         // a frame or plan that cannot be built; a message said why
    // Questions answered with no value: nothing is sent.
    PresetWriteCancelled,
    PresetWriteRefused,  // no position 1 to 7
    IrCancelled,
};

struct Result {
    Outcome outcome = Outcome::NotSent;
    std::uint8_t product = 0;
    std::int16_t volume = 0;
    std::uint8_t lock = 0;
    int address = 0;
    int preset = 0;  // 1..8 for the recall outcomes
    std::array<std::uint8_t, 2> release{};

    [[nodiscard]] bool succeeded() const;
};

struct StatusText {
    std::string text;
    std::optional<StatusColor> color;  // nullopt: the background stays as it is
};

// The status text of an outcome; nullopt for outcomes that show nothing.
[[nodiscard]] std::optional<StatusText> status_text(const Result& r);

// Shows the outcome's status text, if it has one.
void show(StatusSink& sink, const Result& r);

}  // namespace zent::link
