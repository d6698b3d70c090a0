// The amplifier's everyday commands: connect, power, mute, volume, preset
// recall and lock, infrared inputs, network address, master/slave role and
// release. Each is one or two transactions and returns its outcome with the
// values it read; it also shows the outcome's status text, so the window's
// status field reads as before. Questions to the user (which address, which
// infrared choice) are asked by the caller; see link/answers.h.
#pragma once

#include <cstdint>
#include <string>

#include "link/interfaces.h"
#include "link/outcome.h"
#include "link/transactions.h"
#include "model/module_values.h"
#include "model/settings.h"
#include "model/setup_record.h"

namespace zent::link {

// What the status reply of a product code means.
struct ProductInfo {
    std::uint8_t code;
    const char* short_name;  // status and "Product Type" field
    const char* ini_name;    // "Kestrova DSP"/"DSP connected"
    bool known;
};
[[nodiscard]] ProductInfo product_info(std::uint8_t code);

// Choices of the infrared inputs and their payload.
struct IrChoice {
    const char* text;
    std::uint8_t p1, p2;
};
inline constexpr IrChoice kIrChoices[4] = {
    {"0: All disabled", 3, 1},
    {"1: Black enabled, Silver disabled", 1, 0},
    {"2: Black disabled, Silver enabled", 2, 0},
    {"3: Both Enabled", 3, 0},
};

// Reply lengths.
inline constexpr std::uint8_t kStatusReplyLength = 25;

class AmpCommands {
public:
    AmpCommands(SetupRecord& rec, ModuleValues& m, Settings& settings, Transactions& tx, StatusSink& status,
                  AmpView& view)
        : rec_(rec), m_(m), settings_(settings), tx_(tx), status_(status), view_(view) {}

    // "Connect": identifies the product, reads the volume, writes the
    // settings file. Identified when a known product answered.
    Result Connect();
    Result Power();
    Result Mute();  // the "Mute" button: toggles by the amplifier's state
    Result MuteOn();
    Result MuteOff();
    // Sends `volume` of the record and shows it.
    Result update_volume();
    // Preset buttons: index 0..6 for "1".."7", 7 for "Bypass".
    Result PresetRecall(int index);
    Result GetPresetLockByte();
    Result SavePresetLockByte(std::uint8_t LockByte);
    Result set_ir(const IrChoice& choice);
    // A new network address 0..99; on success it addresses every later frame.
    Result set_address(int address);
    // "&Com Address": the address text frames are sent to, kept in the
    // settings file. Nothing is sent.
    void set_com_address(const std::string& text);
    Result ShowAddress();
    Result MasterSlave(bool master);
    Result VersionCheck();

    [[nodiscard]] Transactions& transactions() { return tx_; }

private:
    Result shown(const Result& r) {
        show(status_, r);
        return r;
    }
    void apply_volume(std::int16_t volume);
    void write_product(const std::string& dsp_connected, const std::string& product);

    SetupRecord& rec_;
    ModuleValues& m_;
    Settings& settings_;
    Transactions& tx_;
    StatusSink& status_;
    AmpView& view_;
};

}  // namespace zent::link
