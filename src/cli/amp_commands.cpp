// frames, download, connect and the amplifier's everyday commands over a
// serial device. The commands drive the same link as the window; each
// command's outcome decides its exit status, and a successful one prints the
// status text the window would show.
#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

#include "cli/cli_common.h"
#include "dsp/coef_updates.h"
#include "files/setup_file.h"
#include "files/venue.h"
#include "files/venue_report.h"
#include "link/amp_controller.h"
#include "link/answers.h"
#include "link/com_link.h"
#include "link/port_map.h"
#include "link/scan.h"
#include "link/qt/qt_serial_port.h"
#include "link/traffic_log.h"
#include "link/writes.h"
#include "model/module_values.h"
#include "model/settings.h"
#include "model/setup_record.h"


namespace zent::cli {

namespace {

using link::AmpController;

// Options every command that talks to the amplifier shares.
struct LinkArgs {
    std::string port;
    // Restricted by add_link_options to 9600, 57600 or 115200; speed_code turns it into the code
    // stored in the session's values.
    int speed = 9600;
    // Copied as text into the session's DevAdr; the scan and deploy commands remove this option,
    // so there it always stays "0".
    std::string address = "0";
    std::string settings;  // empty: the tool's own setup.ini
    // When set, the Session starts the traffic log as its last construction step.
    bool log = false;
};

// Binds the options straight to the fields of a, so a must outlive parsing and the callback. Every
// caller keeps its arguments in a shared_ptr that the callback captures. --port is required, so a
// command cannot run without a device.
void add_link_options(CLI::App* cmd, LinkArgs& a) {
    cmd->add_option("--port", a.port, "Serial device to use, e.g. /dev/ttyUSB0 or the simulator's link")->required();
    cmd->add_option("--speed", a.speed, "Line speed")->check(CLI::IsMember({9600, 57600, 115200}))->capture_default_str();
    cmd->add_option("--address", a.address, "Device address text of the amplifier")->capture_default_str();
    cmd->add_option("--settings", a.settings, "Settings file to record the connection in (default: the tool's setup.ini)");
    cmd->add_flag("--log", a.log, "Write the traffic to Log.txt beside the settings file");
}

std::string program_dir() {
    std::error_code ec;
    // Reads the Linux /proc/self/exe link. On any error ec is set and the result is an empty
    // string, which is then what default_settings_dir receives.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::uint8_t speed_code(int baud) {
    // Any speed other than 115200 or 57600 falls through to the 9600 code, although the option
    // check already admits only those three.
    return baud == 115200 ? kSpeed115200 : baud == 57600 ? kSpeed57600 : kSpeed9600;
}

// Status texts go to stderr as they change. Progress of a download is one
// line per acknowledged write.
class CliStatus : public link::StatusSink {
public:
    // Prints a text only when it is non-empty and differs from the previous one; the colour is
    // ignored. For example, "A", "A", "", "A" prints "A" twice, because the empty text still
    // replaces last_.
    void set_status(const std::string& text, std::optional<link::StatusColor>) override {
        if (!text.empty() && text != last_) std::cerr << text << '\n';
        last_ = text;
    }
    void progress(int done, int total) override {
        // A call with done of 0 prints nothing but still resets written. program_amplifier relies
        // on that to count the frames of one download.
        if (done > 0) std::cerr << "written " << done << " of " << total << '\n';
        written = done;
    }
    // Read after a download as the number of acknowledged writes; callers zero it before starting.
    int written = 0;  // writes acknowledged in the latest download

private:
    std::string last_;
};

// Message boxes become lines on stderr. The commands take their answers from
// the command line; nothing asks.
class CliPrompter : public link::Prompter {
public:
    void message(const std::string& text) override { std::cerr << text << '\n'; }
    // Every request for input gets no answer, so a step that needs typed input takes whatever path
    // an empty answer leads to.
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

std::string settings_path(const std::string& given) {
    if (!given.empty()) return given;
    // With no --settings, the file is setup.ini in the directory default_settings_dir derives from
    // the program's own location.
    return (std::filesystem::path(default_settings_dir(program_dir())) / "setup.ini").string();
}

// Everything one command needs to talk to the amplifier.
struct Session {
    // Members are built in declaration order, and the initializer list follows it: settings comes
    // before log, which is placed beside the settings file. com comes after port, prompter and
    // log, and amp comes last. The device lambda ignores the port number it is given and always
    // answers the --port device.
    explicit Session(const LinkArgs& a)
        : settings(settings_path(a.settings)),
          log((std::filesystem::path(settings.path()).parent_path() / "Log.txt").string()),
          com(port, [device = a.port](std::uint8_t) { return device; }, prompter, log),
          amp(rec, m, settings, com, status, prompter, view) {
        // The values are filled after the members are built. ComPort is fixed at 1 because the
        // device lambda maps every number to the same device.
        m.IniPath = settings.path();
        m.ComPort = 1;
        com.hide_port_numbers();
        m.ComSpeed = speed_code(a.speed);
        m.DevAdr = a.address;
        if (a.log) log.start();
    }

