/*
 * Runs one exchange at a time over ComLink. A frame is built through `checked_frame`, the port is
 * opened, the frame sent and the reply awaited until a deadline derived from the record's
 * Time_out, then the port is closed. On a missed reply, `timeout` closes the port and shows the
 * Timeout outcome. Acknowledged writes follow a different order: the caller opens with
 * `open_for_writes`, then each `send_write` sends a frame and `WaitForAck` checks the reply, and
 * the caller closes.
 */
#include "link/transactions.h"

#include <algorithm>
#include <stdexcept>

#include "link/outcome.h"

namespace zent::link {

// ---------------------------------------------------------------------------
// Transactions

Clock::time_point Transactions::deadline_from_now() const {
    // Time_out is in seconds. A negative value is clamped to 0, giving a deadline of now, while 3
    // gives now plus 3 s.
    return Clock::now() + std::chrono::seconds(std::max<std::int16_t>(rec_.Time_out, 0));
}

void Transactions::timeout() {
    link_.CloseMScomm();
    show(status_, Result{Outcome::Timeout});
}

bool Transactions::send_command_frame(int row, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
    const auto frame = checked_frame([&] { return command_frame(table_, row, device_address(m_.DevAdr), p1, p2, p3); });
    if (!frame) return false;
    link_.ClearMScommInput();
    link_.SendMScommString(*frame);
    // Rows that answer at once get their first two bytes here; a silent
    // amplifier closes the port and the transaction reports the time-out.
    if (table_[static_cast<std::size_t>(row)].wait && !link_.wait_for_reply(2, deadline_from_now())) link_.CloseMScomm();
    return true;
}

bool Transactions::DSPsendRequest(int row, std::uint8_t replyLen) {
    const auto frame = checked_frame([&] { return request_frame(table_, row, device_address(m_.DevAdr)); });
    if (!frame) return false;
    link_.ClearMScommInput();
    // The open result is returned only when a reply arrives, and the frame is sent regardless.
    const bool opened = link_.SetupMScomm(m_.ComPort, m_.ComSpeed);
    link_.SendMScommString(*frame);
    if (!link_.wait_for_reply(replyLen, deadline_from_now())) {
        timeout();
        return false;
    }
    link_.CloseMScomm();
    return opened;
}

bool Transactions::DSPsendCommand(int row, std::uint8_t replyLen, std::uint8_t p1, std::uint8_t p2,
                                   std::uint8_t p3) {
    link_.ClearMScommInput();
    // Any two-byte wait that the row triggers inside `send_command_frame` runs before the replyLen
    // wait below.
    link_.SetupMScomm(m_.ComPort, m_.ComSpeed);
    const bool sent = send_command_frame(row, p1, p2, p3);
    if (!sent) {
        link_.CloseMScomm();
        return false;
    }
    if (!link_.wait_for_reply(replyLen, deadline_from_now())) {
        timeout();
        return false;
    }
    link_.CloseMScomm();
    return sent;
}

bool Transactions::DSPsendData(std::uint8_t CommandCode, std::uint8_t Length, std::span<const std::uint8_t> vars,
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
        result = link_.wait_for_reply(2, deadline_from_now());
        if (result) link_.clear_rx();
    } else {
        link_.clear_rx();
    }
    // Length is widened before adding, so Length 255 waits for 256 bytes. Length 4 waits for 5.
    if (!link_.wait_for_reply(static_cast<std::size_t>(Length) + 1, deadline_from_now())) {
        timeout();
        return false;
    }
    link_.CloseMScomm();
    // The data reply decides success of the exchange, but a missed acknowledge still makes the
    // call return false.
    return result;
}

bool Transactions::WaitForAck() {
    // A missed acknowledge flashes the status and closes the port. An acknowledge that is too
    // short or has the wrong second byte returns false with the port still open.
    if (link_.wait_for_input(2, deadline_from_now())) {
        const Bytes ack = link_.GetMScommInBuffer();
        return ack.size() >= 2 && ack[1] == kAckByte;
    }
    CommPortTimeOut();
    link_.CloseMScomm();
    return false;
}

void Transactions::CommPortTimeOut() {
    // When status_text has no text for this outcome, nothing is flashed.
    if (const auto t = status_text(Result{Outcome::CommTimeout})) status_.flash_status(t->text);
}

// ---------------------------------------------------------------------------
// Writes

void Transactions::send_frame(const Bytes& frame) {
    link_.ClearMScommInput();
    link_.SendMScommString(frame);
}

bool Transactions::send_write(const Bytes& frame) {
    // Does not open the port, so `open_for_writes` must come first.
    send_frame(frame);
    return WaitForAck();
}

bool Transactions::send_unanswered(int row, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
    const auto frame = checked_frame([&] { return command_frame(table_, row, device_address(m_.DevAdr), p1, p2, p3); });
    if (!frame) return false;
    send_frame(*frame);
    return true;
}

bool Transactions::WriteBqToAmp(std::uint8_t DSP_num, std::int16_t Subadress, const CoefSet& coefs,
                                 std::uint8_t preset, bool ToEEPROM) {
    // ToEEPROM picks the preset form of the frame. Otherwise nullopt selects working memory, and
    // `preset` is ignored. An EncodeError is shown and nothing is sent.
    const auto f = built_or_message<EncodeError>(prompter_, [&] {
        return bq_frame(device_address(m_.DevAdr), DSP_num, Subadress, coefs,
                        ToEEPROM ? PresetTarget(preset) : std::nullopt);
    });
    return f && send_write(*f);
}

bool Transactions::WriteMixcoefToAmp(std::uint8_t DSP_num, std::int16_t Subadress, double value,
                                      std::uint8_t preset, bool ToEEPROM) {
    const auto f = built_or_message<EncodeError>(prompter_, [&] {
        return mixcoef_frame(device_address(m_.DevAdr), DSP_num, Subadress, value,
                             ToEEPROM ? PresetTarget(preset) : std::nullopt);
    });
    return f && send_write(*f);
}

bool Transactions::WriteDelayToAmp(std::uint8_t DSP_num, std::int16_t Subadress, double delay_1, double delay_2,
                                    double delay_3, std::uint8_t preset, bool ToEEPROM) {
    const auto f = built_or_message<EncodeError>(prompter_, [&] {
        return delay_frame(device_address(m_.DevAdr), DSP_num, Subadress, delay_1, delay_2, delay_3,
                           ToEEPROM ? PresetTarget(preset) : std::nullopt);
    });
    return f && send_write(*f);
}

}  // namespace zent::link
