#pragma once

// The start-up registration lists of the common logic objects. Their order feeds the save
// layout, so it is fixed here in code; a test pins it.

#include "ZIvozo/Common/Core/GLBase.h"

const GLTypeRegistrar* GLCommonObjects1Registrars(int& count);
const GLTypeRegistrar* GLCommonObjects2Registrars(int& count);
const GLTypeRegistrar* GLCommonObjects3Registrars(int& count);