    // argc and argv are members declared before app, so they stay valid for as long as the
    // QCoreApplication that is given them. The application object exists before the serial port is
    // built.
    int argc = 1;
    char arg0[12] = "zentdsp-cli";
    char* argv[2] = {arg0, nullptr};
    QCoreApplication app{argc, argv};
    SetupRecord rec = SetupRecord::defaults();
    ModuleValues m;
    Settings settings;
    link::TrafficLog log;
    link::QtSerialPort port;
    CliStatus status;
    CliPrompter prompter;
    link::AmpView view;
    // Declared after port, prompter and log because its constructor is given all three.
    link::ComLink com;
    // Declared last: it is given the record, values, settings, link, status, prompter and view,
    // all of which are built by then.
    AmpController amp;
};

// Reports the command's outcome: its status text on stdout after success;
// otherwise a failure saying what the window would have said.
void report(const link::Result& r) {
    // On success the status text, if any, goes to stdout and nothing is thrown. On failure a
    // Failure carries the status text, or a fixed no-reply text when there is none, giving exit
    // status 1.
    const auto text = link::status_text(r);
    if (r.succeeded()) {
        if (text) std::cout << text->text << '\n';
        return;
    }
    throw Failure(text ? text->text : std::string("no reply from the amplifier"));
}

void check_preset(int preset) {
    // Callers check only when --preset was given, because the default 0 would fail here.
    if (preset < 1 || preset > 7) throw UsageError("--preset must be 1 to 7");
}

struct FramesArgs {
    std::string path;
    // 0 stands for no --preset; the callback tests the option's count, not this value.
    int preset = 0;
    std::string address = "0";
    int product = 0;
    bool as_stored = false;
};

struct DownloadArgs {
    std::string path;
    int preset = 0;
    int product = 0;
    bool as_stored = false;
    LinkArgs link;
};

// One amplifier found by a scan: address, product, release, volume and role,
// separated by tabs (product names hold spaces). The release is "-" when its
// request went unanswered; the role cannot be read from the amplifier.
std::string scan_line_text(const link::ScannedAmplifier& a) {
    // The two release entries are printed back to back, so entries 1 and 2 give "12"; with no
    // release the column is "-".
    const std::string release =
        a.release ? std::to_string((*a.release)[0]) + std::to_string((*a.release)[1]) : std::string("-");
    return std::to_string(a.address) + '\t' + link::product_info(a.product).short_name + '\t' + release + '\t' +
           link::volume_text(a.volume) + "\t-";
}

// One amplifier of a venue: identified by a one-address scan (so an absent
// one costs the scan's time-out, and nothing else is sent to it), checked
// against the product its design was made for, designed at its rate and
// downloaded. The session's record and address are the amplifier's for the
// time of the download.
files::VenueRow program_amplifier(Session& s, const files::VenueAmplifier& a, bool continue_on_error,
                                  std::chrono::milliseconds per_address) {
    // The time includes the scan, so an absent amplifier's row shows roughly the scan time-out.
    const auto start = std::chrono::steady_clock::now();
    // A row starts as not found with no frames, and stays so when the scan finds nothing.
    files::VenueRow row{a.address, a.name, a.setup, "", 0, files::kVenueNotFound, 0.0};
    // Scans a range of exactly one address, the entry's own, with the given time-out.
    const auto found = link::scan_line(s.com, s.m, {a.address, a.address}, per_address);
    if (!found.empty()) {
        const auto info = link::product_info(found.front().product);
        row.product = info.short_name;
        // An unknown product is refused even with continue_on_error, because there is no known
        // code to design the tables for.
        if (!info.known) {
            row.outcome = files::kVenueUnknownProduct;
        } else if (a.product && *a.product != info.code && !continue_on_error) {
            row.outcome = files::kVenueWrongProduct;
        } else {
            // The shared session record and address are overwritten for each amplifier, so nothing
            // of one entry's design carries into the next.
            s.rec = a.design;
            s.m.DevAdr = std::to_string(a.address);
            SetProductCode(s.m, info.code);
            design_for_product(s.rec, info.code, false);
            // Zeroed so that row.frames counts only this download's acknowledged writes.
            s.status.written = 0;
            // An entry with a preset is written into that preset; otherwise it goes to working
            // memory.
            const link::Result r = a.preset ? s.amp.downloads.Preset_load_eprom(static_cast<std::uint8_t>(*a.preset))
                                            : s.amp.downloads.DSPUpdate();
            row.frames = s.status.written;
            row.outcome = r.succeeded() ? files::kVenueDone : files::kVenueAborted;
        }
    }
    row.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return row;
}

struct DeployArgs {
    std::string venue;
    bool continue_on_error = false;
    bool only_failed = false;
    LinkArgs link;
};

}  // namespace

// Every subcommand keeps its argument storage in a shared_ptr captured by its callback, because
// CLI11 writes the parsed values into that storage before the callback runs.
void add_amp_commands(CLI::App& app) {
    // ---- ports: which device each port number of the tool means
    auto* po = app.add_subcommand("ports", "List the port numbers COM1..COM16 and the device each one opens");
    auto ports_settings = std::make_shared<std::string>();
    po->add_option("--settings", *ports_settings, "Settings file (default: the tool's setup.ini)");
    po->callback([ports_settings] {
        Settings settings(settings_path(*ports_settings));
        // Prints one "COM<n> <device>" line for each entry of the port map built from the
        // settings; no device is opened.
        for (const auto& [n, device] : link::port_map(settings)) std::cout << "COM" << n << ' ' << device << '\n';
    });

    // ---- frames: dry run of a download
    auto* fr = app.add_subcommand("frames", "Print every write frame of a download as hex, nothing opened");
    auto fa = std::make_shared<FramesArgs>();
    fr->add_option("FILE", fa->path, "Set-up file (.dsp)")->required();
    fr->add_option("--preset", fa->preset, "Frames of the download into preset N (1..7) instead of working memory");
    fr->add_option("--address", fa->address, "Device address text")->capture_default_str();
    fr->add_option("--product", fa->product, "Product code")->check(CLI::Range(0, 255))->capture_default_str();
    add_as_stored_flag(fr, fa->as_stored);
    // Builds the same download plan a real download would, without a Session, so no port or Qt
    // application is created.
    fr->callback([fa, fr] {
        if (fr->count("--preset") > 0) check_preset(fa->preset);
        SetupRecord rec = load_design(fa->path);
        ModuleValues m;
        m.DevAdr = fa->address;
        m.ProductCode = static_cast<std::uint8_t>(fa->product);
        // The design is adjusted for the product code given (0 by default) before the plan is
        // built.
        design_for_product(rec, m.ProductCode, fa->as_stored);
        link::DownloadPlan plan;
        try {
            // Building the plan can throw for a design it cannot encode; the error is reported
            // with the file's path.
            plan = fr->count("--preset") > 0 ? link::preset_plan(rec, m, static_cast<std::uint8_t>(fa->preset))
                                             : link::dsp_update_plan(rec, m);
        } catch (const std::exception& e) {
            throw Failure(fa->path + ": " + e.what());
        }
        // Each planned write becomes one hex line, in the order the download would send them.
        for (const auto& w : plan) std::cout << link::hex_line(w.frame) << '\n';
    });

    // ---- download
    auto* dl = app.add_subcommand("download", "Send a design to the amplifier (DSP Update, or into a preset)");
    auto da = std::make_shared<DownloadArgs>();
    dl->add_option("FILE", da->path, "Set-up file (.dsp)")->required();
    add_link_options(dl, da->link);
    dl->add_option("--preset", da->preset, "Write into preset N (1..7) instead of working memory");
    dl->add_option("--product", da->product, "Product code, instead of the one the amplifier reports")
        ->check(CLI::Range(0, 255));
    add_as_stored_flag(dl, da->as_stored);
    dl->callback([da, dl] {
        const bool to_preset = dl->count("--preset") > 0;
        if (to_preset) check_preset(da->preset);
        // The design is loaded before the Session opens the port, so an unreadable file fails
        // without touching the amplifier.
        const SetupRecord design = load_design(da->path);
        Session s(da->link);
        s.rec = design;
        // Identify the amplifier first, as Connect does: its product sets the
        // rate the tables are designed at.
        const link::Result id = s.amp.commands.Connect();
        // Only a missing or illegal reply ends the command here; an unknown product still
        // continues, so that --product can stand in for it.
        if (id.outcome == link::Outcome::NoLegalResponse) report(id);
        // --product overrides whatever Connect reported. Without it, anything but a clean
        // identification fails and names the product code that was read.
        if (dl->count("--product") > 0)
            s.m.ProductCode = static_cast<std::uint8_t>(da->product);
        else if (id.outcome != link::Outcome::Identified)
            throw Failure(std::string("unknown product: ") + link::product_info(id.product).short_name);
        design_for_product(s.rec, s.m.ProductCode, da->as_stored);
        const link::Result r = to_preset ? s.amp.downloads.Preset_load_eprom(static_cast<std::uint8_t>(da->preset))
                                         : s.amp.downloads.DSPUpdate();
        // A failed download gives a fixed message rather than the status text.
        if (!r.succeeded()) throw Failure("Programming aborted");
    });

    // ---- connect
    auto* co = app.add_subcommand("connect", "Identify the amplifier; prints the product name and the volume");
    auto ca = std::make_shared<LinkArgs>();
    add_link_options(co, *ca);
    co->callback([ca] {
        Session s(*ca);
        const link::Result r = s.amp.commands.Connect();
        const char* product = link::product_info(r.product).short_name;
        // An unknown product fails with its name. Any other outcome that is not an identification
        // is handed to report; a success is printed as the product name and the volume text on two
        // lines.
        if (r.outcome == link::Outcome::UnknownProduct) throw Failure(std::string("unknown product: ") + product);
        if (r.outcome != link::Outcome::Identified) report(r);
        std::cout << product << '\n' << link::volume_text(r.volume) << '\n';
    });

    // ---- power
    auto* pw = app.add_subcommand("power", "Switch the amplifier on when it is off, off when it is on");
    auto pa = std::make_shared<LinkArgs>();
    add_link_options(pw, *pa);
    pw->callback([pa] {
        Session s(*pa);
        report(s.amp.commands.Power());
    });

    // ---- mute
    auto* mu = app.add_subcommand("mute", "Overall mute: on, off, or toggle (no argument) as the Mute button does");
    auto ma = std::make_shared<LinkArgs>();
    auto mode = std::make_shared<std::string>();
    mu->add_option("STATE", *mode, "on or off")->check(CLI::IsMember({"on", "off"}));
    add_link_options(mu, *ma);
    mu->callback([ma, mode] {
        Session s(*ma);
        // With no STATE the text is empty and the Mute toggle is sent; the check admits only "on"
        // and "off" otherwise.
        report(*mode == "on"    ? s.amp.commands.MuteOn()
               : *mode == "off" ? s.amp.commands.MuteOff()
                                : s.amp.commands.Mute());
    });

    // ---- volume
    auto* vo = app.add_subcommand("volume", "Set the volume in tenths of a dB (0..999); prints the volume text");
    auto va = std::make_shared<LinkArgs>();
    auto volume = std::make_shared<int>(0);
    vo->add_option("VALUE", *volume, "Volume, tenths of a dB")->required()->check(CLI::Range(0, 999));
    add_link_options(vo, *va);
    vo->callback([va, volume] {
        Session s(*va);
        // The volume, already limited to 0..999 tenths of a dB, is placed in the record, which
        // update_volume then sends. The printed text is taken from the reply, not from the value
        // given.
        s.rec.volume = static_cast<std::int16_t>(*volume);
        const link::Result r = s.amp.commands.update_volume();
        if (!r.succeeded()) throw Failure("No legal response");
        std::cout << link::volume_text(r.volume) << '\n';
    });

    // ---- preset recall
    auto* pr = app.add_subcommand("preset", "Recall preset N (1..7, 8 = Bypass) unless it is locked");
    auto pra = std::make_shared<LinkArgs>();
    auto number = std::make_shared<int>(1);
    pr->add_option("N", *number, "Preset number, 8 for Bypass")->required()->check(CLI::Range(1, 8));
    add_link_options(pr, *pra);
    pr->callback([pra, number] {
        Session s(*pra);
        // PresetRecall takes a zero-based number, so 1 becomes 0 and 8 (Bypass) becomes 7.
        report(s.amp.commands.PresetRecall(*number - 1));
    });

    // ---- preset lock
    auto* lk = app.add_subcommand("lock", "Print the preset lock byte, or write it with --set");
    auto la = std::make_shared<LinkArgs>();
    // -1 means that --set was not given; the range check keeps any given value at 0..255.
    auto lock_value = std::make_shared<int>(-1);
    // For example, 5 sets bits 0 and 2, locking presets 1 and 3.
    lk->add_option("--set", *lock_value, "Lock byte: bit k locks preset k+1, bit 7 Bypass")->check(CLI::Range(0, 255));
    add_link_options(lk, *la);
    lk->callback([la, lock_value] {
        Session s(*la);
        if (*lock_value >= 0) {
            report(s.amp.commands.SavePresetLockByte(static_cast<std::uint8_t>(*lock_value)));
            return;
        }
        const link::Result r = s.amp.commands.GetPresetLockByte();
        // A failed read ends in report's Failure; on success the lock byte is printed as a decimal
        // number.
        if (!r.succeeded()) report(r);
        std::cout << static_cast<int>(r.lock) << '\n';
    });

    // ---- IR
    auto* ir = app.add_subcommand("ir", "Infrared inputs: 0 all disabled, 1 black only, 2 silver only, 3 both");
    auto ia = std::make_shared<LinkArgs>();
    auto choice = std::make_shared<std::string>();
    ir->add_option("CHOICE", *choice, "Choice 0..3 (anything else enables both, as the window does; an empty choice sends nothing)")->required();
    add_link_options(ir, *ia);
    ir->callback([ia, choice] {
        Session s(*ia);
        const auto c = link::ir_choice(*choice, s.prompter);
        // When ir_choice yields no value, nothing is sent and its fallback outcome is reported
        // instead.
        report(c.value ? s.amp.commands.set_ir(*c.value) : link::Result{c.otherwise});
    });

    // ---- address
    auto* ad = app.add_subcommand("address", "Show the amplifier's network address, or set it with --set");
    auto aa = std::make_shared<LinkArgs>();
    auto new_address = std::make_shared<std::string>();
    ad->add_option("--set", *new_address, "New network address 0..99");
    add_link_options(ad, *aa);
    ad->callback([aa, new_address, ad] {
        Session s(*aa);
        // Tested by count, so that a --set given with an empty text still goes to new_address,
        // which checks it against the current address.
        if (ad->count("--set") > 0) {
            report(s.amp.commands.set_address(link::new_address(*new_address, s.m.DevAdr, s.prompter)));
        } else {
            report(s.amp.commands.ShowAddress());
        }
    });

    // ---- master/slave
    auto* ro = app.add_subcommand("role", "Select the master or slave role");
    auto ra = std::make_shared<LinkArgs>();
    auto role = std::make_shared<std::string>();
    ro->add_option("ROLE", *role, "master or slave")->required()->check(CLI::IsMember({"master", "slave"}));
    add_link_options(ro, *ra);
    ro->callback([ra, role] {
        Session s(*ra);
        report(s.amp.commands.MasterSlave(*role == "master"));
    });

    // ---- scan: which addresses answer on the line
    auto* sc = app.add_subcommand("scan", "Ask each address for its product, release and volume; one line per amplifier that answered");
    auto sca = std::make_shared<LinkArgs>();
    auto range = std::make_shared<link::ScanRange>();
    add_link_options(sc, *sca);
    // Taken out after add_link_options added it, so --address is rejected on the scan command
    // line.
    sc->remove_option(sc->get_option("--address"));  // the scan chooses the addresses
    sc->add_option("--from", range->from, "First address")->check(CLI::Range(0, 99))->capture_default_str();
    sc->add_option("--to", range->to, "Last address")->check(CLI::Range(0, 99))->capture_default_str();
    sc->callback([sca, range] {
        Session s(*sca);
        // Each address waits for the time-out taken from the settings, and each address tried is
        // announced on stderr before it is asked.
        const auto found = link::scan_line(s.com, s.m, *range, link::scan_time_out(s.settings),
                                           [](int address) { std::cerr << "address " << address << '\n'; });
        // No answer at all is not a failure: the text goes to stdout and the exit status stays 0.
        if (found.empty()) {
            std::cout << "no amplifier answered\n";
            return;
        }
        for (const auto& a : found) std::cout << scan_line_text(a) << '\n';
    });

    // ---- deploy: every amplifier of a venue file
    auto* de = app.add_subcommand("deploy", "Program every amplifier of a venue file and write a report next to it");
    auto dea = std::make_shared<DeployArgs>();
    de->add_option("VENUE", dea->venue, "Venue file (.json)")->required();
    add_link_options(de, dea->link);
    de->remove_option(de->get_option("--address"));  // each entry names its address
    de->add_flag("--continue-on-error", dea->continue_on_error,
                 "Program an amplifier even when its product is not the one its entry names");
    de->add_flag("--only-failed", dea->only_failed, "Program only the amplifiers that failed in the previous report");
    de->callback([dea] {
        // The whole venue is checked before anything is sent.
        const files::VenueLoad load = files::load_venue(dea->venue);
        // A venue that fails to load stops the command before any Session or port is opened.
        if (!load.venue) throw Failure(load.error);
        // A rerun keeps the rows of the amplifiers done before and programs
        // the others (also entries the earlier report does not have).
        std::vector<files::VenueRow> earlier;
        // Only rows whose outcome was done are kept from the earlier report. A report that cannot
        // be read fails the command, so --only-failed needs an earlier run.
        if (dea->only_failed) {
            std::string error;
            auto rows = files::read_venue_report(dea->venue, error);
            if (!rows) throw Failure(error);
            for (const auto& r : *rows)
                if (r.outcome == files::kVenueDone) earlier.push_back(r);
        }
        Session s(dea->link);
        const auto per_address = link::scan_time_out(s.settings);
        std::vector<files::VenueRow> rows;
        bool all_done = true;
        for (const auto& a : load.venue->amplifiers) {
            // Earlier rows are matched by address alone, and the first match is used.
            const auto done = std::find_if(earlier.begin(), earlier.end(),
                                           [&](const files::VenueRow& r) { return r.address == a.address; });
            if (done != earlier.end()) {
                // A kept row is copied unchanged, time and frame count included, and leaves
                // all_done untouched.
                rows.push_back(*done);
                continue;
            }
            std::cerr << "address " << a.address << ": " << a.name << '\n';
            rows.push_back(program_amplifier(s, a, dea->continue_on_error, per_address));
            all_done = all_done && rows.back().outcome == files::kVenueDone;
        }
        // The report is written before the summary is printed, and a write error fails the command
        // without printing it.
        if (auto e = files::write_venue_report(dea->venue, rows); !e.empty()) throw Failure(e);
        for (const auto& r : rows)
            std::cout << r.address << '\t' << r.name << '\t' << r.outcome << '\t' << r.frames << '\n';
        // The summary is printed first; then any row that is not done gives exit status 1, naming
        // the text report.
        if (!all_done) throw Failure("not every amplifier was programmed; see " +
                                     files::venue_report_path(dea->venue, "txt"));
    });

    // ---- version
    auto* ve = app.add_subcommand("version", "Read the amplifier's software release");
    auto vea = std::make_shared<LinkArgs>();
    add_link_options(ve, *vea);
    ve->callback([vea] {
        Session s(*vea);
        report(s.amp.commands.VersionCheck());
    });
}

}  // namespace zent::cli
