#include "link/downloads.h"

#include <exception>

namespace zent::link {

std::optional<DownloadPlan> Downloads::plan_or_report(const std::function<DownloadPlan()>& build) {
    // Every frame is built before the first is sent, so a value that cannot
    // be encoded stops the download with nothing written.
    return Transactions::built_or_message<std::exception>(prompter_, build);
}

bool Downloads::run_writes(const DownloadPlan& plan, bool report_progress) {
    const int total = static_cast<int>(plan.size());
    if (total == 0) return true;
    const auto send = [&](int i) {
        const auto& w = plan[static_cast<std::size_t>(i)];
        if (!w.status.empty()) status_.set_status(w.status, std::nullopt);
        tx_.send_frame(w.frame);
    };
    // The next write goes out as soon as the previous one is acknowledged;
    // the progress of the previous one is shown while it is on the wire.
    send(0);
    for (int i = 0; i < total; ++i) {
        if (!tx_.WaitForAck()) return false;
        if (i + 1 < total) send(i + 1);
        if (report_progress) status_.progress(i + 1, total);
    }
    return true;
}

Result Downloads::download(const std::optional<DownloadPlan>& plan, bool mute_around) {
    if (!plan) return show_result(Result{Outcome::ProgrammingAborted});
    if (!tx_.open_for_writes()) {
        tx_.close();
        return show_result(Result{Outcome::ProgrammingAborted});
    }
    // The mute commands get no reply; they share the opening of the writes.
    if (mute_around && tx_.send_unanswered(kRowMute, 1, 0, 0)) show(status_, Result{Outcome::MuteOn});
    status_.set_status("", StatusColor::Red);
    status_.progress(0, static_cast<int>(plan->size()));
    if (!run_writes(*plan, true)) {
        // The amplifier stays muted: it holds part of the new settings only.
        tx_.close();
        return show_result(Result{Outcome::ProgrammingAborted});
    }
    show(status_, Result{Outcome::WritingDone});
    const bool unmuted = mute_around && tx_.send_unanswered(kRowMute, 0, 0, 0);
    tx_.close();
    if (unmuted) show(status_, Result{Outcome::MuteOff});
    return Result{Outcome::WritingDone};
}

Result Downloads::show_result(const Result& r) {
    show(status_, r);
    return r;
}

Result Downloads::DSPUpdate() {
    return download(plan_or_report([&] { return dsp_update_plan(rec_, m_); }), true);
}

Result Downloads::Preset_load_eprom(std::uint8_t preset) {
    return download(plan_or_report([&] { return preset_plan(rec_, m_, preset); }), false);
}

Result Downloads::PresetWrite(int preset) {
    commands_.MuteOn();
    rec_.preset = static_cast<std::uint8_t>(preset);
    const Result written = Preset_load_eprom(rec_.preset);
    commands_.PresetRecall(preset - 1);
    update_gain();
    commands_.update_volume();
    commands_.MuteOff();
    return written;
}

Result Downloads::update_gain() {
    const auto plan = plan_or_report([&] { return gain_plan(rec_, m_); });
    if (!plan) return show_result(Result{Outcome::NoResponse});
    if (!tx_.open_for_writes()) {
        tx_.close();
        return Result{Outcome::PortNotOpened};
    }
    const bool all = run_writes(*plan, false);
    tx_.close();
    return all ? Result{Outcome::GainsSent} : show_result(Result{Outcome::NoResponse});
}

}  // namespace zent::link
