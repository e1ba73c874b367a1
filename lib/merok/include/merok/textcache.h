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
#include <cstddef>
#include <cstring>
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

// The arguments of one drawText or makeRenderLines call, by reference: a lookup hashes and compares
// them where they are, and a key is made of them only when a new entry is stored.
struct CacheKeyTextArgs {
    const ystr& text;
    const ystr& fontName;
    const vtypes::Rectangle& rect;
    int horizontal;
    int vertical;
    const tarvo::Color& color; // its alpha is ignored
    const vtypes::Vector2& offset;

    // The hash of the key these arguments make.
    std::uint32_t hash() const;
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
    void assign(const CacheKeyTextArgs& args)
    {
        assign(args.text, args.fontName, args.rect, args.horizontal, args.vertical, args.color, args.offset);
    }
    CacheKeyTextArgs args() const { return {text, fontName, rect, horizontal, vertical, color, offset}; }

    // The horizontal alignment and the colour's alpha do not enter the hash.
    std::uint32_t hash() const;
    // Texts and font names compared up to their first zero byte, floats compared as floats, the
    // colour by red, green and blue.
    bool operator==(const CacheKeyText& other) const { return *this == other.args(); }
    bool operator==(const CacheKeyTextArgs& args) const;
    // Every field but the text equal.
    bool equalBesidesText(const CacheKeyTextArgs& args) const;
    bool equalBesidesText(const CacheKeyText& other) const { return equalBesidesText(other.args()); }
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
    // Every field but the text equal.
    bool equalBesidesText(const CacheKeyLine& other) const;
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
    // next changes. The key may be anything the stored keys compare equal to and that hashes as
    // they do (the arguments of a call, before a key is made of them).
    template <class Probe>
    const Value* find(const Probe& key) const
    {
        return find(key, key.hash());
    }
    template <class Probe>
    const Value* find(const Probe& key, std::uint32_t hash) const
    {
        const Bucket* bucket = findBucket(hash);
        if (!bucket)
            return nullptr;
        if (bucket->startsWith(key.text) ? bucket->first.key.equalBesidesText(key) : bucket->first.key == key)
            return &bucket->first.value;
        for (const Entry& stored : bucket->more)
            if (stored.key == key)
                return &stored.value;
        return nullptr;
    }

    // Stores a copy. It does not look for an equal key: call it only after get or find failed.
    void set(const Entry& entry) { set(entry, entry.key.hash()); }
    void set(const Entry& entry, std::uint32_t hash) { set(Key(entry.key), Value(entry.value), hash); }
    // As set, taking the value over.
    void set(Key key, Value&& value, std::uint32_t hash)
    {
        order.emplace_back(hash, key);
        Bucket& bucket = bucketFor(hash);
        if (bucket.used) {
            bucket.more.push_back(Entry{std::move(key), std::move(value)});
        } else {
            bucket.first = Entry{std::move(key), std::move(value)};
            bucket.keepHead();
        }
        bucket.used = true;
    }

