/*
 * Encodes DSP writes as frames: length, address low and high, command code, optional preset, DSP,
 * slot low byte, four bytes per value, a zero byte, then the checksum. The preset form uses the
 * next command code. `Planner` walks the SetupRecord in download order and collects frames into a
 * DownloadPlan. A status label set by `status` rides on the next frame only. `full_plan` fixes the
 * section order for working memory or a preset, while `gain_plan` plans only the gains.
 */
#include "link/writes.h"

#include <cmath>
#include <cstdio>
#include <span>

#include "link/fixed_point.h"

namespace zent::link {

namespace {

constexpr std::uint8_t kBqCode = 60, kMixCode = 69, kDelayCode = 71;  // +1 for the preset form

std::string where(std::uint8_t dsp, std::int16_t slot) {
    return "DSP " + std::to_string(dsp) + " slot " + std::to_string(slot);
}

// encode_fixed yields nothing outside the amplifier's range. The message prints 17 significant
// digits so the rejected double shows exactly. The throw abandons the whole frame.
void append_value(Bytes& f, double x, std::uint8_t dsp, std::int16_t slot) {
    const auto v = encode_fixed(x);
    if (!v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", x);
        throw EncodeError("the value " + std::string(text) + " for " + where(dsp, slot) +
                          " cannot be sent: the amplifier takes values from -256 up to 256");
    }
    f.insert(f.end(), v->begin(), v->end());
}

Bytes write_frame(std::uint8_t base_code, DeviceAddress address, std::uint8_t dsp, std::int16_t slot,
                  std::span<const double> values, PresetTarget preset) {
    // The length byte matches the bytes pushed here. A mix write without a preset is 7+0+4 = 11,
    // and with a preset 12.
    const std::size_t p = preset ? 1 : 0;
    Bytes f;
    f.reserve(7 + p + 4 * values.size());
    f.push_back(static_cast<std::uint8_t>(7 + p + 4 * values.size()));
    f.push_back(address.low);
    f.push_back(address.high);
    f.push_back(static_cast<std::uint8_t>(base_code + p));
    if (preset) f.push_back(*preset);
    f.push_back(dsp);
    // Only the slot's low byte is sent, so slot 256 would go out as 0.
    f.push_back(static_cast<std::uint8_t>(slot & 0xFF));
    for (const double v : values) append_value(f, v, dsp, slot);
    f.push_back(0);
    put_checksum(f);
    return f;
}

// Walks the record in download order and collects the frames.
class Planner {
public:
    Planner(const SetupRecord& rec, const ModuleValues& m, PresetTarget preset)
        : rec_(rec), m_(m), preset_(preset), address_(device_address(m.DevAdr)) {}

    // The label is attached by the next `add` and then cleared, so only the first frame of a group
    // carries it.
    void status(std::string text) { pending_status_ = std::move(text); }

    void bq(std::uint8_t dsp, int slot, const CoefTable& table, int section) {
        add(bq_frame(address_, dsp, static_cast<std::int16_t>(slot), table.section(section), preset_));
    }
    void mix(std::uint8_t dsp, int slot, double value) {
        add(mixcoef_frame(address_, dsp, static_cast<std::int16_t>(slot), value, preset_));
    }
    void delay(std::uint8_t dsp, int slot, double d1, double d2, double d3) {
        add(delay_frame(address_, dsp, static_cast<std::int16_t>(slot), d1, d2, d3, preset_));
    }

