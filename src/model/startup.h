// Port and speed selection, and the start-up sequence of the main window.
//
// The menus are data here: which port and speed entries are ticked and which
// port entries are visible. The window mirrors them; the command line and the
// tests read them directly. The steps of the start-up sequence that belong to
// the window (controls, pictures, the traffic window) are hooks.
#pragma once

#include <array>
#include <cstdint>

#include "model/module_values.h"
#include "model/settings.h"
#include "model/setup_record.h"

namespace zent {

// The value of "AmpCom"/"Debug" that shows the serial traffic window.
inline constexpr int kDebugSwitch = 42;

struct CommMenus {
    std::array<bool, 17> port_ticked{};   // index 1..16
    std::array<bool, 17> port_visible{};  // index 1..16
    std::array<bool, 3> speed_ticked{};   // by speed code
    bool ir_enabled = false;              // "IR control"
};

// The port value and speed code the settings file holds, read as start-up
// reads them; remembered_port() is the port start-up then selects (1 to 16).
[[nodiscard]] std::uint8_t remembered_port_value(Settings& settings);
[[nodiscard]] std::uint8_t remembered_port(Settings& settings);
[[nodiscard]] std::uint8_t remembered_speed_code(Settings& settings);

// Selects port n (0 or above 16 selects 1), ticks its entry, and writes the
// value n that was passed in to "ComSettings"/"ComPort".
void SelectComPort(ModuleValues& m, CommMenus& menus, Settings& settings, std::uint8_t n);

// Selects speed code 0, 1 or 2 (anything else becomes 0), ticks its entry and
// writes "9600", "57600" or "115200" to "ComSettings"/"ComSpeed".
void SelectComSpeed(ModuleValues& m, CommMenus& menus, Settings& settings, std::uint8_t code);

// What the serial layer offers to the start-up probe.
class PortProber {
public:
    virtual ~PortProber() = default;
    // Opens port n at the speed code silently, closes it again, and says
    // whether it opened.
    virtual bool ProbeComPort(std::uint8_t n, std::uint8_t speed_code) = 0;
};

// The window's share of the start-up sequence. Every hook has a default that
// does nothing, so the command line and the tests run the same sequence.
class StartupHooks {
public:
    virtual ~StartupHooks() = default;
    virtual void set_not_connected_state() {}
    virtual void clear_status_and_product() {}
    virtual void show_output_stage(const SetupRecord&) {}  // volume, gains, delays
    virtual void prepare_pictures() {}
    virtual void tick_links(const SetupRecord&) {}
    virtual void redraw_overview() {}
    virtual void init_frame() {}
    virtual void build_command_table() {}
    virtual void show_traffic_window(bool visible) { (void)visible; }
};

// The load handler's sequence: settings file, port and speed, probing,
// record defaults, then the window's hooks in their order. `m.IniPath` must
// already name the settings file.
void run_startup(SetupRecord& rec, ModuleValues& m, CommMenus& menus, Settings& settings, PortProber& prober,
                 StartupHooks& hooks);

}  // namespace zent
