/*
 * Reads the remembered serial port and speed from the ComSettings section, applies them to the
 * module values and the menu ticks, and runs the main window's start-up sequence. Every
 * ReadIniValue call here passes a non-empty default, so a missing key is written to the settings
 * file with that default during start-up.
 */
#include "model/startup.h"

#include "dsp/coef_updates.h"
#include "model/numbers.h"

namespace zent {

namespace {
constexpr const char* kComSettings = "ComSettings";
constexpr const char* kSpeedTexts[] = {"9600", "57600", "115200"};
}  // namespace

std::uint8_t remembered_port_value(Settings& settings) {
    // Text that does not start with a number, or a number that does not fit a byte, gives 0; a
    // missing key reads as 1.
    return to_byte(leading_number(settings.ReadIniValue(kComSettings, "ComPort", "1"))).value_or(0);
}

std::uint8_t remembered_port(Settings& settings) {
    const std::uint8_t n = remembered_port_value(settings);
    return (n == 0 || n > 16) ? 1 : n;
}

std::uint8_t remembered_speed_code(Settings& settings) {
    const double speed = leading_number(settings.ReadIniValue(kComSettings, "ComSpeed", "9600"));
    // Only the exact values 115200 and 57600 are recognized; anything else, such as 38400, gives
    // the 9600 code.
    return speed == 115200 ? kSpeed115200 : speed == 57600 ? kSpeed57600 : kSpeed9600;
}

void SelectComPort(ModuleValues& m, CommMenus& menus, Settings& settings, std::uint8_t n) {
    m.ComPort = (n == 0 || n > 16) ? 1 : n;
    menus.port_ticked.fill(false);
    menus.port_ticked[m.ComPort] = true;
    // n is written as passed, so a stored 0 or 20 stays in the file while port 1 is selected.
    settings.WriteIniValue(kComSettings, "ComPort", std::to_string(n));
}

void SelectComSpeed(ModuleValues& m, CommMenus& menus, Settings& settings, std::uint8_t code) {
    if (code > kSpeed115200) code = kSpeed9600;
    m.ComSpeed = code;
    menus.speed_ticked.fill(false);
    menus.speed_ticked[code] = true;
    settings.WriteIniValue(kComSettings, "ComSpeed", kSpeedTexts[code]);
}

void run_startup(SetupRecord& rec, ModuleValues& m, CommMenus& menus, Settings& settings, PortProber& prober,
                 StartupHooks& hooks) {
    // Product of the last connection: "2" starts with "IR control" enabled.
    const std::string product = settings.ReadIniValue("Kestrova DSP", "Product", "?");
    menus.ir_enabled = leading_number(product) == 2.0;

    rec.Fs = kFsDefault;
    SetProductCode(m, 2);
    hooks.set_not_connected_state();

    rec.apply_flag_defaults();

    // A port number that is not a number, or does not fit a Byte, selects COM1.
    SelectComPort(m, menus, settings, remembered_port_value(settings));

    m.DevAdr = settings.ReadIniValue(kComSettings, "DevAdr", "?");

    SelectComSpeed(m, menus, settings, remembered_speed_code(settings));

    // Probing uses m.ComSpeed, so the speed is selected first; each of ports 1..16 is shown only
    // when it opened.
    for (std::uint8_t n = 1; n <= 16; ++n) menus.port_visible[n] = prober.ProbeComPort(n, m.ComSpeed);

    hooks.clear_status_and_product();
    SetProductCode(m, 0);

    rec.preset = 1;
    rec.volume = 0;
    hooks.show_output_stage(rec);

    rec.apply_table_defaults();
    rec.apply_crossover_defaults();
    // The tables hold what the parameters say from the start: the default
    // crossovers are Linkwitz-Riley at 100 Hz, not full range.
    dsp::design_tables_at(rec, rec.Fs);

    hooks.prepare_pictures();
    rec.main_link = true;
    rec.line_link = true;
    hooks.tick_links(rec);
    hooks.redraw_overview();
    hooks.init_frame();
    hooks.build_command_table();

    const double debug = leading_number(settings.ReadIniValue("AmpCom", "Debug", "0"));
    // Only the exact value 42 shows the window; a missing key is stored as 0.
    hooks.show_traffic_window(debug == kDebugSwitch);
}

}  // namespace zent
