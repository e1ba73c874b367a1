#pragma once
// A dataset's texture: one platform texture with the file name the dataset asked for (so that it can
// be reloaded for another language), the scale of its pixels, an idle clock for unloading textures
// nobody draws, and the textures loaded together with it (its group).

#include <tarvo/texture.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {

class Texture {
public:
    // Takes ownership of the platform texture.
    Texture(const ystr& requestedFilename, tarvo::Texture* texture, bool managed);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture();

    const ystr& getRequestedFilename() const { return requestedFilename; }
    ystr getFilename() const { return filename; }
    tarvo::Texture* getTexture() const { return texture; }
    yarray<Texture*> getLinkedTextures() const { return links; }
    bool isManaged() const { return managed; }
    float getUnusedTime() const { return unusedTime; }
    float getScaleX() const { return scaleX; }
    float getScaleY() const { return scaleY; }

    // The platform size times the scale, truncated; 0 (with the platform's warning) while the platform
    // texture has no size yet.
    int getWidth() const;
    int getHeight() const;

    void setFilter(tarvo::Texture::Filter value);
    void setAddressMode(tarvo::Texture::AddressMode value);
    tarvo::Texture::Filter getFilter() const { return filter; }
    tarvo::Texture::AddressMode getAddressMode() const { return addressMode; }

    // Marks the texture used and loads it now; queues the rest of its group in the background.
    void load();
    // Marks the texture used and queues it (and, unless ignoreLinked, its group) in the background.
    void loadAsync(bool ignoreLinked);
    // Restarts the idle clock without loading anything (a texture about to be used keeps its memory).
    void resetUnusedTime() { unusedTime = 0.0f; }
    // Counts idle time while the texture is in memory and unloads a managed texture that reached the
    // framework's idle limit.
    void update(float timeDelta);
    // Replaces the platform texture by one made from another file. The new texture is made first: when
    // that fails, the old one stays and _file_could_not_open is thrown for the file name.
    void reload(const ystr& newFilename);
    // Links both ways, never twice.
    void addLink(Texture* other);

private:
    void takeFilename(const ystr& name);

    ystr requestedFilename;
    ystr filename;
    tarvo::Texture* texture = nullptr;
    tarvo::Texture::LoadMode loadMode = tarvo::Texture::Immediate;
    bool managed = false;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float unusedTime = 0.0f;
    yarray<Texture*> links;
    tarvo::Texture::Filter filter = tarvo::Texture::Linear;
    tarvo::Texture::AddressMode addressMode = tarvo::Texture::Clamp;
};

}  // namespace tarvoui
