#include "Table/DataRepository.h"

ModelRepository::~ModelRepository() {
    for (RModel* model : models)
        delete model;
    models.destroy();
}

void ModelRepository::addTo(Qo::LoadRepository& loads, const Qo::PureString& path) {
    RModel* model = new RModel;
    models.add(model);
    loads.add(path, *model);
}

RModel* ModelRepository::getAnUnused() {
    if (models.getCount() == 0)
        return nullptr;
    for (RModel* model : models) {
        if (!model->inUse) {
            model->inUse = true;
            return model;
        }
    }
    RModel* copy = new RModel;
    models.add(copy);
    // Every part: a ball's effects keep their own running state (with fewer parts a copy
    // shares entry 0's particle emitters, which every ball's frame would advance). Names are
    // kept, so balls find their "ball" and "shadow" nodes and animations bind by name.
    models[0]->copyTo(*copy, 7, true);
    copy->inUse = true;
    return copy;
}

ModelRepository& DataRepository::addModelRepository(Qo::LoadRepository& loads, const Qo::PureString& path) {
    if (ModelRepository* existing = getModelRepository(path))
        return *existing;
    ModelRepository& repository = modelRepositories.add();
    repository.addTo(loads, path);
    return repository;
}

ModelRepository* DataRepository::getModelRepository(const Qo::PureString& path) {
    for (int i = 0; i < modelRepositories.getCount(); ++i) {
        ModelRepository& repository = modelRepositories[i];
        if (repository.models.getCount() > 0 && repository.models[0]->name == path)
            return &repository;
    }
    return nullptr;
}

Qo::Fp::Animation& DataRepository::addAnimation(Qo::LoadRepository& loads, const Qo::PureString& path) {
    for (int i = 0; i < animations.getCount(); ++i)
        if (animations[i].name == path)
            return animations[i];
    Qo::Fp::Animation& animation = animations.add();
    loads.add(path, animation);
    return animation;
}
