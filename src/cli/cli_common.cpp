#include "cli/cli_common.h"

#include "dsp/coef_updates.h"
#include "files/setup_json.h"

#include "files/setup_file.h"

namespace zent::cli {

SetupRecord load_design(const std::string& path) {
    SetupRecord rec = SetupRecord::defaults();
    const files::LoadResult r = files::load_setup_file(path, rec);
    // Most refusals name the file already; the fixed version message does not.
    if (!r.ok) throw Failure(r.message.find(path) != std::string::npos ? r.message : path + ": " + r.message);
    // The driver measurements kept beside the file, if any.
    if (const files::LoadResult d = files::load_driver_side_file(path, rec); !d.ok) throw Failure(d.message);
    return rec;
}

void add_as_stored_flag(CLI::App* cmd, bool& as_stored) {
    cmd->add_flag("--as-stored", as_stored,
                  "Send the coefficient tables exactly as stored in the file instead of designing them at the "
                  "product's sample rate");
}

void design_for_product(SetupRecord& rec, std::uint8_t product_code, bool as_stored) {
    rec.Fs = sample_rate_for_product(product_code);
    if (!as_stored) dsp::design_tables_at(rec, rec.Fs);
}

}  // namespace zent::cli
