// The amplifier link above the serial layer, built together: the transaction
// layer, the amplifier commands and the download sequences over one ComLink.
// The window, the command line and the tests drive the same three objects;
// what they show goes to a StatusSink, a Prompter and an AmpView.
#pragma once

#include "link/com_link.h"
#include "link/commands.h"
#include "link/downloads.h"
#include "link/interfaces.h"
#include "link/transactions.h"
#include "model/module_values.h"
#include "model/settings.h"
#include "model/setup_record.h"

namespace zent::link {

struct AmpController {
    AmpController(SetupRecord& rec, ModuleValues& m, Settings& settings, ComLink& link, StatusSink& status,
                  Prompter& prompter, AmpView& view)
        : tx(rec, m, link, status, prompter),
          commands(rec, m, settings, tx, status, view),
          downloads(rec, m, tx, commands, status, prompter) {}

    Transactions tx;
    AmpCommands commands;
    Downloads downloads;
};

}  // namespace zent::link
