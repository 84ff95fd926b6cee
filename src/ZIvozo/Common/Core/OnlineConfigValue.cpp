/*
 * Defines the shared constant of kind Undefined for an absent parameter.
 */
#include "ZIvozo/Common/Core/OnlineConfigValue.h"

const OnlineConfigValue OnlineConfigValue::Unknown;
