// The transaction layer: open the port, send one frame, wait for the reply or
// the acknowledge within Time_out, close. The reply stays in the serial
// layer's RxBuffer until the next transaction. Time-outs show "Timeout" or
// the "Comm timeout" flash as they happen; everything else is the caller's
// to report.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>

#include "link/com_link.h"
#include "link/frame.h"
#include "link/interfaces.h"
#include "link/writes.h"
#include "model/module_values.h"
#include "model/setup_record.h"

namespace zent::link {

class Transactions {
public:
    Transactions(const SetupRecord& rec, const ModuleValues& m, ComLink& link, StatusSink& status,
                 Prompter& prompter)
        : rec_(rec), m_(m), link_(link), status_(status), prompter_(prompter) {}

    // Open, send, wait for a reply of at least replyLen bytes within
    // Time_out, close. The reply stays in RxBuffer.
    bool DSPsendRequest(int row, std::uint8_t replyLen);
    bool DSPsendCommand(int row, std::uint8_t replyLen, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3);
    bool DSPsendData(std::uint8_t CommandCode, std::uint8_t Length, std::span<const std::uint8_t> vars, bool SendAck);
    // True when the transaction succeeded with at least `length` reply bytes.
    [[nodiscard]] bool reply_ok(bool result, std::size_t length) const {
        return result && link_.RxBuffer().size() >= length;
    }
    [[nodiscard]] const Bytes& reply() const { return link_.RxBuffer(); }

    // Acknowledged writes, on a port opened with open_for_writes.
    bool open_for_writes() { return link_.SetupMScommAsBinary(m_.ComPort, m_.ComSpeed); }
    void close() { link_.CloseMScomm(); }
    // The acknowledge of a write: two bytes, the second AAh.
    bool WaitForAck();
    void CommPortTimeOut();
    // Sends one write and waits for its acknowledge.
    bool send_write(const Bytes& frame);
    // Sends a frame whose acknowledge WaitForAck then waits for.
    void send_frame(const Bytes& frame);
    // Sends a command that gets no reply (mute) on the port opened for
    // writes; false when its frame cannot be built.
    bool send_unanswered(int row, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3);
    // Writes of single values; the preset number is used only with
    // ToEEPROM. False without acknowledge, or when the value cannot be
    // encoded (then nothing is sent).
    bool WriteBqToAmp(std::uint8_t DSP_num, std::int16_t Subadress, const CoefSet& coefs, std::uint8_t preset,
                      bool ToEEPROM);
    bool WriteMixcoefToAmp(std::uint8_t DSP_num, std::int16_t Subadress, double value, std::uint8_t preset,
                           bool ToEEPROM);
    bool WriteDelayToAmp(std::uint8_t DSP_num, std::int16_t Subadress, double delay_1, double delay_2, double delay_3,
                         std::uint8_t preset, bool ToEEPROM);

    [[nodiscard]] ComLink& link() { return link_; }

    // `build()`, or nullopt after showing what stopped it (an `E`) in a
    // message box: a frame or plan that cannot be built is never sent.
    template <class E, class Build>
    static auto built_or_message(Prompter& prompter, Build build) -> std::optional<decltype(build())> {
        try {
            return build();
        } catch (const E& e) {
            prompter.message(e.what());
            return std::nullopt;
        }
    }

private:
    Clock::time_point deadline_from_now() const;
    void timeout();
    bool send_command_frame(int row, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3);
    // A frame that cannot be built (a row or length the senders do not
    // handle): shown as a message, nothing is sent.
    template <class Build>
    std::optional<Bytes> checked_frame(Build build) {
        return built_or_message<std::out_of_range>(prompter_, build);
    }

    const SetupRecord& rec_;
    const ModuleValues& m_;
    ComLink& link_;
    StatusSink& status_;
    Prompter& prompter_;
    const CommandTable& table_ = InitCommandTable();
};

}  // namespace zent::link
