#pragma once
// The text caches: laid-out lines and drawable glyph quads kept from frame to frame, keyed by the
// arguments that produced them.
//
// Every cache maps a 32-bit key hash to the entries of that hash and keeps the keys in insertion
// order. Eviction removes the oldest entries first; a lookup does not refresh an entry's age. The
// capacity bounds the number of distinct hashes, not the number of entries.

#include "merok/layout.h"
#include "merok/rendertext.h"
#include "tarvo/color.h"
#include "vtypes/rectangle.h"
#include "vtypes/vector2.h"
#include "yktypes/containers.h"
#include "yktypes/ystr.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace merok {

// What the renderer needs of each of its text caches: how many distinct key hashes it holds (for the
// log line of clearCache) and a way to empty it.
class TextCacheBase {
public:
    virtual ~TextCacheBase() = default;
    // The number of distinct key hashes stored.
    virtual int getHashCount() const = 0;
    // Removes every entry.
    virtual void clear() = 0;
};

// The key of a layout: every argument of drawText and makeRenderLines. The colour is kept with its
// alpha at 255, so that one layout serves every alpha.
struct CacheKeyText {
    ystr text; // as the caller passed it, tags included
    ystr fontName;
    vtypes::Rectangle rect;
    int horizontal = 0;
    int vertical = 0;
    tarvo::Color color;
    vtypes::Vector2 offset;

    // Fills every field; the colour's alpha becomes 255. Strings are assigned into the existing ones,
    // so a reused key allocates only when a text outgrows what it held before.
    void assign(const ystr& text, const ystr& fontName, const vtypes::Rectangle& rect, int horizontal,
                int vertical, const tarvo::Color& color, const vtypes::Vector2& offset);

    // The horizontal alignment and the colour's alpha do not enter the hash.
    std::uint32_t hash() const;
    // Texts and font names compared up to their first zero byte, floats compared as floats, the
    // colour by red, green and blue.
    bool operator==(const CacheKeyText& other) const;
};

// The key of a single-line measurement. The tags in force are compared but not hashed: a text
// measured with and without markup (getTextWidth of "[x:2]ab" and of "ab") gives two entries in
// one bucket, not one width for both.
struct CacheKeyLine {
    ystr text; // the line as measured, tags stripped
    ystr fontName;
    vtypes::Vector2 size; // the rectangle's width and height
    yarray<FormatTag> tags;

    std::uint32_t hash() const;
    bool operator==(const CacheKeyLine& other) const;
};

namespace detail {
// 0xFFFFFFFF with every byte of text and then of fontName folded in, each byte sign-extended and
// shifted by 8 x (its index mod 4).
std::uint32_t hashTexts(const ystr& text, const ystr& fontName);
// The IEEE-754 single-precision bits of a float.
std::uint32_t floatBits(float value);
// Equality of two texts read as zero-terminated byte strings.
bool equalUpToZero(const ystr& a, const ystr& b);
} // namespace detail

template <class Key, class Value>
class Cache : public TextCacheBase {
public:
    struct Entry {
        Key key;
        Value value;
    };

    // Entries kept at most (as distinct hashes); a negative value means unlimited.
    int capacity = 1000;

    // Finds the first stored entry whose key equals entry.key and copies its value into entry.
    bool get(Entry& entry) const
    {
        const Value* value = find(entry.key);
        if (!value)
            return false;
        entry.value = *value;
        return true;
    }

    // The stored value of the first entry whose key equals key, or null; valid until the cache
    // next changes.
    const Value* find(const Key& key) const { return find(key, key.hash()); }
    const Value* find(const Key& key, std::uint32_t hash) const
    {
        auto bucket = buckets.find(hash);
        if (bucket == buckets.end())
            return nullptr;
        for (const Entry& stored : bucket->second)
            if (stored.key == key)
                return &stored.value;
        return nullptr;
    }

    // Stores a copy. It does not look for an equal key: call it only after get or find failed.
    void set(const Entry& entry) { set(entry, entry.key.hash()); }
    void set(const Entry& entry, std::uint32_t hash)
    {
        buckets[hash].push_back(entry);
        order.emplace_back(hash, entry.key);
    }
    // As set, taking the value over.
    void set(Key key, Value&& value, std::uint32_t hash)
    {
        order.emplace_back(hash, key);
        buckets[hash].push_back(Entry{std::move(key), std::move(value)});
    }

    // Evicts the oldest entries, one for each hash beyond the capacity.
    void update()
    {
        if (capacity < 0)
            return;
        const long excess = static_cast<long>(buckets.size()) - capacity;
        if (excess <= 0)
            return;
        // The oldest entries lead the order.
        for (long i = 0; i < excess && !order.empty(); ++i) {
            const auto& [hash, key] = order.front();
            auto bucket = buckets.find(hash);
            if (bucket != buckets.end()) {
                yarray<Entry>& entries = bucket->second;
                if (entries.size() == 1) {
                    buckets.erase(bucket);
                } else {
                    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
                        if (entry->key == key) {
                            entries.erase(entry);
                            break;
                        }
                    }
                }
            }
            order.pop_front();
        }
    }

    void clear() override
    {
        buckets.clear();
        order.clear();
    }

    int getHashCount() const override { return static_cast<int>(buckets.size()); }
    int getEntryCount() const { return static_cast<int>(order.size()); }

private:
    // Entries by key hash. Nothing walks the buckets in order, so a hash table serves.
    std::unordered_map<std::uint32_t, yarray<Entry>> buckets;
    // The keys of every entry with their hashes, oldest first.
    ylist<std::pair<std::uint32_t, Key>> order;
};

// Drawable results of drawText (and of the unformatted variant, which nothing fills).
using TextCache = Cache<CacheKeyText, RenderText>;
// Laid-out lines of makeRenderLines and makeRenderLinesUnformatted.
using LinesCache = Cache<CacheKeyText, yarray<RenderLine>>;
// Single-line measurements.
using LineCalculationCache = Cache<CacheKeyLine, RenderLine>;

} // namespace merok
