#pragma once
// What the renderer needs of each of its text caches: how many distinct key hashes it holds (for the
// log line of clearCache) and a way to empty it. The caches themselves (keys, values, eviction)
// derive from this.

namespace merok {

class TextCacheBase {
public:
    virtual ~TextCacheBase() = default;
    // The number of distinct key hashes stored.
    virtual int getHashCount() const = 0;
    // Removes every entry.
    virtual void clear() = 0;
};

} // namespace merok
