/*
 * Maps each Outcome to whether it counts as success and to the status text and background it
 * shows, through one constant table searched in order. succeeded and status_text both look up
 * their row through row_of. status_text builds the texts that carry values from the Result's
 * fields plus the row's text fragment. show calls the StatusSink only when there is a text to
 * show.
 */
#include "link/outcome.h"

#include "link/commands.h"

namespace zent::link {

namespace {

// One table entry: the success flag, a fixed text or text fragment, and the background colour,
// where nullopt keeps the current one.
struct Row {
    Outcome outcome;
    bool success;
    const char* text;  // null: nothing shown; the value-carrying ones are built below
    std::optional<StatusColor> color;
};

constexpr auto kNormal = std::optional<StatusColor>(StatusColor::Normal);
constexpr auto kKeep = std::optional<StatusColor>();

// Every outcome, whether it counts as success, and what the status field shows.
constexpr Row kRows[] = {
    {Outcome::Timeout, false, "Timeout", kNormal},
    {Outcome::CommTimeout, false, "Comm timeout", kNormal},
    {Outcome::WritingDone, true, "writing done", kNormal},
    {Outcome::ProgrammingAborted, false, "Programming aborted", kNormal},
    {Outcome::GainsSent, true, nullptr, kKeep},
    {Outcome::NoResponse, false, "No response", kNormal},
    {Outcome::PortNotOpened, false, nullptr, kKeep},
    {Outcome::NoLegalResponse, false, "No legal response", kNormal},
    {Outcome::StatusUnread, false, nullptr, kKeep},
    {Outcome::Identified, true, nullptr, kNormal},       // the product's name
    {Outcome::UnknownProduct, false, nullptr, kNormal},  // "Not known"
    {Outcome::ConnectDone, true, "OK", kNormal},
    {Outcome::PowerOn, true, "Power On", kNormal},
    {Outcome::PowerOff, true, "Power Off", kNormal},
    {Outcome::MuteOn, true, "Mute", kKeep},
    {Outcome::MuteOff, true, "Mute off", kKeep},
    {Outcome::VolumeSent, true, nullptr, kKeep},
    {Outcome::VolumeFailed, false, nullptr, kKeep},
    {Outcome::PresetSelected, true, " selected", kKeep},
    {Outcome::PresetFailed, false, " failed", kKeep},
    {Outcome::PresetLocked, false, " is locked!", kKeep},
    {Outcome::LockRead, true, nullptr, kKeep},
    {Outcome::LockSet, true, "Preset Lock set", kKeep},
    {Outcome::LockFailed, false, "Preset Lock failed", kKeep},
    {Outcome::IrChanged, true, "IR settings changed", kNormal},
    {Outcome::AddressChanged, true, "Address Changed to : ", kNormal},
    {Outcome::AddressRead, true, "Address : ", kNormal},
    {Outcome::MasterSelected, true, "Master mode selected", kNormal},
    {Outcome::SlaveSelected, true, "Slave mode selected", kNormal},
    {Outcome::MasterFailed, false, "No legal response - Master mode failed", kNormal},
    {Outcome::SlaveFailed, false, "No legal response - Slave mode failed", kNormal},
    {Outcome::ReleaseRead, true, "release : ", kNormal},
    {Outcome::PresetWriteCancelled, false, "Preset Write cancelled - nothing written", kNormal},
    {Outcome::PresetWriteRefused, false, "Preset Write refused - nothing written", kNormal},
    {Outcome::IrCancelled, false, "IR control cancelled - nothing sent", kNormal},
    {Outcome::NotSent, false, nullptr, kKeep},
};

// A linear search. An outcome with no entry falls back to kNothing, which counts as a failure and
// shows nothing.
const Row& row_of(Outcome o) {
    for (const Row& r : kRows)
        if (r.outcome == o) return r;
    static constexpr Row kNothing{Outcome::NotSent, false, nullptr, kKeep};
    return kNothing;
}

}  // namespace

bool Result::succeeded() const { return row_of(outcome).success; }

std::optional<StatusText> status_text(const Result& r) {
    const Row& row = row_of(r.outcome);
    switch (r.outcome) {
    case Outcome::Identified:
    // The product name comes from product_info; the row text is null here and is not used.
    case Outcome::UnknownProduct: return StatusText{product_info(r.product).short_name, row.color};
    case Outcome::PresetSelected:
    case Outcome::PresetFailed:
    // Example: preset 3 with PresetLocked gives "Preset 3 is locked!".
    case Outcome::PresetLocked: return StatusText{"Preset " + std::to_string(r.preset) + row.text, row.color};
    case Outcome::AddressChanged:
    // Example: AddressRead with address 12 gives "Address : 12".
    case Outcome::AddressRead: return StatusText{row.text + std::to_string(r.address), row.color};
    case Outcome::ReleaseRead:
        // The two release bytes are written as decimal numbers with nothing between them. For
        // example, {1, 4} gives "release : 14".
        return StatusText{row.text + std::to_string(r.release[0]) + std::to_string(r.release[1]), row.color};
    default: break;
    }
    // Rows with a null text that are not handled above, such as GainsSent or NotSent, produce no
    // status text.
    if (!row.text) return std::nullopt;
    return StatusText{row.text, row.color};
}

void show(StatusSink& sink, const Result& r) {
    // An outcome without text leaves the status field untouched.
    if (const auto t = status_text(r)) sink.set_status(t->text, t->color);
}

}  // namespace zent::link
