// Decoding image files by their extension.

#include <cstdlib>

#include "imagepixels.h"
#include "imagestream.h"
#include "pixelbufferpool.h"
#include "tarvo/image.h"
#include "yktypes/stream.h"

namespace tarvo {

// Decodes an image from a resource, file or stream by the ending of its name, then optionally
// converts its pixels to a requested format. Each createFrom overload ends in decodeByName
// followed by convertTo, and null from the first passes through the second. The map below supplies
// further decoders by extension, consulted after the built-in ones.
ymap<ystr, ImageLoader> imageLoaders;

namespace {

Image* decodeByName(yktypes::StreamBase& stream, const ystr& name) {
    const ystr lower = name.toLower();
    // Built-in endings are tested first, so a loader registered for ".png" is not reached.
    if (lower.endsWith(".png")) {
        return Image::loadPng(stream, imagestream::remaining(stream));
    }
    if (lower.endsWith(".jpg") || lower.endsWith(".jpeg")) {
        return Image::loadJpg(stream, imagestream::remaining(stream));
    }
    if (lower.endsWith(".jpt")) {
        return Image::loadJpt(stream);
    }
    for (const auto& entry : imageLoaders) {
        const ystr extension = entry.first.toLower();
        // Keys match as plain suffixes in any case: "TGA" accepts "photo.tga" but also "mytga".
        if (entry.second && lower.endsWith(extension.c_str())) {
            return entry.second(stream);
        }
    }
    return nullptr;
}

Image* convertTo(Image* image, Image::Format format) {
    if (!image || format == Image::NoFormat || !Image::needsConversion(image->format, format)) {
        return image;
    }
    std::uint8_t* converted = nullptr;
    // A failed conversion still returns the image, in its old format, so callers that depend on
    // `format` must check it.
    if (Image::convertToFormat(image->width, image->height, image->data, image->format, &converted,
                               format, true)) {
        pixels::release(image->data);
        image->data = converted;
        image->format = format;
    }
    return image;
}

}  // namespace

Image* Image::createFromResource(const ystr& name) { return createFromResource(name, NoFormat); }

Image* Image::createFromResource(const ystr& name, Format format) {
    // The stream dies on return, so a registered loader must finish reading before it returns.
    yktypes::Resource resource(name);
    return convertTo(decodeByName(resource, name), format);
}

Image* Image::createFromFile(const ystr& name) { return createFromFile(name, NoFormat); }

Image* Image::createFromFile(const ystr& name, Format format) {
    yktypes::File file(name, yktypes::FileBase::READ);
    return convertTo(decodeByName(file, name), format);
}

Image* Image::createFromStream(yktypes::StreamBase& stream, const ystr& logicalExtension) {
    return createFromStream(stream, logicalExtension, NoFormat);
}

Image* Image::createFromStream(yktypes::StreamBase& stream, const ystr& logicalExtension,
                               Format format) {
    return convertTo(decodeByName(stream, logicalExtension), format);
}

}  // namespace tarvo
