// Compiled by the layer tests as though it were a file of a lower library: the header it
// includes belongs to a library above or beside that one, so the compiler must not find it.
#include TVK_PROBE_HEADER
