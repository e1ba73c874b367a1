#pragma once
// The framework's exception family. _GenericException is also the base of the engine's own
// exceptions. Every message is formed by yktypes::exception: "[file:line] " and the text.

#include <yktypes/exceptions.h>
#include <yktypes/ystr.h>

namespace tarvoui {

class _GenericException : public yktypes::exception {
public:
    _GenericException(const ystr& text, const char* sourceFile, int line);
    // The second text is carried beside the message (the engine leaves it empty).
    _GenericException(const ystr& text, const ystr& secondText, const char* sourceFile, int line);

    const ystr& getSecondText() const { return secondText; }

private:
    ystr secondText;
};

// kind + " already exists: " + name + " in dataset " + dataset
class _ResourceExistsException : public _GenericException {
public:
    _ResourceExistsException(const ystr& name, const ystr& kind, const ystr& dataset, const char* sourceFile,
                             int line);
};

// kind + " doesn't exist: '" + name + "' in dataset '" + dataset + "'"
class _ResourceNotExistsException : public _GenericException {
public:
    _ResourceNotExistsException(const ystr& name, const ystr& kind, const ystr& dataset, const char* sourceFile,
                                int line);
};

class _InvalidObjectTypeCast : public _GenericException {
public:
    _InvalidObjectTypeCast(const ystr& text, const char* sourceFile, int line);
};

class _ObjectHasParentException : public _GenericException {
public:
    _ObjectHasParentException(const ystr& child, const ystr& parent, const char* sourceFile, int line);
};

class _ObjectWithoutParentException : public _GenericException {
public:
    _ObjectWithoutParentException(const ystr& child, const char* sourceFile, int line);
};

class _ObjectNotChildException : public _GenericException {
public:
    _ObjectNotChildException(const ystr& child, const ystr& parent, const char* sourceFile, int line);
};

class _ObjectFactoryExistsException : public _GenericException {
public:
    _ObjectFactoryExistsException(const ystr& type, const char* sourceFile, int line);
};

class _ObjectFactoryNotExistsException : public _GenericException {
public:
    _ObjectFactoryNotExistsException(const ystr& type, const char* sourceFile, int line);
};

class _AnimatorFactoryExistsException : public _GenericException {
public:
    _AnimatorFactoryExistsException(const ystr& type, const char* sourceFile, int line);
};

// "Object already exists: " + name + " in " + dataset
class _ObjectExistsException : public _GenericException {
public:
    _ObjectExistsException(const ystr& name, const ystr& dataset, const char* sourceFile, int line);
};

}  // namespace tarvoui
