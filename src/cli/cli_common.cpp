#include "cli/cli_common.h"

#include "files/setup_file.h"

namespace zent::cli {

SetupRecord load_design(const std::string& path) {
    SetupRecord rec = SetupRecord::defaults();
    const files::LoadResult r = files::load_setup_file(path, rec);
    // Most refusals name the file already; the fixed version message does not.
    if (!r.ok) throw Failure(r.message.find(path) != std::string::npos ? r.message : path + ": " + r.message);
    return rec;
}

}  // namespace zent::cli