    void global_eq() {
        // Each of the six global sections goes to four slots: 103+s on both DSPs, plus 79+s and
        // 91+s on DSP 0.
        for (int s = 0; s <= 5; ++s) {
            bq(0, 103 + s, rec_.Eq_glob_v, s);
            bq(1, 103 + s, rec_.Eq_glob_v, s);
            bq(0, 79 + s, rec_.Eq_glob_v, s);
            bq(0, 91 + s, rec_.Eq_glob_v, s);
        }
    }
    void crossovers() {
        for (int s = kCrossFirst; s <= kCrossLast; ++s) {
            bq(0, 52 + s, rec_.Cross_main_v, s);
            bq(0, 56 + s, rec_.Cross_main_v, s);
        }
        for (int s = kCrossFirst; s <= kCrossLast; ++s) {
            bq(0, 72 + s, rec_.Cross_line_v, s);
            bq(1, 72 + s, rec_.Cross_line_v, s);
        }
    }
    void main_driver() {
        // With main_link set, the right channel reuses the left table.
        const CoefTable& right = rec_.main_link ? rec_.Eq_main_left_v : rec_.Eq_main_right_v;
        for (int s = 0; s <= 5; ++s) bq(0, 85 + s, rec_.Eq_main_left_v, s);
        // Sections 6 and 7 go to DSP 1, while sections 0 to 5 go to DSP 0.
        for (int s = 6; s <= 7; ++s) bq(1, 79 + s, rec_.Eq_main_left_v, s);
        for (int s = 0; s <= 5; ++s) bq(0, 97 + s, right, s);
        for (int s = 6; s <= 7; ++s) bq(1, 91 + s, right, s);
    }
    void line_driver() {
        const CoefTable& right = rec_.line_link ? rec_.Eq_line_left_v : rec_.Eq_line_right_v;
        for (int s = 0; s <= 5; ++s) bq(0, 109 + s, rec_.Eq_line_left_v, s);
        for (int s = 0; s <= 5; ++s) bq(1, 109 + s, right, s);
    }
    void voicing() {
        for (int s = 0; s <= 3; ++s) {
            bq(1, 81 + s, rec_.Eq_mainvoice_v, s);
            bq(1, 93 + s, rec_.Eq_mainvoice_v, s);
        }
    }
    void polarity() {
        const auto pol = [](bool inverted) { return inverted ? -1.0 : 1.0; };
        // Product 2 has its main-left output wired the other way round.
        const double main_left = m_.ProductCode == 2 ? -pol(rec_.main_left_pol) : pol(rec_.main_left_pol);
        mix(1, 143, main_left);
        mix(1, 148, pol(rec_.main_right_pol));
        mix(0, 6, pol(rec_.line_left_pol));
        mix(1, 206, pol(rec_.line_right_pol));
    }

    // Main mixer slots of DSP 0 by mono mode: {slot 1, slot 2, slot 8, slot 7}.
    struct MainMix {
        double s1, s2, s8, s7;
    };
    MainMix main_mix(bool apply_mutes) const {
        const double gL = linear_gain(rec_.main_left_gain), gR = linear_gain(rec_.main_right_gain);
        MainMix mm{};
        switch (rec_.mono_mode) {
            // Each case sets the four slots in field order. For example, DualRight sends gR to
            // slot 8 and gL to slot 7, leaving slots 1 and 2 at zero.
            case MonoMode::Stereo: mm = {gL, 0.0, gR, 0.0}; break;
            case MonoMode::DualLeft: mm = {gL, gR, 0.0, 0.0}; break;
            case MonoMode::DualRight: mm = {0.0, 0.0, gR, gL}; break;
        }
        // Mutes apply only to working memory. A preset stores the unmuted gains.
        if (apply_mutes && rec_.mute_main_left) mm.s1 = mm.s2 = 0.0;
        if (apply_mutes && rec_.mute_main_right) mm.s8 = mm.s7 = 0.0;
        return mm;
    }
    double line_left(bool apply_mutes) const {
        return apply_mutes && rec_.mute_line_left ? 0.0 : linear_gain(rec_.line_left_gain);
    }
    double line_right(bool apply_mutes) const {
        return apply_mutes && rec_.mute_line_right ? 0.0 : linear_gain(rec_.line_right_gain);
    }
    void gains_working_memory() {
        const MainMix mm = main_mix(true);
        mix(0, 1, mm.s1);
        mix(0, 2, mm.s2);
        mix(0, 8, mm.s8);
        mix(0, 7, mm.s7);
        mix(0, 151, line_left(true));
        mix(1, 150, line_right(true));
    }
    void gains_preset() {
        const MainMix mm = main_mix(false);
        // The preset order writes line gains first, then slots 1, 8, 2, 7, unlike the
        // working-memory order.
        mix(0, 151, line_left(false));
        mix(1, 150, line_right(false));
        mix(0, 1, mm.s1);
        mix(0, 8, mm.s8);
        mix(0, 2, mm.s2);
        mix(0, 7, mm.s7);
    }
    void delays() {
        // The amplifier counts delay in samples times 65536; the value sent
        // is samples / 128 in the 2^23 fixed point.
        delay(0, 250, rec_.main_left_delay / 128.0, 0.0, rec_.line_left_delay / 128.0);
        delay(1, 250, 0.0, rec_.main_right_delay / 128.0, rec_.line_right_delay / 128.0);
    }

