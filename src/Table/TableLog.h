#pragma once

#include "Qo/Log.h"

// The table runtime's log: refused records, missing parts and parameters.
extern Qo::Log log_table;
