/*
 * Reads the remembered line speed code from the settings, converts it to a baud rate, and returns
 * it with the product as four command-line arguments.
 */
#include "ui/simulator_arguments.h"

#include "model/module_values.h"
#include "model/startup.h"

namespace zent::ui {

QStringList simulator_arguments(Settings& settings, const QString& product) {
    const std::int32_t baud = baud_for_speed_code(remembered_speed_code(settings));
    return {"--product", product, "--baud", QString::number(baud)};
}

}  // namespace zent::ui
