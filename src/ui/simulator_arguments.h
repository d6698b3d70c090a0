// The command line `zentdsp --simulator` gives the amplifier simulator,
// besides the link it is to make.
#pragma once

#include <QString>
#include <QStringList>

#include "model/settings.h"

namespace zent::ui {

// The product code to report, and the line speed start-up will select from
// the settings file ("&Speed"), at which the simulator paces its replies.
[[nodiscard]] QStringList simulator_arguments(Settings& settings, const QString& product);

}  // namespace zent::ui
