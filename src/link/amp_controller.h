// The amplifier operations of the main window: the command transactions, the
// acknowledged writes, the downloads and every everyday command, with their
// status texts. The window, the command line and the tests drive the same
// object; what it shows goes to a StatusSink, a Prompter and an AmpView.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "link/com_link.h"
#include "link/frame.h"
#include "link/interfaces.h"
#include "link/writes.h"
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

class AmpController {
public:
    AmpController(SetupRecord& rec, ModuleValues& m, Settings& settings, ComLink& link, StatusSink& status,
                  Prompter& prompter, AmpView& view)
        : rec_(rec), m_(m), settings_(settings), link_(link), status_(status), prompter_(prompter), view_(view) {}

    // Transactions: open, send, wait for a reply of at least replyLen bytes
    // within Time_out, close. The reply stays in RxBuffer.
    bool DSPsendRequest(int row, std::uint8_t replyLen);
    bool DSPsendCommand(int row, std::uint8_t replyLen, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3);
    bool DSPsendData(std::uint8_t CommandCode, std::uint8_t Length, std::span<const std::uint8_t> vars, bool SendAck);

    // The acknowledge of a write on a binary port: two bytes, the second AAh.
    bool WaitForAck();
    void CommPortTimeOut();

    // Writes on a port opened with SetupMScommAsBinary; the preset number is
    // used only with ToEEPROM. False without acknowledge, or when the value
    // cannot be encoded (then nothing is sent).
    bool WriteBqToAmp(std::uint8_t DSP_num, std::int16_t Subadress, const CoefSet& coefs, std::uint8_t preset,
                      bool ToEEPROM);
    bool WriteMixcoefToAmp(std::uint8_t DSP_num, std::int16_t Subadress, double value, std::uint8_t preset,
                           bool ToEEPROM);
    bool WriteDelayToAmp(std::uint8_t DSP_num, std::int16_t Subadress, double delay_1, double delay_2, double delay_3,
                         std::uint8_t preset, bool ToEEPROM);

    // "Connect": identifies the product, reads the volume, writes the
    // settings file. True when a known product answered.
    bool Connect();
    void Power();
    void Mute();  // the "Mute" button: toggles by the amplifier's state
    bool MuteOn();
    bool MuteOff();
    bool update_volume();
    // Preset buttons: index 0..6 for "1".."7", 7 for "Bypass".
    void PresetRecall(int index);
    std::uint8_t GetPresetLockByte();
    void SavePresetLockByte(std::uint8_t LockByte);
    void IRcontrol();
    void ComAddress();
    void SetAddress();
    void ShowAddress();
    void MasterSlave(bool master);
    void VersionCheck();

    // "DSP Update": true after "writing done".
    bool DSPUpdate();
    // "Preset Write": prompts for the position; false when nothing was
    // written (empty answer, refused position, aborted download).
    bool PresetWrite();
    // Everything into preset 1..7; true after "writing done".
    bool Preset_load_eprom(std::uint8_t preset);
    // The output gains and mutes into working memory; true when all were
    // acknowledged.
    bool update_gain();

    [[nodiscard]] const Bytes& RxBuffer() const { return link_.RxBuffer(); }
    [[nodiscard]] ComLink& link() { return link_; }

private:
    void status(const std::string& text, std::optional<StatusColor> color = StatusColor::Normal) {
        status_.set_status(text, color);
    }
    void no_legal_response() { status("No legal response"); }
    bool reply_ok(bool result, std::size_t length) const { return result && link_.RxBuffer().size() >= length; }
    Clock::time_point deadline_from_now() const;
    bool wait_reply(std::size_t count, Clock::time_point deadline);
    void timeout();
    bool send_command_frame(int row, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3);
    // A frame that cannot be built (a row or length the senders do not
    // handle): shown as a message, nothing is sent.
    std::optional<Bytes> checked_frame(const std::function<Bytes()>& build);
    bool send_write(const Bytes& frame);
    bool run_download(const DownloadPlan& plan);
    // Opens the port, sends every write of the plan and reports the outcome;
    // with `mute_around` the amplifier is muted before and unmuted after a
    // complete download. No plan (a value that cannot be sent): nothing is sent.
    bool download(const std::optional<DownloadPlan>& plan, bool mute_around);
    std::optional<DownloadPlan> plan_or_report(const std::function<DownloadPlan()>& build);
    void apply_volume(std::int16_t volume);
    void write_product(const std::string& dsp_connected, const std::string& product);

    SetupRecord& rec_;
    ModuleValues& m_;
    Settings& settings_;
    ComLink& link_;
    StatusSink& status_;
    Prompter& prompter_;
    AmpView& view_;
    const CommandTable& table_ = InitCommandTable();
};

}  // namespace zent::link
