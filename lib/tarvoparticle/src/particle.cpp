#include <tarvoparticle/particle.h>

#include <new>

// TARVOPARTICLE_POOL_ALWAYS keeps the pool under AddressSanitizer too, for the pool's own test.
#if defined(TARVOPARTICLE_POOL_ALWAYS)
#elif defined(__SANITIZE_ADDRESS__)
#define TARVOPARTICLE_NO_POOL 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVOPARTICLE_NO_POOL 1
#endif
#endif

namespace tarvoparticle {

#if defined(TARVOPARTICLE_NO_POOL)

// Under AddressSanitizer every particle is its own allocation, so a use after delete is caught.
void* Particle::operator new(std::size_t size) { return ::operator new(size); }
void Particle::operator delete(void* pointer, std::size_t) noexcept { ::operator delete(pointer); }

#else

namespace {

union Slot {
    Slot* next;
    alignas(Particle) unsigned char bytes[sizeof(Particle)];
};

constexpr std::size_t kSlotsPerBlock = 1024;
// Blocks start on a cache line, so a particle of 64 bytes takes exactly one.
constexpr std::align_val_t kBlockAlignment{64};

// Blocks are never given back: the free list keeps them for the next particles. The list outlives
// every static object, so particles deleted during exit still find it.
Slot*& freeList() {
    static Slot* head = nullptr;
    return head;
}

Slot* newBlock() {
    Slot* block = static_cast<Slot*>(::operator new(sizeof(Slot) * kSlotsPerBlock, kBlockAlignment));
    for (std::size_t i = 0; i + 1 < kSlotsPerBlock; ++i)
        block[i].next = &block[i + 1];
    block[kSlotsPerBlock - 1].next = nullptr;
    return block;
}

}  // namespace

void* Particle::operator new(std::size_t size) {
    if (size != sizeof(Particle))
        return ::operator new(size);
    Slot*& head = freeList();
    if (!head)
        head = newBlock();
    Slot* slot = head;
    head = slot->next;
    return slot;
}

void Particle::operator delete(void* pointer, std::size_t size) noexcept {
    if (!pointer)
        return;
    if (size != sizeof(Particle)) {
        ::operator delete(pointer);
        return;
    }
    Slot* slot = static_cast<Slot*>(pointer);
    slot->next = freeList();
    freeList() = slot;
}

#endif

}  // namespace tarvoparticle
