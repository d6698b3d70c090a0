// Whole-file reads and crash-safe whole-file writes, under the names the file
// readers and writers use. They live in the model (the settings file needs
// them too, and the model is below files).
#pragma once

#include "model/atomic_write.h"

namespace zent::files {

using zent::FileBytes;
using zent::read_input_file;
using zent::read_whole_file;
using zent::write_file_atomically;

}  // namespace zent::files
