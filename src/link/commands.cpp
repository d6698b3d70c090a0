/*
 * Carries out the amplifier's everyday commands over Transactions. A query sends a request row,
 * checks the reply length with reply_ok and reads fixed offsets of tx_.reply(); a setting sends a
 * command row with up to three payload bytes. Results go back as a Result and, through shown, to
 * the status sink. Connect and the volume path also update the view, the setup record's volume,
 * the module values and the settings file. Mute and Power first read the status reply to decide
 * what to send.
 */
#include "link/commands.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "model/numbers.h"

namespace zent::link {

namespace {

// Offsets in the status reply (row 72, code 200, 25 bytes).
constexpr std::size_t kStatusPower = 1, kStatusVolumeLow = 2, kStatusVolumeHigh = 3, kStatusMute = 4,
                      kStatusProduct = 23;
constexpr std::int16_t kVolumeMax = 999;

// Local time formatted dd/mm/yyyy hh:mm, written as the connect time.
std::string connect_time() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                  t.tm_min);
    return buf;
}

}  // namespace

// Volume is in tenths: 123 gives "12.3" and -15 gives "-1.5". Values from -9 to -1 lose their sign
// in the division (-5 / 10 is 0), so the minus is added back: -5 gives "-0.5".
std::string volume_text(std::int16_t volume) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d.%d", volume / 10, std::abs(volume % 10));
    if (volume < 0 && volume > -10) return std::string("-") + buf;
    return buf;
}

ProductInfo product_info(std::uint8_t code) {
    switch (code) {
        case 2: return {2, "Corv. mk III", "Corvanne Mk.III", true};
        case 3: return {3, "RQX 740", "RQX740", true};
        case 5: return {5, "RQXI 740", "RQXI 740", true};
        // Any other code is returned unchanged but marked unknown, which Connect treats as not
        // connected.
        default: return {code, "Not known", "None", false};
    }
}

// ---------------------------------------------------------------------------
// Everyday commands

void AmpCommands::apply_volume(std::int16_t volume) {
    // The volume slider stores and sends a value only when it changes.
    const auto v = std::clamp<std::int16_t>(volume, 0, kVolumeMax);
    if (v != rec_.volume) {
        rec_.volume = v;
        update_volume();
    }
    view_.show_volume(rec_.volume);
}

Result AmpCommands::update_volume() {
    const auto v = std::clamp<std::int16_t>(rec_.volume, 0, kVolumeMax);
    // Split into two bytes, sent low first in the payload: 300 gives high 1 and low 44.
    const auto high = static_cast<std::uint8_t>(v / 256);
    const auto low = static_cast<std::uint8_t>(v - 256 * high);
    const bool ok = tx_.DSPsendCommand(kRowVolume, 2, low, high, 0);
    view_.show_volume(rec_.volume);
    Result r{tx_.reply_ok(ok, 2) ? Outcome::VolumeSent : Outcome::VolumeFailed};
    r.volume = rec_.volume;
    return r;
}

void AmpCommands::write_product(const std::string& dsp_connected, const std::string& product) {
    settings_.WriteIniValue("Kestrova DSP", "DSP connected", dsp_connected);
    settings_.WriteIniValue("Kestrova DSP", "Connect time", connect_time());
    settings_.WriteIniValue("Kestrova DSP", "Product", product);
}

Result AmpCommands::Connect() {
    // The product is reset to None/0 first, so a failed connect leaves no earlier product in the
    // settings file.
    write_product("None", "0");
    const bool ok = tx_.DSPsendRequest(kRowStatus, kStatusReplyLength);
    if (!tx_.reply_ok(ok, kStatusReplyLength)) {
        tx_.close();
        view_.set_connected_state(false);
        // Nothing is identified: the product field does not keep an earlier product.
        view_.set_product_text("");
        // Returns before reading the reply, so no volume or product code is changed.
        return shown(Result{Outcome::NoLegalResponse});
    }
    const Bytes reply = tx_.reply();
    // Byte 23 of the 25-byte status reply names the product.
    const ProductInfo info = product_info(reply[kStatusProduct]);
    Result r{info.known ? Outcome::Identified : Outcome::UnknownProduct};
    r.product = info.code;
    if (info.known) {
        view_.set_connected_state(true);
        show(status_, r);
        // The infrared setting is offered only for product code 2.
        view_.set_ir_enabled(info.code == 2);
        // The volume comes low byte at offset 2 and high byte at offset 3; apply_volume clamps it
        // to 0..999 and sends it only if it differs from the record.
        apply_volume(static_cast<std::int16_t>(256 * reply[kStatusVolumeHigh] + reply[kStatusVolumeLow]));
        write_product(info.ini_name, std::to_string(info.code));
        SetProductCode(m_, info.code);
    } else {
        view_.set_connected_state(false);
        show(status_, r);
        view_.set_ir_enabled(false);
        SetProductCode(m_, 0);
    }
    r.volume = rec_.volume;
    // The product field shows the product's name even when sending the
    // volume has replaced the status text meanwhile.
    view_.set_product_text(info.short_name);
    show(status_, Result{Outcome::ConnectDone});
    return r;
}

