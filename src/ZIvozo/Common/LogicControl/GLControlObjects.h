#pragma once

// The start-up registration lists of the common time and control objects: each is this
// library's share of one of the three common lists, in that list's final order (the value
// and routing library holds the other share). The order feeds the save layout, so it is
// fixed here in code; a test pins it.

#include "ZIvozo/Common/Core/GLBase.h"

const GLTypeRegistrar* GLControlObjects1Registrars(int& count);
const GLTypeRegistrar* GLControlObjects2Registrars(int& count);
const GLTypeRegistrar* GLControlObjects3Registrars(int& count);
