#include "cli/cli_common.h"

namespace zent::cli {

void add_file_commands(CLI::App& app) { (void)app; }

}  // namespace zent::cli