Result AmpCommands::Power() {
    if (!tx_.reply_ok(tx_.DSPsendRequest(kRowStatus, kStatusReplyLength), kStatusReplyLength))
        return Result{Outcome::StatusUnread};
    const Bytes reply = tx_.reply();
    const bool was_off = reply[kStatusPower] == 0;
    // Only product 2 has its volume read back here.
    if (reply[kStatusProduct] == 2)
        apply_volume(static_cast<std::int16_t>(256 * reply[kStatusVolumeHigh] + reply[kStatusVolumeLow]));
    // Sends the opposite of the current power state: 1 when the reply said off, otherwise 0.
    if (tx_.DSPsendCommand(kRowPower, 0, was_off ? 1 : 0, 0, 0))
        return shown(Result{was_off ? Outcome::PowerOn : Outcome::PowerOff});
    return shown(Result{Outcome::NoLegalResponse});
}

Result AmpCommands::Mute() {
    if (!tx_.reply_ok(tx_.DSPsendRequest(kRowStatus, kStatusReplyLength), kStatusReplyLength))
        return Result{Outcome::StatusUnread};
    // A non-zero mute byte means muted now, so the button unmutes.
    return tx_.reply()[kStatusMute] != 0 ? MuteOff() : MuteOn();
}

Result AmpCommands::MuteOn() {
    return shown(Result{tx_.DSPsendCommand(kRowMute, 0, 1, 0, 0) ? Outcome::MuteOn : Outcome::NoLegalResponse});
}

Result AmpCommands::MuteOff() {
    return shown(Result{tx_.DSPsendCommand(kRowMute, 0, 0, 0, 0) ? Outcome::MuteOff : Outcome::NoLegalResponse});
}

Result AmpCommands::PresetRecall(int index) {
    const int n = index + 1;
    // Index 7 gives n 8, the Bypass button. Lock bit n-1 is then checked, so index 2 tests mask
    // 0x04.
    if (n < 1 || n > 8) return Result{Outcome::NotSent};
    const Result lock = GetPresetLockByte();
    Result r;
    r.preset = n;
    if ((lock.lock >> (n - 1)) & 1) {
        r.outcome = Outcome::PresetLocked;
        return shown(r);
    }
    const bool ok = tx_.DSPsendCommand(kRowPresetRecall, 2, static_cast<std::uint8_t>(n), 0, 0);
    r.outcome = tx_.reply_ok(ok, 2) ? Outcome::PresetSelected : Outcome::PresetFailed;
    return shown(r);
}

Result AmpCommands::GetPresetLockByte() {
    if (tx_.reply_ok(tx_.DSPsendRequest(kRowReadLock, 3), 3)) {
        Result r{Outcome::LockRead};
        // The lock byte has one bit per preset, bit 0 for preset 1.
        r.lock = tx_.reply()[1];
        return r;
    }
    return shown(Result{Outcome::NoLegalResponse});
}

Result AmpCommands::SavePresetLockByte(std::uint8_t LockByte) {
    const bool ok = tx_.DSPsendCommand(kRowWriteLock, 2, LockByte, 0, 0);
    Result r{tx_.reply_ok(ok, 2) ? Outcome::LockSet : Outcome::LockFailed};
    r.lock = LockByte;
    return shown(r);
}

Result AmpCommands::set_ir(const IrChoice& c) {
    const bool ok = tx_.DSPsendCommand(kRowInfrared, 2, c.p1, c.p2, 0);
    return shown(Result{tx_.reply_ok(ok, 2) ? Outcome::IrChanged : Outcome::NoLegalResponse});
}

void AmpCommands::set_com_address(const std::string& text) {
    if (text.empty()) return;
    m_.DevAdr = text;
    settings_.WriteIniValue("ComSettings", "DevAdr", number_text(leading_number(text)));
}

Result AmpCommands::set_address(int address) {
    // The address is split low byte first: 99 gives 99 and 0.
    const bool ok = tx_.DSPsendCommand(kRowSetAddress, 2, static_cast<std::uint8_t>(address % 256),
                                       static_cast<std::uint8_t>(address / 256), 0);
    if (!tx_.reply_ok(ok, 2)) return shown(Result{Outcome::NoLegalResponse});
    Result r{Outcome::AddressChanged};
    r.address = address;
    shown(r);
    // DevAdr and the settings file change only after the amplifier acknowledged the new address.
    m_.DevAdr = std::to_string(address);
    settings_.WriteIniValue("ComSettings", "DevAdr", m_.DevAdr);
    return r;
}

Result AmpCommands::ShowAddress() {
    if (!tx_.reply_ok(tx_.DSPsendRequest(kRowReadAddress, 3), 3)) return shown(Result{Outcome::NoLegalResponse});
    const Bytes& reply = tx_.reply();
    Result r{Outcome::AddressRead};
    // The address is read low byte at offset 1 and high byte at offset 2: bytes 5 and 0 give 5.
    r.address = 256 * reply[2] + reply[1];
    return shown(r);
}

Result AmpCommands::MasterSlave(bool master) {
    const bool ok = tx_.reply_ok(tx_.DSPsendCommand(kRowMasterSlave, 2, master ? 1 : 0, 0, 0), 2);
    if (master) return shown(Result{ok ? Outcome::MasterSelected : Outcome::MasterFailed});
    return shown(Result{ok ? Outcome::SlaveSelected : Outcome::SlaveFailed});
}

Result AmpCommands::VersionCheck() {
    if (!tx_.reply_ok(tx_.DSPsendRequest(kRowReadRelease, 3), 3)) return shown(Result{Outcome::NoLegalResponse});
    const Bytes& reply = tx_.reply();
    Result r{Outcome::ReleaseRead};
    // The release is the two bytes after the reply's first byte.
    r.release = {reply[1], reply[2]};
    return shown(r);
}

}  // namespace zent::link
