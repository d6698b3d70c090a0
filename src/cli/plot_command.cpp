#include "cli/cli_common.h"

namespace zent::cli {

void add_plot_command(CLI::App& app) { (void)app; }

}  // namespace zent::cli
