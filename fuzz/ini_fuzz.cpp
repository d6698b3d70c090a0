// Any text as "setup.ini": parsing never fails, the keys the tool reads can be
// looked up and written, and the written text parses again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zent::IniFile ini = zent::IniFile::parse(text);
    (void)ini.get("ComSettings", "ComPort");
    (void)ini.get("AmpCom", "Address");
    ini.set("ComSettings", "ComSpeed", "2");
    const auto again = zent::IniFile::parse(ini.text());
    const auto v = again.get("ComSettings", "ComSpeed");
    if (!v || *v != "2") std::abort();
    return 0;
}
