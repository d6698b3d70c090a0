#include "cli/cli_common.h"

namespace zent::cli {

void add_amp_commands(CLI::App& app) { (void)app; }

}  // namespace zent::cli
