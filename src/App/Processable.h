#pragma once

// A table object stepped every frame with saved state (lamps, lamp controllers).

namespace Qo {
class InputStream;
class OutputStream;
} // namespace Qo

class Processable {
public:
    virtual ~Processable() {}
    virtual void process(float dt) = 0;
    virtual void loadState(Qo::InputStream& in) { (void)in; }
    virtual void saveState(Qo::OutputStream& out) const { (void)out; }
};
