/*
 * Builds the message texts of the library's exceptions. Each specific constructor joins its names
 * into one sentence and passes it to _GenericException, which forwards it with the source file and
 * line to yktypes::exception. The file and line are parameters, so they describe the place the
 * caller names and not this code.
 */
#include "tarvoui/exceptions.h"

namespace tarvoui {

_GenericException::_GenericException(const ystr& text, const char* sourceFile, int line)
    : yktypes::exception(text, sourceFile, line) {}

// The second text is stored beside the message and is not joined to it, so a handler that wants it
// has to read the field.
_GenericException::_GenericException(const ystr& text, const ystr& secondText, const char* sourceFile, int line)
    : yktypes::exception(text, sourceFile, line), secondText(secondText) {}

// The kind opens the sentence: kind "Image", name "a" and dataset "d" give "Image already exists:
// a in dataset d".
_ResourceExistsException::_ResourceExistsException(const ystr& name, const ystr& kind, const ystr& dataset,
                                                   const char* sourceFile, int line)
    : _GenericException(kind + " already exists: " + name + " in dataset " + dataset, sourceFile, line) {}

// The names are quoted here, so an empty name still shows up in the message as ''.
_ResourceNotExistsException::_ResourceNotExistsException(const ystr& name, const ystr& kind, const ystr& dataset,
                                                         const char* sourceFile, int line)
    : _GenericException(kind + " doesn't exist: '" + name + "' in dataset '" + dataset + "'", sourceFile, line) {}

_InvalidObjectTypeCast::_InvalidObjectTypeCast(const ystr& text, const char* sourceFile, int line)
    : _GenericException(text, sourceFile, line) {}

// Covers attaching a child that already has a parent. The parent named in the message is the one
// passed in as the target, while the text mentions the present parent only as "another parent".
_ObjectHasParentException::_ObjectHasParentException(const ystr& child, const ystr& parent, const char* sourceFile,
                                                     int line)
    : _GenericException("Cannot attach object '" + child + "' to object '" + parent +
                            "', object already attached to another parent",
                        sourceFile, line) {}

_ObjectWithoutParentException::_ObjectWithoutParentException(const ystr& child, const char* sourceFile, int line)
    : _GenericException("Cannot detach object '" + child + "', object has no parent", sourceFile, line) {}

// Differs from _ObjectWithoutParentException in that a parent is named: the message is about one
// particular pair, not about a child that has no parent at all.
_ObjectNotChildException::_ObjectNotChildException(const ystr& child, const ystr& parent, const char* sourceFile,
                                                   int line)
    : _GenericException("Cannot detach object '" + child + "' from object '" + parent + "', object is not a child",
                        sourceFile, line) {}

_ObjectFactoryExistsException::_ObjectFactoryExistsException(const ystr& type, const char* sourceFile, int line)
    : _GenericException("Object factory named '" + type + "' already exists", sourceFile, line) {}

_ObjectFactoryNotExistsException::_ObjectFactoryNotExistsException(const ystr& type, const char* sourceFile, int line)
    : _GenericException("Object factory named '" + type + "' doesn't exists", sourceFile, line) {}

_AnimatorFactoryExistsException::_AnimatorFactoryExistsException(const ystr& type, const char* sourceFile, int line)
    : _GenericException("Animator factory named '" + type + "' already exists", sourceFile, line) {}

_ObjectExistsException::_ObjectExistsException(const ystr& name, const ystr& dataset, const char* sourceFile,
                                               int line)
    : _GenericException("Object already exists: " + name + " in " + dataset, sourceFile, line) {}

}  // namespace tarvoui
