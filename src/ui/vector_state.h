// Some library code (the toolkit's start-up and painting among it) leaves the
// upper halves of the AVX registers in use. Until they are cleared, plain
// double arithmetic and the logarithms of a graph redraw run many times
// slower on common x86 processors, which makes dragging a slider stutter.
// Call this before computing a picture; it costs one instruction.
#pragma once

namespace zent::ui {

void clear_upper_vector_state();

}  // namespace zent::ui
