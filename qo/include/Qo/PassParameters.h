#pragma once

// What a drawn surface reads of one material pass on one context: the attribute and uniform
// locations (-1 when the pass's program lacks them); the effect material defines it.

#include "Qo/EffectMaterial.h"
