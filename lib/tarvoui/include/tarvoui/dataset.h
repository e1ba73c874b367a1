#pragma once
// A named container of one loaded piece of UI content: textures, images, objects, animators and
// localized texts read from one dataset file and one texts folder. It also holds the queue in which
// raised events wait for the frame's event step, and the object that has the keyboard focus.
//
// Names of objects, animators and images may be qualified: a dataset name, "." and the name.

#include <tarvoui/eventreceiver.h>
#include <tarvoui/exceptions.h>
#include <vtypes/rectangle.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

#include <vector>
#include <set>
#include <utility>

namespace ykxml {
class Document;
class Node;
}  // namespace ykxml

namespace tarvoui {

class Animator;
class BaseObject;
class Image;
class NullImage;
class Object;
class Texture;

class DatasetReader;

// The rectangle of a dataset file element: "rect", else "position" or "x" and "y", then "size" or "w"
// and "h" (with allowNoSize a missing "w" or "h" is -1; otherwise both are required).
vtypes::Rectangle readElementRect(ykxml::Node* node, bool allowNoSize);

class Dataset : public EventReceiver {
public:
    using EventReceiver::triggerEvent;

    // Registers the dataset under name (an empty name: the file's base name without extension);
    // throws when the name is taken.
    Dataset(const ystr& filename, const ystr& name);
    ~Dataset() override;

    // Passes the notification to every registered object, then every registered animator.
    void notifyEvent(const ystr& type, EventInfo* args) override;
    virtual void update(float timeDelta);
    virtual Texture* getTexture(const ystr& name);
    virtual Image* getImage(const ystr& name);
    virtual ystr getTextEntry(const ystr& key);
    virtual bool hasTextEntry(const ystr& key);
    virtual ystr getText(const ystr& key);
    virtual Object* getObject(const ystr& name);
    virtual Animator* getAnimator(const ystr& name);
    // Hooks of the dataset file reader: the root element of every file read, then each top-level
    // element the format does not define (skipped here, with a warning naming it and its place, unless
    // it is a top-level Animator); and Object or Animator elements of unknown types.
    virtual void parseExternalXmlNode(ykxml::Node* node);
    virtual BaseObject* parseExternalObjectClass(ykxml::Node* node, const ystr& name, vtypes::Rectangle rect);

    // ---- loading ----
    void load();
    // Throws _GenericException when not loaded.
    void unload();

    // ---- texts ----
    // The texts folder for the current localization, or for the default one when that folder is missing.
    ystr getLocalizedTextsPath() const;
    // Reads every file of the folder (in name order) into the texts; does not clear them.
    void loadTexts(const ystr& path);
    void reloadTexts();
    // A key "dataset.key" asks that dataset (an unknown dataset throws). A missing key writes the
    // not-found text to out.
    bool findTextEntry(const ystr& key, ystr* out = nullptr);

    // ---- registration ----
    // Registers root and its descendants. A name taken here, or an object that another dataset
    // owns, throws _ResourceExistsException ("Object"; for the latter it names that dataset); the
    // objects registered before it stay registered.
    void registerObjects(BaseObject* root);
    void unregisterObjects(BaseObject* root);
    void destroyObjects(BaseObject* root);
    // By the image's name; a taken name throws _ResourceExistsException ("Image").
    void registerImage(Image* image);
    void unregisterImage(Image* image);
    // By the texture's file name; a taken one throws _ResourceExistsException ("Texture").
    void registerTexture(Texture* texture);
    void unregisterTexture(Texture* texture);

    // ---- lookups ----
    Object* tryGetObject(const ystr& name);
    Animator* tryGetAnimator(const ystr& name);
    template <class T>
    T* getObject(const ystr& name);
    bool hasImage(const ystr& name) const;

    // ---- events and focus ----
    // Takes over info (it is deleted here; the queue keeps its own copy).
    void queueCallback(Event* event, EventInfo* info);
    void queueCallback(Event* event, EventInfo&& info);
    // Runs the queue until it is empty, events queued meanwhile included, up to
    // maxRaisedCallsPerStep of those: a handler that raises its own event would otherwise never let
    // the step end. The rest wait for the next step, with one warning. While a modal object is set
    // (setModalObject), the calls for receivers it lies over are passed over and wait.
    void processEvents();
    static constexpr std::size_t maxRaisedCallsPerStep = 10000;
    // Removes every queued call of event, deleting its records; null does nothing.
    void removeQueuedCallbacks(Event* event);
    std::size_t getQueuedCallbackCount() const { return queuedCalls - queueHead; }
    Object* getFocusedObject() const { return focusedObject; }
    void setFocusedObject(Object* object);
    void removeFocus();

    // ---- per frame and resources ----
    // The texture step of update: idle counting and unloading of every texture.
    void updateTextures(float timeDelta);
    // Clears the cached object under the cursor of every registered object. Only objects whose cache
    // was filled since the last clearing hold anything to clear, and the dataset keeps a list of those,
    // so that a frame costs nothing per object that was never asked.
    void clearChildUnderCursor();
    void unloadUnusedResources();
    void reloadTextures();
    ystr localizeFilename(const ystr& path) const;

    // ---- access ----
    const ystr& getName() const { return name; }
    const ystr& getFilename() const { return filename; }
    ystr getFolder() const { return folder; }
    bool isLoaded() const { return loaded; }
    Object* getRoot() const { return root; }
    NullImage* getNullImage() const { return nullImage; }
    const ymap<ystr, Object*>& getObjects() const { return objects; }
    const ymap<ystr, Animator*>& getAnimators() const { return animators; }
    const ymap<ystr, Texture*>& getTextures() const { return textures; }
    const ymap<ystr, Image*>& getImages() const { return images; }
    const ymap<ystr, ystr>& getTexts() const { return texts; }

