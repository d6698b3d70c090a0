// Any bytes as a design in JSON: the importer must refuse or accept without
// throwing, refuse with one short printable line and the record untouched,
// and whatever it accepts must export and import back to the same text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/setup_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zent::SetupRecord rec = zent::SetupRecord::defaults();
    const zent::SetupRecord before = rec;
    const auto r = zent::files::setup_from_json(text, rec);
    if (!r.ok) {
        const bool printable = std::all_of(r.message.begin(), r.message.end(),
                                           [](char c) { return c >= 0x20 && c < 0x7F; });
        if (!(rec == before) || r.message.empty() || r.message.size() > 400 || !printable) std::abort();
        return 0;
    }
    const std::string json = zent::files::setup_to_json(rec);
    zent::SetupRecord again = zent::SetupRecord::defaults();
    if (!zent::files::setup_from_json(json, again).ok) std::abort();
    if (zent::files::setup_to_json(again) != json) std::abort();
    return 0;
}
