#pragma once

// Stand-in for the first GUI flow object until the game GUI frame exists: it clears every
// frame to the first screen's colour and says once on standard output that it is shown.

#include "App/GameFlow.h"

class FirstScreenStandIn : public GameFlowObject {
public:
    bool announced = false;

    int addTo(Qo::LoadRepository&) override { return 0; }
    void initialize(Qo::UploadRepository&) override {}
    void postInitialize() override {}
    void destroy() override {}
    void process(float) override {}
    void render() override;
};
