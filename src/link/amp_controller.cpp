/*
 * Drives an amplifier over a serial link. A request or command exchange opens the port, sends a
 * frame built from the command table, waits for a set number of reply bytes before a deadline
 * taken from the setup record's time-out, then closes the port. A builder that throws has its
 * message shown, and nothing is sent. Writes of filter, mix and delay values wait for a two-byte
 * acknowledge on a port the caller has opened. Downloads build a whole plan of such writes, then
 * send it with progress reports, muting around it when asked. The everyday commands read the
 * status reply, parse user answers, and report through the status sink, the view and the settings
 * file.
 */
#include "link/amp_controller.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>

#include "model/numbers.h"

namespace zent::link {

namespace {

// Offsets in the status reply (row 72, code 200, 25 bytes).
constexpr std::size_t kStatusPower = 1, kStatusVolumeLow = 2, kStatusVolumeHigh = 3, kStatusMute = 4,
                      kStatusProduct = 23;
// volume_text shows this limit as 99.9.
constexpr std::int16_t kVolumeMax = 999;

// An empty answer is the same as Cancel: the user gave no value.
bool is_blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Two-digit day and month, four-digit year, and 24-hour time. localtime_r fills a local tm rather
// than a shared static one.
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

// Formats a value in tenths: 125 gives 12.5 and -15 gives -1.5. From -9 to -1 the integer part is
// 0 and loses its sign, so a minus is added: -5 prints as 0.5 and returns -0.5.
std::string volume_text(std::int16_t volume) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d.%d", volume / 10, std::abs(volume % 10));
    if (volume < 0 && volume > -10) return std::string("-") + buf;
    return buf;
}

// Codes 2, 3 and 5 give a short name and a settings name. Any other code comes back with known
// false, and Connect then shows the amplifier as not connected.
ProductInfo product_info(std::uint8_t code) {
    switch (code) {
        case 2: return {2, "Corv. mk III", "Corvanne Mk.III", true};
        case 3: return {3, "RQX 740", "RQX740", true};
        case 5: return {5, "RQXI 740", "RQXI 740", true};
        default: return {code, "Not known", "None", false};
    }
}

// ---------------------------------------------------------------------------
// Transactions

Clock::time_point AmpController::deadline_from_now() const {
    // The time-out is in seconds. A negative setting counts as 0, which puts the deadline at the
    // current time.
    return Clock::now() + std::chrono::seconds(std::max<std::int16_t>(rec_.Time_out, 0));
}

bool AmpController::wait_reply(std::size_t count, Clock::time_point deadline) {
    return link_.wait_for_reply(count, deadline);
}

void AmpController::timeout() {
    link_.CloseMScomm();
    status("Timeout");
}

// Only out_of_range from the builder is caught; its text is shown and nullopt stops the send.
// Other exceptions reach the caller.
std::optional<Bytes> AmpController::checked_frame(const std::function<Bytes()>& build) {
    try {
        return build();
    } catch (const std::out_of_range& e) {
        prompter_.message(e.what());
        return std::nullopt;
    }
}

// Does not open the port itself; DSPsendCommand opens it first. It returns true once the frame is
// sent, even if the early wait failed and closed the port. The caller learns of that failure from
// its own reply wait.
bool AmpController::send_command_frame(int row, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
    const auto frame = checked_frame([&] { return command_frame(table_, row, device_address(m_.DevAdr), p1, p2, p3); });
    if (!frame) return false;
    link_.ClearMScommInput();
    link_.SendMScommString(*frame);
    // Rows that answer at once get their first two bytes here; a silent
    // amplifier closes the port and the transaction reports the time-out.
    if (table_[static_cast<std::size_t>(row)].wait && !wait_reply(2, deadline_from_now())) link_.CloseMScomm();
    return true;
}

// The frame is built before the port is opened, so a bad row opens nothing. Success needs both a
// reply of replyLen bytes before the deadline and a successful port setup.
bool AmpController::DSPsendRequest(int row, std::uint8_t replyLen) {
    const auto frame = checked_frame([&] { return request_frame(table_, row, device_address(m_.DevAdr)); });
    if (!frame) return false;
    link_.ClearMScommInput();
    const bool opened = link_.SetupMScomm(m_.ComPort, m_.ComSpeed);
    link_.SendMScommString(*frame);
    if (!wait_reply(replyLen, deadline_from_now())) {
        timeout();
        return false;
    }
    link_.CloseMScomm();
    return opened;
}

// Here the port is opened before the frame is built, so a build failure closes it again below.
bool AmpController::DSPsendCommand(int row, std::uint8_t replyLen, std::uint8_t p1, std::uint8_t p2,
                                   std::uint8_t p3) {
    link_.ClearMScommInput();
    link_.SetupMScomm(m_.ComPort, m_.ComSpeed);
    const bool sent = send_command_frame(row, p1, p2, p3);
    if (!sent) {
        link_.CloseMScomm();
        return false;
    }
    if (!wait_reply(replyLen, deadline_from_now())) {
        timeout();
        return false;
    }
    link_.CloseMScomm();
    return sent;
}

// Expects an optional two-byte acknowledge, then Length + 1 bytes; Length 4 waits for 5. A missing
// acknowledge makes the result false but the final wait still runs. Only a missed final reply
// reports a time-out.
bool AmpController::DSPsendData(std::uint8_t CommandCode, std::uint8_t Length, std::span<const std::uint8_t> vars,
                                bool SendAck) {
    const auto frame = checked_frame([&] { return data_frame(CommandCode, Length, vars, device_address(m_.DevAdr)); });
    if (!frame) return false;
    link_.ClearMScommInput();
    link_.SetupMScomm(m_.ComPort, m_.ComSpeed);
    link_.clear_rx();
    link_.SendMScommString(*frame);
    bool result = true;
    // The acknowledge is dropped from RxBuffer; a reply already in the
    // driver behind it is kept for the wait below.
    if (SendAck) {
        result = wait_reply(2, deadline_from_now());
        if (result) link_.clear_rx();
    } else {
        link_.clear_rx();
    }
    if (!wait_reply(static_cast<std::size_t>(Length) + 1, deadline_from_now())) {
        timeout();
        return false;
    }
    link_.CloseMScomm();
    return result;
}

// Accepts only when the second of two input bytes equals kAckByte. A time-out flashes a message
// and closes the port. A wrong acknowledge returns false and leaves the port open for the caller
// to close.
bool AmpController::WaitForAck() {
    if (link_.wait_for_input(2, deadline_from_now())) {
        const Bytes ack = link_.GetMScommInBuffer();
        return ack.size() >= 2 && ack[1] == kAckByte;
    }
    CommPortTimeOut();
    link_.CloseMScomm();
    return false;
}

void AmpController::CommPortTimeOut() { status_.flash_status("Comm timeout"); }

// ---------------------------------------------------------------------------
// Writes

bool AmpController::send_write(const Bytes& frame) {
    // Does not open the port. download and update_gain open it once in binary mode for a run of
    // writes.
    link_.ClearMScommInput();
    link_.SendMScommString(frame);
    return WaitForAck();
}

namespace {
// Catches only EncodeError and shows its text. The resulting nullopt makes the Write functions
// return false without sending anything.
template <class Build>
std::optional<Bytes> frame_or_message(Prompter& prompter, Build build) {
    try {
        return build();
    } catch (const EncodeError& e) {
        prompter.message(e.what());
        return std::nullopt;
    }
}
}  // namespace

bool AmpController::WriteBqToAmp(std::uint8_t DSP_num, std::int16_t Subadress, const CoefSet& coefs,
                                 std::uint8_t preset, bool ToEEPROM) {
    // With ToEEPROM the preset is passed as the target, otherwise nullopt. The call returns true
    // only when the frame builds and the amplifier acknowledges it.
    const auto f = frame_or_message(prompter_, [&] {
        return bq_frame(device_address(m_.DevAdr), DSP_num, Subadress, coefs,
                        ToEEPROM ? PresetTarget(preset) : std::nullopt);
    });
    return f && send_write(*f);
}

bool AmpController::WriteMixcoefToAmp(std::uint8_t DSP_num, std::int16_t Subadress, double value,
                                      std::uint8_t preset, bool ToEEPROM) {
    const auto f = frame_or_message(prompter_, [&] {
        return mixcoef_frame(device_address(m_.DevAdr), DSP_num, Subadress, value,
                             ToEEPROM ? PresetTarget(preset) : std::nullopt);
    });
    return f && send_write(*f);
}

bool AmpController::WriteDelayToAmp(std::uint8_t DSP_num, std::int16_t Subadress, double delay_1, double delay_2,
                                    double delay_3, std::uint8_t preset, bool ToEEPROM) {
    const auto f = frame_or_message(prompter_, [&] {
        return delay_frame(device_address(m_.DevAdr), DSP_num, Subadress, delay_1, delay_2, delay_3,
                           ToEEPROM ? PresetTarget(preset) : std::nullopt);
    });
    return f && send_write(*f);
}

// ---------------------------------------------------------------------------
// Downloads

std::optional<DownloadPlan> AmpController::plan_or_report(const std::function<DownloadPlan()>& build) {
    // Every frame is built before the first is sent, so a value that cannot
    // be encoded stops the download with nothing written.
    try {
        return build();
    } catch (const std::exception& e) {
        // Catches any std::exception, more widely than the single-frame helpers, so download sees
        // nullopt and reports the abort.
        prompter_.message(e.what());
        return std::nullopt;
    }
}

// Stops at the first write without an acknowledge and leaves the rest unsent. Progress is reported
// after each acknowledged write, e.g. 3 of 12 after the third.
bool AmpController::run_download(const DownloadPlan& plan) {
    const int total = static_cast<int>(plan.size());
    for (int i = 0; i < total; ++i) {
        const auto& w = plan[static_cast<std::size_t>(i)];
        if (!w.status.empty()) status(w.status, std::nullopt);
        if (!send_write(w.frame)) return false;
        status_.progress(i + 1, total);
    }
    return true;
}

// A null plan reports the abort without touching the port. Otherwise the order is: mute, blank red
// status, progress 0, open in binary mode, send every write, close, then unmute.
bool AmpController::download(const std::optional<DownloadPlan>& plan, bool mute_around) {
    if (!plan) {
        status("Programming aborted");
        return false;
    }
    if (mute_around) MuteOn();
    status("", StatusColor::Red);
    status_.progress(0, static_cast<int>(plan->size()));
    if (!link_.SetupMScommAsBinary(m_.ComPort, m_.ComSpeed) || !run_download(*plan)) {
        // The amplifier stays muted: it holds part of the new settings only.
        status("Programming aborted");
        link_.CloseMScomm();
        return false;
    }
    status("writing done");
    link_.CloseMScomm();
    if (mute_around) MuteOff();
    return true;
}

bool AmpController::DSPUpdate() {
    return download(plan_or_report([&] { return dsp_update_plan(rec_, m_); }), true);
}

bool AmpController::Preset_load_eprom(std::uint8_t preset) {
    // No mute here: PresetWrite mutes before calling this and unmutes after the recall.
    return download(plan_or_report([&] { return preset_plan(rec_, m_, preset); }), false);
}

bool AmpController::PresetWrite() {
    const auto answer = prompter_.input("Enter Preset position to overwrite:", "Preset Programming",
                                        std::to_string(rec_.preset));
    if (!answer || is_blank(*answer)) {
        status("Preset Write cancelled - nothing written");
        return false;
    }
    // Only a position 1 to 7 is written; anything else (0, 9, -2, a word)
    // names no preset and is refused before the amplifier is muted, since a
    // preset once overwritten cannot be restored.
    const auto number = parse_number(*answer);
    // The number is rounded before the range check. Text that does not parse becomes 0 and is
    // refused.
    const double value = number ? round_half_even(*number) : 0.0;
    if (!number || value < 1 || value > 7) {
        prompter_.message("Not a valid preset position - enter 1 to 7");
        status("Preset Write refused - nothing written");
        return false;
    }
    MuteOn();
    const auto preset = static_cast<std::uint8_t>(value);
    rec_.preset = preset;
    const bool written = Preset_load_eprom(preset);
    // PresetRecall takes a zero-based index. The recall and the gain and volume refresh run even
    // when the write failed, and the amplifier is unmuted afterwards.
    PresetRecall(preset - 1);
    update_gain();
    update_volume();
    MuteOff();
    return written;
}

// Every gain write goes over one binary port opening. A plan that cannot be built and a missing
// acknowledge both show "No response", while a failed port setup returns without a message.
bool AmpController::update_gain() {
    const auto plan = plan_or_report([&] { return gain_plan(rec_, m_); });
    if (!plan) {
        status("No response");
        return false;
    }
    if (!link_.SetupMScommAsBinary(m_.ComPort, m_.ComSpeed)) {
        link_.CloseMScomm();
        return false;
    }
    for (const auto& w : *plan) {
        if (!send_write(w.frame)) {
            status("No response");
            link_.CloseMScomm();
            return false;
        }
    }
    link_.CloseMScomm();
    return true;
}

bool AmpController::update_volume() {
    // The volume is clamped to 0..999 and sent as low then high byte: 700 gives high 2 and low 188
    // (2×256 + 188).
    const auto v = std::clamp<std::int16_t>(rec_.volume, 0, kVolumeMax);
    const auto high = static_cast<std::uint8_t>(v / 256);
    const auto low = static_cast<std::uint8_t>(v - 256 * high);
    const bool ok = DSPsendCommand(kRowVolume, 2, low, high, 0);
    // The view shows the stored volume whether or not the command got its reply.
    view_.show_volume(rec_.volume);
    return reply_ok(ok, 2);
}

void AmpController::apply_volume(std::int16_t volume) {
    // The volume slider stores and sends a value only when it changes.
    const auto v = std::clamp<std::int16_t>(volume, 0, kVolumeMax);
    // A change is stored clamped, so 1200 is kept as 999. The view is refreshed even when nothing
    // was sent.
    if (v != rec_.volume) {
        rec_.volume = v;
        update_volume();
    }
    view_.show_volume(rec_.volume);
}

// ---------------------------------------------------------------------------
// Everyday commands

void AmpController::write_product(const std::string& dsp_connected, const std::string& product) {
    settings_.WriteIniValue("Kestrova DSP", "DSP connected", dsp_connected);
    settings_.WriteIniValue("Kestrova DSP", "Connect time", connect_time());
    settings_.WriteIniValue("Kestrova DSP", "Product", product);
}

bool AmpController::Connect() {
    // Resets the recorded product to None and 0 before asking, so a failed connect leaves no old
    // product in the settings. Every write_product call also stamps the connect time.
    write_product("None", "0");
    const bool ok = DSPsendRequest(kRowStatus, kStatusReplyLength);
    if (!reply_ok(ok, kStatusReplyLength)) {
        link_.CloseMScomm();
        view_.set_connected_state(false);
        no_legal_response();
        return false;
    }
    const Bytes reply = link_.RxBuffer();
    // The product byte is read only after reply_ok has accepted the reply.
    const ProductInfo info = product_info(reply[kStatusProduct]);
    if (info.known) {
        view_.set_connected_state(true);
        status(info.short_name);
        // Infrared control is offered only for product code 2.
        view_.set_ir_enabled(info.code == 2);
        // The high byte counts 256s: high 3 and low 32 give 800. apply_volume clamps the value and
        // resends it only if it changed.
        apply_volume(static_cast<std::int16_t>(256 * reply[kStatusVolumeHigh] + reply[kStatusVolumeLow]));
        write_product(info.ini_name, std::to_string(info.code));
        SetProductCode(m_, info.code);
    } else {
        view_.set_connected_state(false);
        status(info.short_name);
        view_.set_ir_enabled(false);
        SetProductCode(m_, 0);
    }
    // The product field shows the product's name even when sending the
    // volume has replaced the status text meanwhile.
    view_.set_product_text(info.short_name);
    status("OK");
    return info.known;
}

// Toggles from the status reply: a power byte of 0 sends 1, anything else sends 0. For product 2,
// the reported volume is taken over first.
void AmpController::Power() {
    if (!reply_ok(DSPsendRequest(kRowStatus, kStatusReplyLength), kStatusReplyLength)) return;
    const Bytes reply = link_.RxBuffer();
    const bool was_off = reply[kStatusPower] == 0;
    if (reply[kStatusProduct] == 2)
        apply_volume(static_cast<std::int16_t>(256 * reply[kStatusVolumeHigh] + reply[kStatusVolumeLow]));
    if (DSPsendCommand(kRowPower, 0, was_off ? 1 : 0, 0, 0))
        status(was_off ? "Power On" : "Power Off");
    else
        no_legal_response();
}

// A non-zero mute byte in the status reply means muted, so the opposite command is sent.
void AmpController::Mute() {
    if (!reply_ok(DSPsendRequest(kRowStatus, kStatusReplyLength), kStatusReplyLength)) return;
    if (link_.RxBuffer()[kStatusMute] != 0)
        MuteOff();
    else
        MuteOn();
}

bool AmpController::MuteOn() {
    const bool ok = DSPsendCommand(kRowMute, 0, 1, 0, 0);
    if (ok)
        status("Mute", std::nullopt);
    else
        no_legal_response();
    return ok;
}

bool AmpController::MuteOff() {
    const bool ok = DSPsendCommand(kRowMute, 0, 0, 0, 0);
    if (ok)
        status("Mute off", std::nullopt);
    else
        no_legal_response();
    return ok;
}

// index is zero-based, and n is the preset number 1 to 8; anything else is ignored. Bit n-1 of the
// lock byte locks preset n, so a lock byte of 4 blocks preset 3. The lock byte is read in its own
// exchange before the recall.
void AmpController::PresetRecall(int index) {
    const int n = index + 1;
    if (n < 1 || n > 8) return;
    const std::uint8_t lock = GetPresetLockByte();
    const std::string name = "Preset " + std::to_string(n);
    if ((lock >> (n - 1)) & 1) {
        status(name + " is locked!", std::nullopt);
        return;
    }
    const bool ok = DSPsendCommand(kRowPresetRecall, 2, static_cast<std::uint8_t>(n), 0, 0);
    status(name + (reply_ok(ok, 2) ? " selected" : " failed"), std::nullopt);
}

std::uint8_t AmpController::GetPresetLockByte() {
    // The lock byte is the second reply byte. A failed read returns 0, which PresetRecall treats
    // as every preset unlocked.
    if (reply_ok(DSPsendRequest(kRowReadLock, 3), 3)) return link_.RxBuffer()[1];
    no_legal_response();
    return 0;
}

void AmpController::SavePresetLockByte(std::uint8_t LockByte) {
    const bool ok = DSPsendCommand(kRowWriteLock, 2, LockByte, 0, 0);
    status(reply_ok(ok, 2) ? "Preset Lock set" : "Preset Lock failed", std::nullopt);
}

void AmpController::IRcontrol() {
    std::string prompt = "Input value for IR functionality: \n\n";
    for (const auto& c : kIrChoices) prompt += std::string(c.text) + "\n";
    prompt.pop_back();
    const auto answer = prompter_.input(prompt, "IR Functionality", "3");
    if (!answer || is_blank(*answer)) {
        status("IR control cancelled - nothing sent");
        return;
    }
    // An answer that does not parse, or rounds outside 0..3, falls back to 3 after a message. The
    // chosen entry's p1 and p2 are sent.
    int choice = 3;
    if (const auto x = answer ? parse_number(*answer) : std::nullopt) {
        const double v = round_half_even(*x);
        // Above 3 and below 0 there is no such choice.
        if (v > 3 || v < 0)
            prompter_.message("Invalid choice, both enabled");
        else
            choice = static_cast<int>(v);
    } else {
        prompter_.message("Invalid choice, both enabled");
    }
    const auto& c = kIrChoices[choice];
    const bool ok = DSPsendCommand(kRowInfrared, 2, c.p1, c.p2, 0);
    if (reply_ok(ok, 2))
        status("IR settings changed");
    else
        no_legal_response();
}

// The typed text is kept as the address as it stands, but only its leading number is written to
// the settings file. Cancel or an empty answer changes nothing.
void AmpController::ComAddress() {
    const auto answer = prompter_.input("Enter Amplifier Network address", "Network Address", m_.DevAdr);
    if (!answer || answer->empty()) return;
    m_.DevAdr = *answer;
    settings_.WriteIniValue("ComSettings", "DevAdr", number_text(leading_number(*answer)));
}

// A parsed answer is rounded. Otherwise the current address's leading number is reused, with a
// message only when something was typed. Anything outside 0..99, NaN included, becomes 1. The
// address is saved only after a good reply.
void AmpController::SetAddress() {
    const auto answer =
        prompter_.input("Enter Amplifier Network address ", "Enter New Network Address 0-99", m_.DevAdr);
    double a = 0;
    if (const auto x = answer ? parse_number(*answer) : std::nullopt) {
        a = round_half_even(*x);
    } else {
        a = round_half_even(leading_number(m_.DevAdr));
        if (answer && !answer->empty()) prompter_.message("Not a valid input");
    }
    if (!(a >= 0 && a <= 99)) {
        prompter_.message("Adress set to 1");
        a = 1;
    }
    const int address = static_cast<int>(a);
    const bool ok = DSPsendCommand(kRowSetAddress, 2, static_cast<std::uint8_t>(address % 256),
                                   static_cast<std::uint8_t>(address / 256), 0);
    if (reply_ok(ok, 2)) {
        status("Address Changed to : " + std::to_string(address));
        m_.DevAdr = std::to_string(address);
        settings_.WriteIniValue("ComSettings", "DevAdr", m_.DevAdr);
    } else {
        no_legal_response();
    }
}

// Reply bytes 1 and 2 are the low and high address bytes: 5 and 0 show "Address : 5".
void AmpController::ShowAddress() {
    if (reply_ok(DSPsendRequest(kRowReadAddress, 3), 3)) {
        const Bytes& r = link_.RxBuffer();
        status("Address : " + std::to_string(256 * r[2] + r[1]));
    } else {
        no_legal_response();
    }
}

void AmpController::MasterSlave(bool master) {
    const bool ok = DSPsendCommand(kRowMasterSlave, 2, master ? 1 : 0, 0, 0);
    if (reply_ok(ok, 2))
        status(master ? "Master mode selected" : "Slave mode selected");
    else
        status(master ? "No legal response - Master mode failed" : "No legal response - Slave mode failed");
}

// The two reply bytes are printed with no separator, so 1 and 12 show as "release : 112".
void AmpController::VersionCheck() {
    if (reply_ok(DSPsendRequest(kRowReadRelease, 3), 3)) {
        const Bytes& r = link_.RxBuffer();
        status("release : " + std::to_string(r[1]) + std::to_string(r[2]));
    } else {
        no_legal_response();
    }
}

}  // namespace zent::link
