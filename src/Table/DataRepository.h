#pragma once

// The extra models and animations a table loads besides its main model, each once per path:
// a model file becomes a pool of copies (one per ball, say), an animation file is shared by
// every player that plays it. Entries never move, so references handed out stay valid until
// the repository goes.

#include "Qo/Animation.h"
#include "Qo/Array.h"
#include "Qo/Loadable.h"
#include "Qo/Model.h"
#include "Qo/PageArray.h"
#include "Qo/String.h"

// A model of a pool; once handed out it stays in use for the pool's life.
class RModel : public Qo::Fp::Model {
public:
    bool inUse = false;

    ~RModel() override {}
};

class ModelRepository {
public:
    Qo::DynamicArray<RModel*> models; // owned; entry 0 is the loaded one

    ModelRepository() {}
    ModelRepository(const ModelRepository&) = delete;
    ModelRepository& operator=(const ModelRepository&) = delete;
    ~ModelRepository();

    // Creates the first model (not in use) and queues it for loading under path.
    void addTo(Qo::LoadRepository& loads, const Qo::PureString& path);
    // The first model not in use, else a new copy of entry 0 (parts and materials); marked in
    // use. Null before addTo.
    RModel* getAnUnused();
};

class DataRepository {
public:
    Qo::PageArray<Qo::Fp::Animation, 6> animations;
    Qo::PageArray<ModelRepository, 6> modelRepositories;

    DataRepository() {}
    DataRepository(const DataRepository&) = delete;
    DataRepository& operator=(const DataRepository&) = delete;

    // The repository whose first model is named path, added (and queued) when there is none.
    ModelRepository& addModelRepository(Qo::LoadRepository& loads, const Qo::PureString& path);
    // Null for a path never added.
    ModelRepository* getModelRepository(const Qo::PureString& path);
    // The animation named path, added empty and queued when there is none.
    Qo::Fp::Animation& addAnimation(Qo::LoadRepository& loads, const Qo::PureString& path);
};
