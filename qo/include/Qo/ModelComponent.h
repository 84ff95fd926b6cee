#pragma once

// Model components: the typed collections a model file keeps beside its node tree (type
// family 0xB000), each built by its creator empty or from its record. The family is
// declared once, with the model meta.

#include "Qo/ModelMeta.h"
