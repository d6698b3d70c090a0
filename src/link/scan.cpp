/*
 * Probes each address of a range on one port opened for the whole scan. For each address, `ask`
 * clears old input, sends a status request and waits up to `per_address` for the reply. Only an
 * address that answers the status request is asked for its release. Product and volume come from
 * fixed offsets in the status reply, and the release comes from bytes 1 and 2 of its reply.
 * `scan_time_out` turns the settings text into the per-address wait.
 */
#include "link/scan.h"

#include <string>

#include "link/commands.h"
#include "link/frame.h"
#include "model/startup.h"

namespace zent::link {

namespace {

// Byte offsets in the status reply. The volume is little-endian: byte 2 is the low byte and byte 3
// the high byte.
constexpr std::size_t kProductAt = 23, kVolumeLowAt = 2, kVolumeHighAt = 3;
constexpr std::size_t kReleaseReplyLength = 3;

// One request to one address on the open port: the reply in RxBuffer, or
// false when fewer than `length` bytes came back within the time-out.
bool ask(ComLink& link, int row, int address, std::size_t length, std::chrono::milliseconds per_address) {
    // Both the driver's input and RxBuffer are emptied, so bytes left over from the previous
    // address cannot count toward this address's reply.
    link.ClearMScommInput();
    link.clear_rx();
    link.SendMScommString(request_frame(InitCommandTable(), row, device_address(std::to_string(address))));
    // Both must hold: the wait must succeed and RxBuffer must hold at least `length` bytes.
    return link.wait_for_reply(length, Clock::now() + per_address) && link.RxBuffer().size() >= length;
}

}  // namespace

std::chrono::milliseconds scan_time_out(Settings& settings) {
    const std::string text =
        settings.ReadIniValue("ComSettings", "Scan_time_out", std::to_string(kDefaultScanTimeOutMs));
    try {
        // stoi throws on text with no leading number, and on values out of int range. Both cases
        // fall to the default. "0" or "-5" parse but fail the check below and also give 60 ms.
        const int ms = std::stoi(text);
        if (ms > 0) return std::chrono::milliseconds(ms);
    } catch (const std::exception&) {
    }
    return std::chrono::milliseconds(kDefaultScanTimeOutMs);
}

std::vector<ScannedAmplifier> scan_line(ComLink& link, const ModuleValues& m, ScanRange range,
                                        std::chrono::milliseconds per_address,
                                        const std::function<void(int)>& progress) {
    std::vector<ScannedAmplifier> found;
    // When the port fails to open, the empty list returns without a close.
    if (!link.SetupMScomm(m.ComPort, m.ComSpeed)) return found;
    for (int address = range.from; address <= range.to; ++address) {
        if (progress) progress(address);
        if (!ask(link, kRowStatus, address, kStatusReplyLength, per_address)) continue;
        const Bytes& status = link.RxBuffer();
        ScannedAmplifier a;
        a.address = address;
        a.product = status[kProductAt];
        // Example: high byte FFh and low byte 38h give 256*255+56 = 65336, which converts to -200
        // as int16.
        a.volume = static_cast<std::int16_t>(256 * status[kVolumeHighAt] + status[kVolumeLowAt]);
        // A missing release answer leaves `release` as nullopt, and the amplifier is still listed.
        if (ask(link, kRowReadRelease, address, kReleaseReplyLength, per_address))
            a.release = std::array<std::uint8_t, 2>{link.RxBuffer()[1], link.RxBuffer()[2]};
        found.push_back(a);
    }
    link.CloseMScomm();
    return found;
}

}  // namespace zent::link
