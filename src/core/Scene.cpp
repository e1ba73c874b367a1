#include <vorn/Scene.h>

#include <vorn/Chapter.h>
#include <yktypes/exceptions.h>

Scene* activeScene = nullptr;
ymap<ystr, SceneFactory> sceneFactories;

Scene::Scene(Chapter* chapter, const ystr& name, const ystr& fileName)
    : chapter(chapter), name(name), fileName(fileName)
{
}

Scene::~Scene() = default;

ystr Scene::getFullName() const
{
    return chapter->getName() + "." + name;
}

Scene* createScene(const ystr& type, Chapter* chapter, const ystr& name, const ystr& fileName)
{
    if (type == "scene")
        return new Scene(chapter, name, fileName);
    auto it = sceneFactories.find(type);
    if (it == sceneFactories.end() || !it->second)
        throw yktypes::exception(
            "Unable to instantiate scene of type '" + type + "', no factory registered for that type.", __FILE__,
            __LINE__);
    return it->second(chapter, name, fileName);
}
