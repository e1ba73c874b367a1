// A program of the AddressSanitizer tree that loses a block on purpose, run by ctest in two ways:
//   own      a block of this program's own code: LeakSanitizer reports it, whatever the built-in
//            suppressions name
//   library  blocks that libdbus allocates (as the buffer it keeps for SDL): the built-in
//            suppressions take them, and the program ends cleanly
// Each block is lost on a thread of its own, which has ended by the check at exit: no stale copy of
// its address on the main thread's stack or in its registers can keep it reachable.
#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The size by which the report of the own block is told from any other.
constexpr int ownBlockSize = 4321;

// Stored and overwritten: the allocation cannot be left out as unused.
void* volatile lastBlock = nullptr;

[[gnu::noinline]] void loseOwnBlock() {
    lastBlock = new char[ownBlockSize];
    lastBlock = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s own|library\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "own") == 0) {
        std::thread(loseOwnBlock).join();
        return 0;
    }
    if (std::strcmp(argv[1], "library") == 0) {
        void* dbus = dlopen("libdbus-1.so.3", RTLD_NOW);
        if (!dbus) {
            std::fprintf(stderr, "libdbus cannot be loaded: %s\n", dlerror());
            return 77;
        }
        // A new message, lost: its blocks are allocated inside libdbus.
        using NewMessage = void* (*)(int);
        const auto newMessage = reinterpret_cast<NewMessage>(dlsym(dbus, "dbus_message_new"));
        if (!newMessage) {
            std::fprintf(stderr, "libdbus has no dbus_message_new\n");
            return 1;
        }
        constexpr int methodCall = 1;
        // libdbus stays loaded, so that the blocks' allocations are named by it at exit.
        std::thread([newMessage] {
            lastBlock = newMessage(methodCall);
            lastBlock = nullptr;
        }).join();
        return 0;
    }
    std::fprintf(stderr, "unknown way: %s\n", argv[1]);
    return 2;
}
