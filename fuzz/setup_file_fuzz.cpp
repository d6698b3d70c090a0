// Any bytes as a set-up file: the reader must refuse or accept without
// crashing, and whatever it accepts must save and load back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/setup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    zent::SetupRecord rec = zent::SetupRecord::defaults();
    const zent::SetupRecord before = rec;
    const auto r = zent::files::decode_setup_file(bytes, rec);
    if (!r.ok) {
        if (!(rec == before) || r.message.empty()) std::abort();
        return 0;
    }
    const std::string saved = zent::files::encode_setup_file(rec);
    zent::SetupRecord again = zent::SetupRecord::defaults();
    if (!zent::files::decode_setup_file(saved, again).ok) std::abort();
    if (zent::files::encode_setup_file(again) != saved) std::abort();
    return 0;
}
