#pragma once

#include <cstdint>

#include "Qo/Delegate.h"

// The screen a story is published from: it takes the story block and the callback to run when
// the publishing has finished.
class cResultStoryReceiver {
public:
    virtual ~cResultStoryReceiver() {}
    virtual void SetStory(int32_t kind, int32_t table, int64_t value,
                          const Qo::Delegate<void()>& finished) = 0;
};
