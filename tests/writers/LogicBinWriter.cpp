#include "writers/LogicBinWriter.h"

// The writer is header-only; this unit keeps it compiled with the other writers.
