// Any text as a filter file of each format: refused with a reason, or a full
// set of sections inside the editors' ranges, and every export of them reads
// back without a report.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/filter_interchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using namespace zent::files;
    const auto format = static_cast<FilterFormat>(data[0] % 3);  // rew, apo, camilladsp
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const FilterImport imp = import_filters(text, format, FilterBlock::MainLeft, zent::kFsDefault);
    if (!imp.error.empty()) return 0;
    if (imp.sections.size() != static_cast<std::size_t>(filter_block_sections(FilterBlock::MainLeft))) std::abort();
    for (const SectionParams& p : imp.sections) {
        if (!(p.freq_Hz >= 20 && p.freq_Hz <= 20000 && p.gain_dB >= -12 && p.gain_dB <= 12 && p.Q >= 0.1 && p.Q <= 10))
            std::abort();
        if (p.type < 0 || p.type > 5 || p.type != std::floor(p.type)) std::abort();
    }
    zent::SetupRecord rec = zent::SetupRecord::defaults();
    apply_filter_import(rec, imp);
    const std::string back = export_block(rec, FilterBlock::MainLeft, format, rec.Fs);
    const FilterImport again = import_filters(back, format, FilterBlock::MainLeft, rec.Fs);
    if (again.error.empty() && !again.report.empty()) std::abort();
    return 0;
}
