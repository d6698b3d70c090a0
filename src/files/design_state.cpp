/*
 * Turns a set-up record into a DesignState and back, names what changed between two records, and
 * finds the autosave folder. capture_design stores the encoded file bytes together with the four
 * mutes and the volume taken straight from the record. restore_design decodes the bytes into the
 * record first and only then writes the mutes and volume, so the stored values replace whatever
 * the decode left in those fields. describe_change walks a fixed list of named parts, each
 * comparing one or more record fields, and names the first two that differ.
 */
#include "files/design_state.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include "files/setup_file.h"

namespace zent::files {

namespace {

// Same order as DesignState::mutes and capture_design: main left, main right, line left, line
// right. restore_design copies by index, so all three must stay in step.
std::array<bool*, 4> mute_fields(SetupRecord& r) {
    return {&r.mute_main_left, &r.mute_main_right, &r.mute_line_left, &r.mute_line_right};
}

// A named group of record fields; `same` is true only when every field of the group is equal in
// both records.
struct Part {
    const char* name;
    std::function<bool(const SetupRecord&, const SetupRecord&)> same;
};

// Folds == over every member pointer passed, so one part can cover a whole editor: "crossover"
// differs when any one of its ten fields does.
template <typename... M>
Part part(const char* name, M SetupRecord::*... fields) {
    return {name, [=](const SetupRecord& a, const SetupRecord& b) { return ((a.*fields == b.*fields) && ...); }};
}

// In the order the main window shows them, the editors after the outputs.
const std::vector<Part>& parts() {
    using R = SetupRecord;
    // A function-local static, built on first use and shared by every later describe_change call.
    static const std::vector<Part> list = {
        part("Main Left gain", &R::main_left_gain),
        part("Main Right gain", &R::main_right_gain),
        part("Line Left gain", &R::line_left_gain),
        part("Line Right gain", &R::line_right_gain),
        part("Main Left delay", &R::main_left_delay),
        part("Main Right delay", &R::main_right_delay),
        part("Line Left delay", &R::line_left_delay),
        part("Line Right delay", &R::line_right_delay),
        part("Main Left polarity", &R::main_left_pol),
        part("Main Right polarity", &R::main_right_pol),
        part("Line Left polarity", &R::line_left_pol),
        part("Line Right polarity", &R::line_right_pol),
        part("Main Left mute", &R::mute_main_left),
        part("Main Right mute", &R::mute_main_right),
        part("Line Left mute", &R::mute_line_left),
        part("Line Right mute", &R::mute_line_right),
        part("Main link", &R::main_link),
        part("Line link", &R::line_link),
        part("volume", &R::volume),
        part("mono mode", &R::mono_mode),
        part("crossover", &R::Cross_freq_main, &R::Cross_freq_line, &R::Cross_char_main, &R::Cross_char_line,
             &R::Cross_type_main, &R::Cross_type_line, &R::Cross_ord_main, &R::Cross_ord_line, &R::Cross_main_v,
             &R::Cross_line_v),
        part("Global equalizer", &R::Eq_glob_gain_v, &R::Eq_glob_Q_v, &R::Eq_glob_freq_v, &R::Eq_glob_type_v,
             &R::Eq_glob_v),
        part("Main Left driver equalizer", &R::Eq_main_left_gain_v, &R::Eq_main_left_Q_v, &R::Eq_main_left_freq_v,
             &R::Eq_main_left_type_v, &R::Eq_main_left_v),
        part("Main Right driver equalizer", &R::Eq_main_right_gain_v, &R::Eq_main_right_Q_v,
             &R::Eq_main_right_freq_v, &R::Eq_main_right_type_v, &R::Eq_main_right_v),
        part("Line Left driver equalizer", &R::Eq_line_left_gain_v, &R::Eq_line_left_Q_v, &R::Eq_line_left_freq_v,
             &R::Eq_line_left_type_v, &R::Eq_line_left_v),
        part("Line Right driver equalizer", &R::Eq_line_right_gain_v, &R::Eq_line_right_Q_v,
             &R::Eq_line_right_freq_v, &R::Eq_line_right_type_v, &R::Eq_line_right_v),
        part("Voicing equalizer", &R::Eq_mainvoice_gain_v, &R::Eq_mainvoice_freqhigh_v, &R::Eq_mainvoice_freqlow_v,
             &R::Eq_mainvoice_type_v, &R::Eq_mainvoice_v),
    };
    return list;
}

}  // namespace

DesignState capture_design(const SetupRecord& rec) {
    // The mutes go in the order mute_fields uses, so restore_design puts each one back on its own
    // output.
    return {encode_setup_file(rec), {rec.mute_main_left, rec.mute_main_right, rec.mute_line_left, rec.mute_line_right},
            rec.volume};
}

bool restore_design(const DesignState& state, SetupRecord& rec) {
    // A failed decode returns false before the mutes and volume are touched.
    if (!decode_setup_file(state.file, rec).ok) return false;
    const auto mutes = mute_fields(rec);
    for (std::size_t i = 0; i < mutes.size(); ++i) *mutes[i] = state.mutes[i];
    rec.volume = state.volume;
    return true;
}

std::string describe_change(const SetupRecord& before, const SetupRecord& after) {
    std::vector<const char*> changed;
    for (const Part& p : parts())
        if (!p.same(before, after)) changed.push_back(p.name);
    // Records that differ in no listed part still get a label: "change".
    if (changed.empty()) return "change";
    std::string name = changed[0];
    // Names follow the list order, not the order of editing: changing mono mode, then Main Left
    // gain, then Main Left delay gives "Main Left gain, Main Left delay, ...".
    if (changed.size() >= 2) name += std::string(", ") + changed[1];
    if (changed.size() > 2) name += ", ...";
    return name;
}

std::string autosave_folder(const char* xdg_data_home, const char* home) {
    // XDG_DATA_HOME set to "/data" gives "/data/zentdsp"; an empty value counts as unset.
    if (xdg_data_home && *xdg_data_home) return std::string(xdg_data_home) + "/zentdsp";
    if (home && *home) return std::string(home) + "/.local/share/zentdsp";
    return {};
}

// Reads the environment again on every call.
std::string autosave_folder() { return autosave_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

}  // namespace zent::files
