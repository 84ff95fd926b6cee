/*
 * Defines the table's log, built on Qo::log at level NOTICE.
 */
#include "Table/TableLog.h"

Qo::Log log_table(Qo::log, Qo::PureString("table", 5), Qo::LogLevel_NOTICE);
