// Any text as a measurement file: refused with a reason, or at most 1000
// finite points.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/measurement.h"

// A refusal must carry a message; an accepted parse must have as many levels as frequencies, at
// most 1000 points, and only finite values.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto r = zent::files::parse_measurement(text);
    if (!r.ok) {
        if (r.message.empty()) std::abort();
        return 0;
    }
    if (r.points.freq.size() != r.points.level.size() || r.points.freq.size() > 1000) std::abort();
    for (std::size_t i = 0; i < r.points.freq.size(); ++i)
        if (!std::isfinite(r.points.freq[i]) || !std::isfinite(r.points.level[i])) std::abort();
    zent::SetupRecord rec;
    // Text the parser accepts must also import into a fresh record and set Meas_Read.
    if (!zent::files::import_measurement_text(text, rec).ok || !rec.Meas_Read) std::abort();
    return 0;
}