    // Name of the texts folder inside the dataset's folder; empty selects the framework's default.
    ystr textsFolder;

protected:
    friend class DatasetReader;
    friend class EventReceiver;

    ystr name;
    ystr filename;
    ystr folder;
    bool loaded = false;
    Object* focusedObject = nullptr;
    Object* root = nullptr;
    ymap<ystr, Object*> objects;
    ymap<ystr, Animator*> animators;
    ymap<ystr, Texture*> textures;
    ymap<ystr, Image*> images;
    ymap<ystr, ystr> texts;
    NullImage* nullImage = nullptr;
    // The queue: records queueHead..queuedCalls-1 wait, the ones before ran or are running. Records
    // live in blocks of fixed capacity, so a record never moves while its call runs (a handler may
    // queue more); the blocks are reused from frame to frame.
    struct QueuedCall {
        template <class... Args>
        QueuedCall(Event* event, Args&&... args) : event(event), info(std::forward<Args>(args)...) {}
        Event* event;
        EventInfo info;
    };
    static constexpr std::size_t kQueueBlockBits = 8;
    static constexpr std::size_t kQueueBlockSize = std::size_t(1) << kQueueBlockBits;
    std::vector<std::vector<QueuedCall>> eventQueue;
    std::size_t queuedCalls = 0;
    std::size_t queueHead = 0;
    QueuedCall& queuedCall(std::size_t index) {
        return eventQueue[index >> kQueueBlockBits][index & (kQueueBlockSize - 1)];
    }
    template <class... Args>
    void queueCall(Event* event, Args&&... args) {
        const std::size_t block = queuedCalls >> kQueueBlockBits;
        if (block == eventQueue.size()) {
            eventQueue.emplace_back();
            eventQueue.back().reserve(kQueueBlockSize);
        }
        eventQueue[block].emplace_back(event, std::forward<Args>(args)...);
        ++queuedCalls;
    }
    // While a modal object is set (setModalObject), a call for a receiver it lies over waits.
    static bool waitsForModalObject(const EventInfo& info);
    // Moves the first waiting call that may run now to the head, the others keeping their order; false
    // when every waiting call waits for the modal object.
    bool bringRunnableCallToHead();
    // Destroys the waiting records from index first on.
    void dropQueuedCallsFrom(std::size_t first);
    // With calls left waiting after a step: empties the blocks that ran and moves them behind the
    // waiting ones, so that a queue that never runs empty does not grow.
    void reuseSpentBlocks();
    // Destroys every record; no step may be running.
    void emptyQueue();
    // The innermost event step running on this dataset; each links the one it runs inside.
    struct EventStep;
    EventStep* runningEventStep = nullptr;
    // Set by the destructor when an update of this dataset is running (see update).
    bool* deletedDuringUpdate = nullptr;

private:
    friend class Object;

    // Registered objects whose cursor cache is filled; an object is in one dataset's list at most
    // and leaves it when it is deleted (its entry becomes null).
    std::vector<Object*> cursorCaches;
    void noteCursorCache(Object* object);
    void forgetCursorCache(Object* object);

    // Splits a qualified name at its first "."; false for a plain name.
    static bool splitQualified(const ystr& name, ystr& datasetName, ystr& rest);
    // The dataset named by a qualified name's first part, or null when no such dataset exists.
    static Dataset* findDataset(const ystr& name);
    // A registry lookup that follows qualified names (see getObject).
    template <class T, class Registry, class Missing>
    T* lookUp(const ystr& qualified, Registry Dataset::*registry, T* (Dataset::*lookup)(const ystr&), Missing missing);
    // The dataset that registered an object this dataset does not know; logs the forwarding.
    Dataset* forwardTarget(BaseObject* object, const char* action);
    // Throws _ResourceExistsException when another dataset owns the object.
    void refuseRegisteredElsewhere(const BaseObject* object) const;
    // The object itself (not only its name) is in this dataset's objects or animators.
    bool isRegisteredHere(BaseObject* object) const;
    void eraseRegistration(BaseObject* object);
    // Registration under a key the dataset file decides (kind names the resource in the exception).
    void registerImage(const ystr& key, Image* image, const char* kind);
    void registerTexture(const ystr& key, Texture* texture);
    // Deletes the images and textures whose names are not in the keep sets (all for null).
    void freeImagesAndTextures(const std::set<ystr>* keepImages, const std::set<ystr>* keepTextures);
    // Drops the waiting calls; with no event step running, destroys every record.
    void clearQueue();
    // What a load found registered before it started; a failed load frees everything else.
    struct ContentMark;
    ContentMark markContent() const;
    // Frees the registered content not in keep (all of it for null): animators, objects (cut loose
    // from their parents and children first), images and textures.
    void freeContent(const ContentMark* keep);
    // The dataset file reader.
    void readFile(const ystr& path);
};

template <class T>
T* Dataset::getObject(const ystr& objectName) {
    Object* object = getObject(objectName);
    T* cast = dynamic_cast<T*>(object);
    if (!cast)
        throw _InvalidObjectTypeCast(ystr::format("Object '%s' found in dataset '%s' but dynamic cast failed.",
                                                  objectName.c_str(), name.c_str()),
                                     __FILE__, __LINE__);
    return cast;
}

}  // namespace tarvoui
