// GCC on Windows keeps thread_local variables in memory of its own, which it
// frees when a thread ends through a winpthreads key; the destructors of
// thread_local objects run through another key. winpthreads runs a thread's
// key destructors in the order the keys were made, and the memory's key is
// made at the first thread_local used, so by default the memory goes first
// and the destructors then read freed memory. Qt's PostgreSQL driver leaves
// such an object (QRegularExpression's JIT stack) on each thread that opens
// a connection: a port's thread then crashed as it ended, and the program
// hung at its exit. Registering a destructor before anything else runs makes
// the destructors' key first, so they run while their memory is still there.
#include <cxxabi.h>

namespace {

void Nothing(void*) {}

// 101: before every static constructor of Qt and of the tool.
[[gnu::constructor(101)]] void MakeThreadDestructorsRunFirst() {
  abi::__cxa_thread_atexit(Nothing, nullptr, nullptr);
}

}  // namespace
