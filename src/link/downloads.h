// The download sequences: everything into working memory ("DSP Update") or
// into a preset ("Preset Write"), and the gain update that follows every
// gain or mute change. Each returns its outcome and shows its status texts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "link/commands.h"
#include "link/interfaces.h"
#include "link/outcome.h"
#include "link/transactions.h"
#include "link/writes.h"
#include "model/module_values.h"
#include "model/setup_record.h"

namespace zent::link {

class Downloads {
public:
    Downloads(SetupRecord& rec, const ModuleValues& m, Transactions& tx, AmpCommands& commands,
              StatusSink& status, Prompter& prompter)
        : rec_(rec), m_(m), tx_(tx), commands_(commands), status_(status), prompter_(prompter) {}

    // "DSP Update": WritingDone, or ProgrammingAborted (the amplifier stays muted).
    Result DSPUpdate();
    // "Preset Write" into position 1..7 (see preset_position in
    // link/answers.h): mute, download, recall it, gains, volume, unmute.
    // The outcome is the download's.
    Result PresetWrite(int preset);
    // Everything into preset 1..7.
    Result Preset_load_eprom(std::uint8_t preset);
    // The output gains and mutes into working memory.
    Result update_gain();

private:
    // Opens the port once and sends every write of the plan, each after the
    // acknowledge of the one before; with `mute_around` the mute commands go
    // out on the same opening, before the first write and after a complete
    // download. No plan (a value that cannot be sent): nothing is sent.
    Result download(const std::optional<DownloadPlan>& plan, bool mute_around);
    bool run_writes(const DownloadPlan& plan, bool report_progress);
    Result show_result(const Result& r);
    std::optional<DownloadPlan> plan_or_report(const std::function<DownloadPlan()>& build);

    SetupRecord& rec_;
    const ModuleValues& m_;
    Transactions& tx_;
    AmpCommands& commands_;
    StatusSink& status_;
    Prompter& prompter_;
};

}  // namespace zent::link