    // Evicts the oldest entries, one for each hash beyond the capacity.
    void update()
    {
        if (capacity < 0)
            return;
        const long excess = static_cast<long>(count) - capacity;
        if (excess <= 0)
            return;
        // The oldest entries lead the order.
        for (long i = 0; i < excess && !order.empty(); ++i) {
            const auto& [hash, key] = order.front();
            if (Bucket* bucket = findBucket(hash)) {
                if (bucket->more.empty()) {
                    removeBucket(*bucket);
                } else if (bucket->first.key == key) {
                    bucket->first = std::move(bucket->more.front());
                    bucket->more.erase(bucket->more.begin());
                    bucket->keepHead();
                } else {
                    for (auto entry = bucket->more.begin(); entry != bucket->more.end(); ++entry) {
                        if (entry->key == key) {
                            bucket->more.erase(entry);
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
        count = 0;
        order.clear();
    }

    int getHashCount() const override { return static_cast<int>(count); }
    int getEntryCount() const { return static_cast<int>(order.size()); }

private:
    // The entries of one hash in insertion order, the first kept in place so that a lookup that
    // finds it reads no further memory than the text it compares.
    // The first entry's text, when short, is also copied in place: a lookup of a short text that
    // finds the first entry compares it there and reads no memory outside the table.
    struct Bucket {
        static constexpr std::size_t headSize = 48;

        bool used = false;
        std::uint32_t hash = 0;
        std::uint32_t headLength = headSize + 1; // the first entry's text length, when at most headSize
        char head[headSize] = {};
        Entry first{};
        yarray<Entry> more;

        void keepHead()
        {
            const ystr& text = first.key.text;
            headLength = text.size() <= headSize ? static_cast<std::uint32_t>(text.size()) : headSize + 1;
            if (headLength <= headSize)
                std::memcpy(head, text.data(), headLength);
        }
        // Whether the first entry's text holds exactly these bytes, as far as the copy tells; false
        // means "unknown or different", and the whole key is compared.
        bool startsWith(const ystr& text) const
        {
            return text.size() == headLength && std::memcmp(head, text.data(), headLength) == 0;
        }
    };

    // Buckets by key hash in an open-addressed table (linear probing, at most half full): a lookup
    // reads the bucket where the hash leads, or its next neighbours.
    yarray<Bucket> buckets;
    std::size_t count = 0; // buckets in use
    // The keys of every entry with their hashes, oldest first.
    ylist<std::pair<std::uint32_t, Key>> order;

    // The slot a hash starts probing at. Key hashes are plain XORs, so their bits are spread first.
    std::size_t home(std::uint32_t hash) const
    {
        return static_cast<std::size_t>((hash * 0x9E3779B1u) >> 7) & (buckets.size() - 1);
    }

    const Bucket* findBucket(std::uint32_t hash) const
    {
        if (count == 0)
            return nullptr;
        const std::size_t mask = buckets.size() - 1;
        for (std::size_t i = home(hash);; i = (i + 1) & mask) {
            const Bucket& bucket = buckets[i];
            if (!bucket.used)
                return nullptr;
            if (bucket.hash == hash)
                return &bucket;
        }
    }
    Bucket* findBucket(std::uint32_t hash)
    {
        return const_cast<Bucket*>(static_cast<const Cache*>(this)->findBucket(hash));
    }

    // The first unused slot of a hash's probe run.
    std::size_t freeSlot(std::uint32_t hash) const
    {
        const std::size_t mask = buckets.size() - 1;
        std::size_t i = home(hash);
        while (buckets[i].used)
            i = (i + 1) & mask;
        return i;
    }

    // The bucket of a hash, in use already or empty and marked with the hash.
    Bucket& bucketFor(std::uint32_t hash)
    {
        if (Bucket* existing = findBucket(hash))
            return *existing;
        if ((count + 1) * 2 > buckets.size())
            grow();
        const std::size_t i = freeSlot(hash);
        ++count;
        buckets[i].hash = hash;
        return buckets[i];
    }

    void grow()
    {
        yarray<Bucket> old = std::move(buckets);
        buckets = yarray<Bucket>();
        buckets.resize(old.empty() ? 16 : old.size() * 2);
        for (Bucket& bucket : old)
            if (bucket.used)
                buckets[freeSlot(bucket.hash)] = std::move(bucket);
    }

    // Empties a bucket and moves later buckets of its probe run back, so that no lookup stops short
    // of them.
    void removeBucket(Bucket& removed)
    {
        const std::size_t mask = buckets.size() - 1;
        std::size_t hole = static_cast<std::size_t>(&removed - buckets.data());
        for (std::size_t i = (hole + 1) & mask; buckets[i].used; i = (i + 1) & mask) {
            const std::size_t start = home(buckets[i].hash);
            // The bucket at i may fill the hole when its probe run passes over the hole.
            const bool passesHole = hole <= i ? (start <= hole || start > i) : (start <= hole && start > i);
            if (passesHole) {
                buckets[hole] = std::move(buckets[i]);
                hole = i;
            }
        }
        buckets[hole] = Bucket();
        --count;
    }
};

// Drawable results of drawText (and of the unformatted variant, which nothing fills).
using TextCache = Cache<CacheKeyText, RenderText>;
// Laid-out lines of makeRenderLines and makeRenderLinesUnformatted.
using LinesCache = Cache<CacheKeyText, yarray<RenderLine>>;
// Single-line measurements.
using LineCalculationCache = Cache<CacheKeyLine, RenderLine>;

} // namespace merok