    DownloadPlan take() { return std::move(plan_); }

private:
    void add(Bytes frame) {
        // The moved-from label is cleared so that the next frame starts with an empty status.
        plan_.push_back(PlannedWrite{std::move(frame), std::move(pending_status_)});
        pending_status_.clear();
    }

    const SetupRecord& rec_;
    const ModuleValues& m_;
    PresetTarget preset_;
    DeviceAddress address_;
    std::string pending_status_;
    DownloadPlan plan_;
};

DownloadPlan full_plan(const SetupRecord& rec, const ModuleValues& m, PresetTarget preset) {
    Planner p(rec, m, preset);
    p.status("writing global Eq's");
    p.global_eq();
    p.status("writing crossovers");
    p.crossovers();
    // Working memory gets the global equalizer a second time after the
    // crossovers; a preset needs it once.
    if (!preset) p.global_eq();
    p.status("writing Main driver Eq's");
    p.main_driver();
    p.status("writing Line driver Eq's");
    p.line_driver();
    p.status("writing Main Voice Eq's");
    p.voicing();
    p.status("writing Gain & delay");
    p.polarity();
    if (preset)
        p.gains_preset();
    else
        p.gains_working_memory();
    // Delays always come last in both plan forms.
    p.delays();
    return p.take();
}

}  // namespace

// Uses 10^(dB/20) via exp and log. 0 dB gives 1, 6 dB about 1.995, and -20 dB gives 0.1.
double linear_gain(double dB) { return std::exp(std::log(10.0) * dB / 20.0); }

Bytes bq_frame(DeviceAddress address, std::uint8_t DSP_num, std::int16_t Subadress, const CoefSet& coefs,
               PresetTarget preset) {
    // The a1 and a2 coefficients are negated before sending, and the b coefficients are sent as
    // they are.
    const double values[5] = {-coefs[kA1], -coefs[kA2], coefs[kB0], coefs[kB1], coefs[kB2]};
    return write_frame(kBqCode, address, DSP_num, Subadress, values, preset);
}

Bytes mixcoef_frame(DeviceAddress address, std::uint8_t DSP_num, std::int16_t Subadress, double value,
                    PresetTarget preset) {
    const double values[1] = {value};
    return write_frame(kMixCode, address, DSP_num, Subadress, values, preset);
}

Bytes delay_frame(DeviceAddress address, std::uint8_t DSP_num, std::int16_t Subadress, double delay_1, double delay_2,
                  double delay_3, PresetTarget preset) {
    const double values[3] = {delay_1, delay_2, delay_3};
    return write_frame(kDelayCode, address, DSP_num, Subadress, values, preset);
}

DownloadPlan dsp_update_plan(const SetupRecord& rec, const ModuleValues& m) { return full_plan(rec, m, std::nullopt); }

DownloadPlan preset_plan(const SetupRecord& rec, const ModuleValues& m, std::uint8_t preset) {
    return full_plan(rec, m, preset);
}

DownloadPlan gain_plan(const SetupRecord& rec, const ModuleValues& m) {
    Planner p(rec, m, std::nullopt);
    // No `status` call is made, so every PlannedWrite here carries an empty label.
    p.gains_working_memory();
    return p.take();
}

}  // namespace zent::link
