#include "ZIvozo/Common/Core/GLEngine.h"

GLEngine::GLEngine(int objectCapacity, int diridVersion, int debugVersion)
    : GLBlockAllocator(GLConstants::blockSize, true, false), m_ObjectCapacity(objectCapacity),
      m_DiridVersion(diridVersion), m_DebugVersion(debugVersion), m_SaveVersion(0xFFFFFFFFu),
      m_LocalizedTexts(true) {}

GLEngine::~GLEngine() {
    // The name may refer into the engine's blocks, which the base frees.
    m_Name.Clear();
}
