#include "tarvoui/dataset.h"

#include "tarvoui/animator.h"
#include "tarvoui/image.h"
#include "tarvoui/object.h"
#include "tarvoui/tarvoui.h"

#include <tarvo/rendersystem.h>
#include <tarvo/window.h>
#include <yktypes/log.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>

#include <algorithm>
#include <memory>

namespace tarvoui {

struct Dataset::ContentMark {
    std::set<ystr> objects;
    std::set<ystr> animators;
    std::set<ystr> images;
    std::set<ystr> textures;
};

namespace {

template <class Map>
std::set<ystr> keysOf(const Map& map) {
    std::set<ystr> keys;
    for (const auto& entry : map)
        keys.insert(entry.first);
    return keys;
}

void hideVirtualKeyboard() {
    if (tarvo::window)
        tarvo::window->hideVirtualKeyboard();
}

}  // namespace

// A handler may delete the dataset whose queue runs it: the dataset's destructor marks every step
// running on it and hands its queue's records to the outermost one, so the running records outlive
// their calls; a marked step stops without touching the dataset again.
struct Dataset::EventStep {
    explicit EventStep(Dataset* dataset) : dataset(dataset), outer(dataset->runningEventStep) {
        dataset->runningEventStep = this;
    }
    ~EventStep() {
        if (!datasetGone)
            dataset->runningEventStep = outer;
    }
    Dataset* dataset;
    EventStep* outer;
    // The queue index at which the calls raised during the outermost step reach their limit.
    std::size_t limit = 0;
    bool datasetGone = false;
    std::vector<std::vector<QueuedCall>> recordsOfDeletedDataset;
};

Dataset::Dataset(const ystr& filename, const ystr& name) {
    this->filename = yktypes::Dir::normalize(filename);
    folder = yktypes::Dir::normalize(yktypes::Dir::baseDir(this->filename));
    this->name = name.empty() ? yktypes::Dir::baseName(yktypes::FileBase::withoutExtension(this->filename)) : name;
    dataset = this;
    std::unique_ptr<NullImage> null(new NullImage());
    registerDataset(this->name, this);
    nullImage = null.release();
    nullImage->setDataset(this);
}

Dataset::~Dataset() {
    for (EventStep* step = runningEventStep; step; step = step->outer) {
        step->datasetGone = true;
        if (!step->outer) {
            step->recordsOfDeletedDataset.swap(eventQueue);
            queuedCalls = queueHead = 0;
        }
    }
    runningEventStep = nullptr;
    if (deletedDuringUpdate)
        *deletedDuringUpdate = true;
    delete nullImage;
    nullImage = nullptr;
    if (!shuttingDown)
        unregisterDataset(name, this);
    if (loaded) {
        if (focusedObject)
            hideVirtualKeyboard();
        unload();
    }
    // Objects registered in a dataset that was never loaded are not owned by it; they forget it.
    for (auto& entry : objects)
        entry.second->dataset = nullptr;
    for (auto& entry : animators)
        entry.second->dataset = nullptr;
    for (Object* object : cursorCaches)
        if (object)
            object->cursorCacheList = nullptr;
    clearQueue();
}

// ---- virtual hooks ----

void Dataset::notifyEvent(const ystr& type, EventInfo* args) {
    for (auto& entry : objects)
        entry.second->notifyEvent(type, args);
    for (auto& entry : animators)
        entry.second->notifyEvent(type, args);
}

void Dataset::update(float timeDelta) {
    // The tree's update may delete this dataset: its destructor marks every update running on it.
    BaseObject::Pass pass;
    bool gone = false;
    bool* outer = deletedDuringUpdate;
    deletedDuringUpdate = &gone;
    updateTextures(timeDelta);
    if (root && !root->getParent())
        root->update(timeDelta);
    if (gone) {
        if (outer)
            *outer = true;
        return;
    }
    deletedDuringUpdate = outer;
    clearChildUnderCursor();
}

BaseObject* Dataset::parseExternalObjectClass(ykxml::Node*, const ystr&, vtypes::Rectangle) { return nullptr; }

// ---- loading ----

void Dataset::load() {
    if (!filename.empty()) {
        const ContentMark before = markContent();
        try {
            loadTexts(getLocalizedTextsPath());
            readFile(filename);
        } catch (const yktypes::exception& e) {
            yktypes::Log::error(logTag, e.message());
            freeContent(&before);
            texts.clear();
            throw;
        }
    }
    loaded = true;
    update(0.0f);
}

void Dataset::unload() {
    if (!loaded)
        throw _GenericException("Unable to unload dataset '" + name + "', data not loaded!", __FILE__, __LINE__);
    freeContent(nullptr);
    texts.clear();
    root = nullptr;
    focusedObject = nullptr;
    loaded = false;
}

Dataset::ContentMark Dataset::markContent() const {
    return ContentMark{keysOf(objects), keysOf(animators), keysOf(images), keysOf(textures)};
}

void Dataset::freeContent(const ContentMark* keep) {
    auto doomed = [keep](const std::set<ystr> ContentMark::*part, const ystr& key) {
        return !keep || !((*keep).*part).count(key);
    };
    for (auto it = animators.begin(); it != animators.end();) {
        if (!doomed(&ContentMark::animators, it->first)) {
            ++it;
            continue;
        }
        Animator* animator = it->second;
        it = animators.erase(it);
        objectNamesChanged();
        if (animator->parent)
            animator->parent->detachChild(animator);
        BaseObject::dispose(animator);
    }
    // Every doomed object is cut loose from its parent and children before any is deleted, so the
    // deletion order does not matter.
    yarray<Object*> dying;
    for (auto it = objects.begin(); it != objects.end();) {
        if (!doomed(&ContentMark::objects, it->first)) {
            ++it;
            continue;
        }
        dying.push_back(it->second);
        it = objects.erase(it);
        objectNamesChanged();
    }
    for (Object* object : dying) {
        if (object->parent)
            object->parent->detachChild(object);
        for (Object* child : object->childObjects)
            child->parent = nullptr;
        for (Animator* child : object->childAnimators)
            child->parent = nullptr;
        object->childObjects.clear();
        object->childAnimators.clear();
    }
    for (Object* object : dying) {
        if (object == root)
            root = nullptr;
        BaseObject::dispose(object);
    }
    if (focusedObject && dying.contains(focusedObject))
        focusedObject = nullptr;
    freeImagesAndTextures(keep ? &keep->images : nullptr, keep ? &keep->textures : nullptr);
}

// ---- registration ----

void Dataset::registerObjects(BaseObject* rootObject) {
    yarray<BaseObject*> list;
    list.push_back(rootObject);
    list.insertAt(1, rootObject->getDescendants());
    for (BaseObject* node : list) {
        const ystr& key = node->getName();
        if (objects.count(key) || animators.count(key))
            throw _ResourceExistsException(key, "Object", name, __FILE__, __LINE__);
        refuseRegisteredElsewhere(node);
        if (Object* object = dynamic_cast<Object*>(node)) {
            objects[key] = object;
            // A cache filled before the registration is cleared with the dataset's others.
            if (object->childUnderCursorValid)
                noteCursorCache(object);
        } else if (Animator* animator = dynamic_cast<Animator*>(node))
            animators[key] = animator;
        else
            continue;
        objectNamesChanged();
        node->dataset = this;
        EventInfo info(this);
        node->notifyEvent(Event::RegisteredInDataset, &info);
    }
}

void Dataset::refuseRegisteredElsewhere(const BaseObject* object) const {
    // Two datasets would own the object and both delete it: it leaves the other one first
    // (unregisterObjects there) before it joins this one.
    if (object->dataset && object->dataset != this)
        throw _ResourceExistsException(object->getName(), "Object", object->dataset->getName(), __FILE__, __LINE__);
}

bool Dataset::isRegisteredHere(BaseObject* object) const {
    auto o = objects.find(object->getName());
    if (o != objects.end() && static_cast<BaseObject*>(o->second) == object)
        return true;
    auto a = animators.find(object->getName());
    return a != animators.end() && static_cast<BaseObject*>(a->second) == object;
}

Dataset* Dataset::forwardTarget(BaseObject* object, const char* action) {
    Dataset* other = object->dataset;
    if (!other || other == this)
        throw _ResourceNotExistsException(object->getName(), "Object", name, __FILE__, __LINE__);
    yktypes::Log::write(logTag,
                        ystr::format("Dataset '%s' %s object from another dataset: '%s'", name.c_str(), action,
                                     object->getFullName().c_str()),
                        yktypes::Log::INFO);
    return other;
}

void Dataset::eraseRegistration(BaseObject* object) {
    objectNamesChanged();
    if (dynamic_cast<Object*>(object))
        objects.erase(object->getName());
    else
        animators.erase(object->getName());
}

void Dataset::unregisterObjects(BaseObject* rootObject) {
    if (!isRegisteredHere(rootObject)) {
        forwardTarget(rootObject, "unregistering")->unregisterObjects(rootObject);
        return;
    }
    for (BaseObject* child : rootObject->getChildren())
        unregisterObjects(child);
    Object* object = dynamic_cast<Object*>(rootObject);
    if (object && object->isFocused())
        object->setFocused(false);
    EventInfo info(this);
    rootObject->notifyEvent(Event::UnregisteredFromDataset, &info);
    eraseRegistration(rootObject);
    if (object == root)
        root = nullptr;
    // Calls queued here would otherwise outlive the handlers, which the object may delete before
    // it joins another dataset.
    rootObject->dropQueuedCalls();
    rootObject->dataset = nullptr;
}

void Dataset::destroyObjects(BaseObject* rootObject) {
    if (!isRegisteredHere(rootObject)) {
        forwardTarget(rootObject, "destroying")->destroyObjects(rootObject);
        return;
    }
    for (BaseObject* child : rootObject->getChildren())
        destroyObjects(child);
    if (rootObject->parent)
        rootObject->parent->detachChild(rootObject);
    Object* object = dynamic_cast<Object*>(rootObject);
    if (object && object->isFocused())
        object->setFocused(false);
    eraseRegistration(rootObject);
    if (object == root)
        root = nullptr;
    BaseObject::dispose(rootObject);
}

// ---- lookups ----

bool Dataset::splitQualified(const ystr& qualified, ystr& datasetName, ystr& rest) {
    const std::size_t dot = qualified.find('.');
    if (dot == ystr::npos)
        return false;
    datasetName = qualified.substr(0, static_cast<int>(dot));
    rest = qualified.substr(static_cast<int>(dot) + 1);
    return true;
}

Dataset* Dataset::findDataset(const ystr& datasetName) {
    auto it = datasets.find(datasetName);
    return it == datasets.end() ? nullptr : it->second;
}

// The one walk of a qualified name: a plain name is looked up in this dataset's registry (found, or
// missing()), a qualified one in the named dataset through the same lookup (unknownDataset() when no
// dataset has that name).
template <class T, class Registry, class Missing>
T* Dataset::lookUp(const ystr& qualified, Registry Dataset::*registry, T* (Dataset::*lookup)(const ystr&), Missing missing) {
    ystr datasetName, rest;
    if (!splitQualified(qualified, datasetName, rest)) {
        auto it = (this->*registry).find(qualified);
        return it == (this->*registry).end() ? missing() : it->second;
    }
    Dataset* other = findDataset(datasetName);
    return other ? (other->*lookup)(rest) : missing();
}

Object* Dataset::getObject(const ystr& objectName) {
    return lookUp<Object>(objectName, &Dataset::objects, &Dataset::getObject, [&]() -> Object* {
        throw _ResourceNotExistsException(objectName, "Object", name, __FILE__, __LINE__);
    });
}

Animator* Dataset::getAnimator(const ystr& animatorName) {
    return lookUp<Animator>(animatorName, &Dataset::animators, &Dataset::getAnimator, [&]() -> Animator* {
        throw _ResourceNotExistsException(animatorName, "Animator", name, __FILE__, __LINE__);
    });
}

Object* Dataset::tryGetObject(const ystr& objectName) {
    return lookUp<Object>(objectName, &Dataset::objects, &Dataset::tryGetObject, [] { return nullptr; });
}

Animator* Dataset::tryGetAnimator(const ystr& animatorName) {
    return lookUp<Animator>(animatorName, &Dataset::animators, &Dataset::tryGetAnimator, [] { return nullptr; });
}

// ---- events and focus ----

void Dataset::queueCallback(Event* event, EventInfo* info) {
    std::unique_ptr<EventInfo> owned(info);
    queueCall(event, std::move(*info));
}

void Dataset::queueCallback(Event* event, EventInfo&& info) { queueCall(event, std::move(info)); }

void Dataset::processEvents() {
    // Calls queued by the handlers are appended and run in this pass. Only the outermost step
    // destroys records: an inner one (a handler that runs the queue) runs inside a call whose
    // record must stay.
    EventStep step(this);
    step.limit = step.outer ? step.outer->limit : queuedCalls + maxRaisedCallsPerStep;
    while (queueHead < queuedCalls) {
        if (queueHead >= step.limit) {
            // An inner step leaves the warning to the outermost one, which stops here as well.
            if (!step.outer)
                yktypes::Log::warn(logTag, ystr::format("Dataset '%s': %d events raised by event handlers ran in "
                                                        "one step; the remaining %d wait for the next one",
                                                        name.c_str(), int(maxRaisedCallsPerStep),
                                                        int(queuedCalls - queueHead)));
            break;
        }
        if (waitsForModalObject(queuedCall(queueHead).info) && !bringRunnableCallToHead())
            break;
        QueuedCall& call = queuedCall(queueHead++);
        call.event->run(&call.info);
        if (step.datasetGone)
            return;
        if (!step.outer && (queueHead & (kQueueBlockSize - 1)) == 0)
            eventQueue[(queueHead >> kQueueBlockBits) - 1].clear();
    }
    if (step.outer)
        return;
    if (queueHead == queuedCalls)
        emptyQueue();
    else
        reuseSpentBlocks();
}

bool Dataset::waitsForModalObject(const EventInfo& info) {
    const Object* modal = getModalObject();
    if (!modal || !info.baseObject)
        return false;
    const BaseObject* layer = modal->getParent();
    for (const BaseObject* node = info.baseObject; node; node = node->getParent()) {
        if (node == modal)
            return false;
        if (layer && node->getParent() == layer)
            return node->band < modal->band;
    }
    return false;
}

bool Dataset::bringRunnableCallToHead() {
    for (std::size_t i = queueHead + 1; i < queuedCalls; ++i) {
        if (waitsForModalObject(queuedCall(i).info))
            continue;
        // The waiting records are not running: they may move. Those passed over keep their order.
        QueuedCall runnable = std::move(queuedCall(i));
        for (std::size_t k = i; k > queueHead; --k)
            queuedCall(k) = std::move(queuedCall(k - 1));
        queuedCall(queueHead) = std::move(runnable);
        return true;
    }
    return false;
}

void Dataset::reuseSpentBlocks() {
    const std::size_t spent = queueHead >> kQueueBlockBits;
    if (spent == 0)
        return;
    // Blocks an inner step ran through are not cleared yet.
    for (std::size_t i = 0; i < spent; ++i)
        eventQueue[i].clear();
    std::rotate(eventQueue.begin(), eventQueue.begin() + std::ptrdiff_t(spent), eventQueue.end());
    queueHead -= spent << kQueueBlockBits;
    queuedCalls -= spent << kQueueBlockBits;
}

void Dataset::dropQueuedCallsFrom(std::size_t first) {
    for (; queuedCalls > first; --queuedCalls)
        eventQueue[(queuedCalls - 1) >> kQueueBlockBits].pop_back();
}

void Dataset::removeQueuedCallbacks(Event* event) {
    if (!event)
        return;
    // The waiting records are not running: they may move.
    std::size_t kept = queueHead;
    for (std::size_t i = queueHead; i < queuedCalls; ++i) {
        QueuedCall& call = queuedCall(i);
        if (call.event == event)
            continue;
        if (kept != i)
            queuedCall(kept) = std::move(call);
        ++kept;
    }
    dropQueuedCallsFrom(kept);
}

void Dataset::clearQueue() {
    // While a step runs, the records up to the head stay (one of them is running); the step that
    // started first clears them when it ends.
    if (runningEventStep)
        dropQueuedCallsFrom(queueHead);
    else
        emptyQueue();
}

void Dataset::emptyQueue() {
    for (auto& block : eventQueue)
        block.clear();
    queuedCalls = queueHead = 0;
}

void Dataset::setFocusedObject(Object* object) {
    if (focusedObject)
        removeFocus();
    if (!object)
        return;
    focusedObject = object;
    object->notifyEvent(Event::FocusGained, nullptr);
    object->triggerEvent(Event::FocusGained, nullptr);
}

void Dataset::removeFocus() {
    if (!focusedObject)
        return;
    hideVirtualKeyboard();
    Object* old = focusedObject;
    focusedObject = nullptr;
    old->triggerEvent(Event::FocusLost, nullptr);
}

// ---- per frame and resources ----

void Dataset::clearChildUnderCursor() {
    // Entries added meanwhile (a cache filled again by a clearing) wait for the next call.
    const std::size_t count = cursorCaches.size();
    for (std::size_t i = 0; i < count; ++i) {
        Object* object = cursorCaches[i];
        if (!object)
            continue;
        cursorCaches[i] = nullptr;
        object->cursorCacheList = nullptr;
        if (object->dataset == this)
            object->clearChildUnderCursor();
    }
    cursorCaches.erase(cursorCaches.begin(), cursorCaches.begin() + static_cast<std::ptrdiff_t>(count));
}

void Dataset::noteCursorCache(Object* object) {
    if (object->cursorCacheList == this)
        return;
    if (object->cursorCacheList)
        object->cursorCacheList->forgetCursorCache(object);
    cursorCaches.push_back(object);
    object->cursorCacheList = this;
}

void Dataset::forgetCursorCache(Object* object) {
    std::replace(cursorCaches.begin(), cursorCaches.end(), object, static_cast<Object*>(nullptr));
    object->cursorCacheList = nullptr;
}

ystr Dataset::localizeFilename(const ystr& path) const {
    const ystr language = getLocalization();
    if (language.empty())
        return path;
    const ystr candidate = yktypes::Dir::joinPath(yktypes::Dir::joinPath(yktypes::Dir::baseDir(path), language),
                                                  yktypes::Dir::baseName(path));
    const ystr found = tarvo::RenderSystem::findTextureResource(candidate);
    return found.empty() ? path : found;
}

}  // namespace tarvoui
