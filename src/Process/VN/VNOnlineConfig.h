#pragma once

// The edition's online configuration: the base's values as they are, one instance made on
// first use.

#include "PlatformLib/Singleton.h"
#include "Process/OrskGameServer/OGSOnlineConfigBase.h"

class cVNOnlineConfig : public cOGSOnlineConfigBase, public PlatformLib::Singleton<cVNOnlineConfig> {};
