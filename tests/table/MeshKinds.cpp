// Links the test mesh kind into this suite. Kept apart from the Bigyo tests: the header's
// pass parameters and the effect material's are two definitions of one name (see the note).
#include "support/MeshTestKinds.h"
